/*
 * Opens a saved game in a temporary folder that has been put into some awkward state, and checks
 * that there is a store to play on all the same. Each test sets up the folder first, often with
 * Stored(), then calls OpenSavedGame and compares three accounts of the result: the notice for the
 * player, the SaveState of the store and the values read back. Closing matters between steps,
 * because a second opener is turned away while the first still lives.
 */
#include "platform/store/SavedGame.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "platform/loop/Log.h"
#include "tests/support/Process.h"
#include "tests/support/SmallDisk.h"

namespace orbit {
namespace {

namespace fs = std::filesystem;

// Gives each test a folder and a log of its own; Open() can be called repeatedly on that same
// folder to act as several copies or later starts of the game.
class SavedGameFileTest : public ::testing::Test {
protected:
    void SetUp() override { log_.SetEcho(false); }

    SavedGame Open() { return OpenSavedGame(dir_, log_); }

    /// A saved game closed cleanly, holding 250 coins and the best score.
    void Stored() {
        // The store closes when `saved` leaves this scope, so the caller can open the folder again
        // at once.
        SavedGame saved = Open();
        ASSERT_NE(saved.store, nullptr);
        saved.store->SetFloat("Coin", 250.0f);
        saved.store->SetFloat("HighScore", 4000.0f);
    }

