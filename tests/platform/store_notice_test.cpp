#include <gtest/gtest.h>
#include <sqlite3.h>

#include "platform/loop/World.h"
#include "platform/store/KeyValueStore.h"
#include "platform/ui/SaveNotice.h"
#include "platform/ui/Text.h"
#include "tests/platform/store_faults.h"
#include "tests/support/Process.h"

namespace orbit {
namespace {

/// A world over a store file whose disk fails on demand, as the app makes it: the store is opened
/// with a start-up log before the world exists.
class SaveNoticeTest : public ::testing::Test {
protected:
    static std::unique_ptr<KeyValueStore> OpenStore(const std::string& path) {
        Log startUp;
        startUp.SetEcho(false);
        StoreOpenResult opened = OpenSqliteStore(path, startUp);
        EXPECT_NE(opened.store, nullptr) << opened.error;
        return std::move(opened.store);
    }

    /// The notice's text, or null while none is shown.
    const Text* Shown() const {
        const SceneObject* shown = world.Find("Save Notice");
        return shown != nullptr ? shown->GetComponentInChildren<Text>() : nullptr;
    }

    test::TempDir temp;
    test::FaultyDisk disk;
    World world{OpenStore(temp.Path() + "/orbit-rush.db")};
    SaveNotice& notice = [this]() -> SaveNotice& {
        world.GetLog().SetEcho(false);
        world.RegisterScene("Empty", [](World&) {});
        world.LoadSceneNow("Empty");
        return world.System<SaveNotice>();
    }();
};

TEST_F(SaveNoticeTest, AFailedWriteIsShownWithTheValuesNotSavedUntilAWriteLands) {
    world.Frame(0.02f);
    EXPECT_EQ(Shown(), nullptr);

    disk.FailWrites(SQLITE_FULL);
    world.Store().SetFloat("HighScore", 500.0f);
    world.Frame(0.02f);
    ASSERT_NE(Shown(), nullptr);
    EXPECT_EQ(Shown()->text,
              "Your progress could not be saved: the disk is full (1 value not saved)");
    EXPECT_EQ(world.GetLog().Count(LogLevel::Error, "store: cannot write \"HighScore\""), 1);

    // A new scene keeps telling the player, on a canvas of its own.
    world.LoadScene("Empty");
    world.Frame(0.02f);
    ASSERT_NE(Shown(), nullptr);

    disk.FailWrites(SQLITE_IOERR_WRITE);
    world.Store().SetInt("Bar", 4);
    world.Frame(0.02f);
    ASSERT_NE(Shown(), nullptr);
    EXPECT_EQ(Shown()->text,
              "Your progress could not be saved: the disk could not be written (2 values not "
              "saved)");

    // The next good write saves every value not saved before it.
    disk.FailWrites(0);
    world.Store().SetInt("Bar", 4);
    world.Frame(0.02f);
    EXPECT_EQ(Shown(), nullptr);
    EXPECT_EQ(world.Store().Saving().unsaved, 0);
    EXPECT_EQ(world.Store().GetFloat("HighScore"), 500.0f);
    EXPECT_FALSE(world.Store().Saving().Saved()) << "once a write failed, the run was not saved";
}

TEST_F(SaveNoticeTest, AToldMessageShowsForItsFirstSecondsOnly) {
    notice.Tell("The saved game was damaged: it was kept as orbit-rush.db.damaged-1");
    world.Frame(0.02f);
    ASSERT_NE(Shown(), nullptr);
    EXPECT_EQ(Shown()->text, "The saved game was damaged: it was kept as orbit-rush.db.damaged-1");
    for (int i = 0; i < static_cast<int>(SaveNotice::kToldSeconds / 0.02f) + 2; ++i)
        world.Frame(0.02f);
    EXPECT_EQ(Shown(), nullptr);
}

}  // namespace
}  // namespace orbit
