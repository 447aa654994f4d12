#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <limits>

#include "core/GameManager.h"
#include "meta/EnergyBars.h"
#include "meta/Menu.h"
#include "meta/StoredKeys.h"
#include "meta/UnixTime.h"
#include "platform/store/KeyValueStore.h"
#include "platform/ui/RawImage.h"
#include "tests/platform/store_faults.h"
#include "tests/support/Process.h"
#include "tests/support/TestWorld.h"

namespace orbit {
namespace {

class EnergyTest : public test::WorldTest {
protected:
    /// Builds a menu with five painted bars and runs its recount.
    Menu& Recount() {
        SceneObject& cam = world.CreateObject("Main Camera");
        Menu& menu = cam.AddComponent<Menu>();
        images.clear();
        for (int i = 0; i < 5; ++i) {
            SceneObject& bar = world.CreateObject("bar");
            images.push_back(&bar.AddComponent<RawImage>());
            images.back()->color = kEditor;
            menu.bars.push_back(bar.Handle());
        }
        world.Frame(0.02f);
        return menu;
    }
    /// 'F' full colour, 'E' empty colour, '-' the editor's colour, per bar.
    std::string Picture() const {
        std::string s;
        for (const RawImage* i : images)
            s += i->color == energy::kFullColor ? 'F' : i->color == energy::kEmptyColor ? 'E' : '-';
        return s;
    }
    void Spend() { energy::SpendBar(world.Store(), UnixTimeNow()); }
    KeyValueStore& Store() { return world.Store(); }