    test::TempDir temp_;
    // Bound to what temp_.Path() returns, so temp_ has to stay declared above it.
    const std::string& dir_ = temp_.Path();
    Log log_;
};

TEST_F(SavedGameFileTest, ASecondCopyPlaysOnAFreshGameInMemoryUntilTheFirstHasGone) {
    Stored();
    {
        SavedGame first = Open();
        ASSERT_NE(first.store, nullptr);
        EXPECT_TRUE(first.notice.empty()) << first.notice;
        EXPECT_TRUE(first.store->Saving().Saved());

        // `first` is still open here, which is what turns the second opener away to a store in
        // memory.
        SavedGame second = Open();
        ASSERT_NE(second.store, nullptr);
        EXPECT_NE(second.notice.find("another copy of the game is playing"), std::string::npos)
            << second.notice;
        EXPECT_EQ(log_.Count(LogLevel::Error, "store: another copy of the game is playing"), 1);
        EXPECT_EQ(second.tablesPath, ":memory:");
        EXPECT_EQ(second.store->GetFloat("Coin"), 0.0f);
        second.store->SetFloat("Coin", 1.0f);
        const SaveState state = second.store->Saving();
        EXPECT_EQ(state.failure, StoreFailure::InUse);
        EXPECT_TRUE(state.inMemory);
        EXPECT_EQ(state.unsaved, 1);

        first.store->SetFloat("Coin", 260.0f);
        EXPECT_EQ(first.store->GetFloat("Coin"), 260.0f);
    }
    SavedGame later = Open();
    EXPECT_EQ(later.store->GetFloat("Coin"), 260.0f) << "the copy in memory wrote nothing";
    EXPECT_TRUE(later.notice.empty());
}

TEST_F(SavedGameFileTest, AFifoInPlaceOfTheFileIsRefusedWithoutWaiting) {
    // Opening a FIFO for reading normally blocks until a writer appears, so a plain open of this
    // path could hang the test.
    ASSERT_EQ(mkfifo((dir_ + "/orbit-rush.db").c_str(), 0600), 0);
    SavedGame saved = Open();
    ASSERT_NE(saved.store, nullptr);
    EXPECT_NE(saved.notice.find("it is a FIFO, not a regular file"), std::string::npos)
        << saved.notice;
    EXPECT_EQ(saved.store->Saving().failure, StoreFailure::NotAFile);
    EXPECT_TRUE(fs::is_fifo(dir_ + "/orbit-rush.db"));
}

// The cause is named from what SQLite and the system said: a place that takes no files is no full
// disk.
TEST_F(SavedGameFileTest, AFolderThatCannotHoldTheFileIsNamedAsSuch) {
    std::ofstream(dir_ + "/plain") << "not a folder";
    // One folder exists but takes no new files, the other is a plain file; both must give the same
    // cause.
    for (const std::string& folder : {std::string("/proc"), dir_ + "/plain"}) {
        SavedGame saved = OpenSavedGame(folder, log_);
        ASSERT_NE(saved.store, nullptr) << folder;
        EXPECT_EQ(saved.store->Saving().failure, StoreFailure::BadFolder) << folder;
        EXPECT_NE(saved.notice.find("progress will not be saved: the data folder cannot hold the "
                                    "saved game"),
                  std::string::npos)
            << saved.notice;
        EXPECT_EQ(saved.notice.find("the disk is full"), std::string::npos) << saved.notice;
    }
}

TEST_F(SavedGameFileTest, AFullDiskPlaysOnTheStoredValuesAndSavesThemOnceThereIsRoom) {
    test::SmallDisk disk(dir_);
    if (!disk.Mounted())
        GTEST_SKIP() << "this machine does not allow mounting a small tmpfs";
    // The values have to be stored while there is room; only then is the disk filled.
    Stored();
    disk.LeaveFree(24 * 1024);

    SavedGame saved = Open();
    ASSERT_NE(saved.store, nullptr);
    KeyValueStore& store = *saved.store;
    EXPECT_NE(saved.notice.find("progress will not be saved: the disk is full"), std::string::npos)
        << saved.notice;
    EXPECT_EQ(store.Saving().failure, StoreFailure::DiskFull);
    EXPECT_EQ(store.GetFloat("HighScore"), 4000.0f);
    store.SetFloat("Coin", store.GetFloat("Coin") + 5.0f);
    EXPECT_EQ(store.GetFloat("Coin"), 255.0f);
    EXPECT_EQ(store.Saving().unsaved, 1);

    fs::remove(dir_ + "/filler");
    std::this_thread::sleep_for(std::chrono::milliseconds(2100));
    // This write of "Bar" also carries the waiting "Coin" (250 + 5 = 255) into the file, so
    // unsaved drops from 1 to 0.
    store.SetInt("Bar", 4);
    const SaveState state = store.Saving();
    EXPECT_FALSE(state.inMemory);
    EXPECT_EQ(state.unsaved, 0);
    EXPECT_FALSE(state.Saved()) << "values waited in memory: the session was not saved as it went";
    EXPECT_EQ(log_.Count(LogLevel::Info, "can be written again"), 1);
    // Drops the store, and with it the hold on the file; otherwise the next Open() would report
    // another copy playing.
    saved = SavedGame();

    SavedGame reopened = Open();
    EXPECT_TRUE(reopened.notice.empty()) << reopened.notice;
    EXPECT_EQ(reopened.store->GetFloat("Coin"), 255.0f);
    EXPECT_EQ(reopened.store->GetFloat("HighScore"), 4000.0f);
    EXPECT_EQ(reopened.store->GetInt("Bar"), 4);
}

TEST_F(SavedGameFileTest, AReadOnlyDiskPlaysOnTheStoredValuesAndWritesNothing) {
    test::SmallDisk disk(dir_);
    if (!disk.Mounted())
        GTEST_SKIP() << "this machine does not allow mounting a small tmpfs";
    // Must come before MakeReadOnly(), since it writes.
    Stored();
    disk.MakeReadOnly();

    SavedGame saved = Open();
    ASSERT_NE(saved.store, nullptr);
    EXPECT_NE(saved.notice.find("the saved game may not be written"), std::string::npos)
        << saved.notice;
    EXPECT_EQ(saved.store->Saving().failure, StoreFailure::ReadOnly);
    EXPECT_TRUE(saved.store->Saving().inMemory);
    EXPECT_EQ(saved.store->GetFloat("Coin"), 250.0f);
    saved.store->SetFloat("Coin", 300.0f);
    EXPECT_EQ(saved.store->GetFloat("Coin"), 300.0f);
}

}  // namespace
}  // namespace orbit