    const Vec4 kEditor{1, 1, 1, 1};
    std::vector<RawImage*> images;
};

TEST_F(EnergyTest, EmptyStoreCountsFiveAndPaintsNothing) {
    Menu& m = Recount();
    EXPECT_EQ(m.BarsCounted(), 5);
    EXPECT_EQ(Store().GetInt("Bar"), 5);
    EXPECT_EQ(Picture(), "-----");
}

TEST_F(EnergyTest, SpendStampsSlotsInOrderAndStopsAtZero) {
    for (int i = 0; i < 5; ++i) {
        now += 1;
        Spend();
        EXPECT_EQ(Store().GetInt("Bar"), 4 - i);
        EXPECT_EQ(Store().GetInt(keys::TimeBar(i + 1)), static_cast<int32_t>(now));
    }
    now += 1;
    Spend();
    EXPECT_EQ(Store().GetInt("Bar"), 0);
    EXPECT_EQ(Store().GetInt("TimeBar-5"), static_cast<int32_t>(now));
}

// A count outside 0..5 (an edited or damaged store) is taken as the nearest of 0 and 5.
TEST_F(EnergyTest, ACountOutOfRangeSpendsFromTheNearestRealSlot) {
    struct Case {
        int32_t bar;
        int32_t barAfter;
        int slot;
    };
    const int32_t kMin = std::numeric_limits<int32_t>::min();
    const int32_t kMax = std::numeric_limits<int32_t>::max();
    const Case cases[] = {{6, 4, 1},  {99999, 4, 1},  {kMax, 4, 1},
                          {-1, 0, 5}, {-99956, 0, 5}, {kMin, 0, 5}};
    for (const Case& c : cases) {
        World w;
        w.SetClock(std::make_unique<test::ManualClock>(&now));
        w.Store().SetInt("Bar", c.bar);
        energy::SpendBar(w.Store(), UnixTimeNow());
        EXPECT_EQ(w.Store().GetInt("Bar"), c.barAfter) << c.bar;
        for (int slot = 1; slot <= 5; ++slot)
            EXPECT_EQ(w.Store().HasKey(keys::TimeBar(slot)), slot == c.slot)
                << c.bar << " " << slot;
    }
}

// The count and the stamp are one commit: a kill right after the first commit of the spend has
// landed finds both, never a lowered count whose slot still reads full (which gives the bar back).
TEST_F(EnergyTest, AKillDuringASpendLeavesTheWholeSpend) {
    test::TempDir temp;
    const std::string path = temp.Path() + "/orbit-rush.db";
    const int32_t stamp = 1767225600;
    const pid_t child = fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
        test::FaultyDisk disk;
        Log log;
        log.SetEcho(false);
        StoreOpenResult opened = OpenSqliteStore(path, log);
        if (opened.store == nullptr)
            _exit(1);
        opened.store->SetInt("Coin", 3);  // the journal exists: the next sync ends a commit
        disk.KillAfterJournalSyncs(1);
        energy::SpendBar(*opened.store, stamp);
        _exit(2);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "status " << status;

    Log log;
    log.SetEcho(false);
    StoreOpenResult opened = OpenSqliteStore(path, log);
    ASSERT_NE(opened.store, nullptr) << opened.error;
    EXPECT_EQ(opened.store->GetInt("Coin"), 3);
    EXPECT_EQ(opened.store->GetInt("Bar", 5), 4);
    EXPECT_EQ(opened.store->GetInt("TimeBar-1"), stamp);
}

TEST_F(EnergyTest, RefillNeedsMoreThanTwoHours) {
    Spend();  // slot 1 at `now`
    now += 7200;
    Menu& m = Recount();
    EXPECT_EQ(m.BarsCounted(), 4);
    EXPECT_EQ(Picture(), "E----");
    now += 1;
    Menu& again = Recount();
    EXPECT_EQ(again.BarsCounted(), 5);
    EXPECT_EQ(Store().GetInt("TimeBar-1"), 0);
    EXPECT_EQ(Picture(), "F----");  // painted full by the refill
}

TEST_F(EnergyTest, NoFullSlotLeavesCountAlone) {
    for (int i = 0; i < 5; ++i)
        Spend();
    Menu& m = Recount();
    EXPECT_EQ(m.BarsCounted(), 0);
    EXPECT_EQ(Store().GetInt("Bar"), 0);
    EXPECT_EQ(Picture(), "EEEEE");
}

// With no slot full the recount keeps the stored count, taken as the nearest of 0 and 5.
TEST_F(EnergyTest, NoFullSlotAndACountOutOfRangeShowsTheNearestCount) {
    struct Case {
        int32_t bar;
        int counted;
        const char* picture;
    };
    const Case cases[] = {{std::numeric_limits<int32_t>::min(), 0, "EEEEE"},
                          {-3, 0, "EEEEE"},
                          {9, 5, "-----"},
                          {std::numeric_limits<int32_t>::max(), 5, "-----"}};
    for (int i = 0; i < 5; ++i)
        Spend();
    for (const Case& c : cases) {
        Store().SetInt("Bar", c.bar);
        EXPECT_EQ(Recount().BarsCounted(), c.counted) << c.bar;
        EXPECT_EQ(Picture(), c.picture) << c.bar;
        EXPECT_EQ(energy::BarsLeft(Store()), c.counted) << c.bar;
    }
}

TEST_F(EnergyTest, SpentSlotChosenFromTheCount) {
    Spend();  // slot 1
    now += 100;
    Spend();                // slot 2
    now += 7200 - 100 + 1;  // slot 1 refills, slot 2 does not
    EXPECT_EQ(Recount().BarsCounted(), 4);
    Spend();  // count 4 -> 3 stamps slot 2 again
    EXPECT_EQ(Store().GetInt("Bar"), 3);
    EXPECT_EQ(Store().GetInt("TimeBar-2"), static_cast<int32_t>(now));
    EXPECT_EQ(Store().GetInt("TimeBar-1"), 0);
    EXPECT_EQ(Recount().BarsCounted(), 4);
}

TEST_F(EnergyTest, RefillsWorkAcrossThe2038Wrap) {
    now = 2147483647.0 - 3600;  // an hour before the 32-bit stamp wraps
    Spend();
    EXPECT_LT(Store().GetInt("TimeBar-1"), 0 + 2147483647);
    now += 7200;  // past the wrap: the stamp of now is negative
    EXPECT_LT(UnixTimeNow(), 0);
    EXPECT_EQ(Recount().BarsCounted(), 4);
    now += 1;
    EXPECT_EQ(Recount().BarsCounted(), 5);
}

TEST_F(EnergyTest, ClockSetBackStillWaits) {
    Spend();
    now -= 86400;
    EXPECT_EQ(Recount().BarsCounted(), 4);
    now += 86400 + 7201;
    EXPECT_EQ(Recount().BarsCounted(), 5);
}

TEST_F(EnergyTest, BothUnixTimesAreOne) {
    now = 1767225600.75;
    EXPECT_EQ(Menu::GetUnixTime(), 1767225600);
    EXPECT_EQ(GameManager::GetUnixTime(), Menu::GetUnixTime());
}

TEST(StoredKeysTest, NamesUsePlainDecimal) {
    EXPECT_EQ(keys::TimeBar(3), "TimeBar-3");
    EXPECT_EQ(keys::WeaponItem(12), "Weapon_item_12");
    EXPECT_EQ(keys::RoofItem(7), "Roof_item_7");
    EXPECT_EQ(keys::Tire(0), "Tire_0");
    EXPECT_EQ(keys::Headlight(2), "Headlight_2");
    EXPECT_EQ(keys::SelectorValue(keys::kControlsSaveName), keys::kControlsHSelectorValue);
    EXPECT_EQ(keys::Radial(1.0f), "1Radial");
    EXPECT_EQ(keys::Radial(2.5f), "2.5Radial");
}

}  // namespace
}  // namespace orbit
