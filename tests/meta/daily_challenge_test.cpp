/*
 * Pins the daily challenge to fixed figures: the seed, planet and board a date gives, the date and
 * the time left that UTC seconds give, and the panel's caption. It also takes a challenge through
 * its two round trips, replay settings and the key-value store, and checks that values out of
 * range are refused on the way back. The store test uses the fixture's world, while the caption
 * test makes one of its own.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "meta/DailyChallenge.h"
#include "meta/DailyPanel.h"
#include "meta/StoredKeys.h"
#include "platform/store/KeyValueStore.h"
#include "platform/ui/Language.h"
#include "tests/support/TestWorld.h"

namespace orbit {
namespace {

TEST(DailyChallengeTest, TheLocalDailyIsTheDigestOfItsDateAndEachDayHasItsOwn) {
    // SHA-256("orbit-rush daily 2026-12-25") begins 2f 61 65 93 0d: seed 0x2f616593, planet 13.
    const DailyChallenge c = LocalDailyChallenge("2026-12-25", 27);
    EXPECT_EQ(c.seed, 794912147u);
    EXPECT_EQ(c.planet, 13);
    EXPECT_EQ(c.board, "daily-2026-12-25");
    EXPECT_TRUE(c.local);
    // The planet is the digest's fifth byte modulo the number of planets, so the same date lands
    // on planet 3 when there are five.
    EXPECT_EQ(LocalDailyChallenge("2026-12-25", 5).planet, 13 % 5);

    std::set<uint32_t> seeds;
    for (int64_t day = 0; day < 60; ++day) {
        // 1798156800 is midnight UTC of 2026-12-25, so the 60 days run over the year's end to
        // 2027-02-22.
        const DailyChallenge d = LocalDailyChallenge(DailyDate(1798156800 + day * 86400), 27);
        EXPECT_GE(d.seed, 1u);
        EXPECT_LE(d.seed, 0x7fffffffu);
        seeds.insert(d.seed);
    }
    EXPECT_EQ(seeds.size(), 60u);
}

TEST(DailyChallengeTest, ADigestOfZerosOrAllOnesStillGivesADaysSeed) {
    uint8_t zeros[32] = {};
    // Four zero bytes would read as seed 0, which is outside the range; the lowest seed, 1, takes
    // its place.
    EXPECT_EQ(DailyFromDigest("2026-01-01", zeros, 3).seed, 1u);
    uint8_t ones[32];
    std::fill(std::begin(ones), std::end(ones), 0xff);
    const DailyChallenge c = DailyFromDigest("2026-01-01", ones, 3);
    EXPECT_EQ(c.seed, 0x7fffffffu);
    EXPECT_EQ(c.planet, 255 % 3);
}

TEST(DailyChallengeTest, TheDayAndItsTimeLeftComeFromUtcSeconds) {
    struct Case {
        int64_t seconds;
        const char* date;
        int64_t left;
    };
    // The time left runs from 86400 at midnight down to 1, never 0. Second -1 needs division that
    // rounds down: rounding toward zero would put it in 1970. 2147483648 is 24855 whole days and
    // 11648 seconds.
    const Case cases[] = {
        {0, "1970-01-01", 86400},
        {86399, "1970-01-01", 1},
        {86400, "1970-01-02", 86400},
        {-1, "1969-12-31", 1},
        {951782400, "2000-02-29", 86400},  // a leap day of a year divisible by 400
        {1798156799, "2026-12-24", 1},
        {2147483648, "2038-01-19", 86400 - 11648},  // past the 32-bit stamps
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seconds);
        EXPECT_EQ(DailyDate(c.seconds), c.date);
        EXPECT_EQ(SecondsLeftInDay(c.seconds), c.left);
        EXPECT_TRUE(IsDailyDate(c.date));
    }
    // Besides days and months that do not exist, these cover the shape: "+026-01-01" has the right
    // length and would pass a number parser that takes a sign.
    for (const char* bad : {"2026-02-29", "2026-13-01", "2026-00-10", "2026-04-31", "2026-1-01",
                            "2026/01/01", "+026-01-01", "2026-01-01 ", ""})
        EXPECT_FALSE(IsDailyDate(bad)) << bad;
    EXPECT_TRUE(IsDailyDate("2024-02-29"));
}

TEST(DailyChallengeTest, ReplaySettingsGiveBackTheChallengeOrSayWhatIsWrong) {
    const DailyChallenge day{"2026-12-25", 794912147, 4, "daily-2026-12-25", true};
    // The date comes first and the planet second. The seed is handed back separately, and the
    // board has to be rebuilt from the date.
    const auto settings = DailySettings(day);
    ASSERT_EQ(settings.size(), 2u);
    std::string error;
    const auto back = DailyFromSettings(settings[0].second, settings[1].second, day.seed, 5, error);
    ASSERT_TRUE(back) << error;
    EXPECT_EQ(back->date, day.date);
    EXPECT_EQ(back->planet, 4);
    EXPECT_EQ(back->seed, day.seed);
    EXPECT_EQ(back->board, day.board);

    // No challenge with an empty error means an ordinary run; no challenge with a message means
    // bad settings. A caller has to look at both.
    EXPECT_FALSE(DailyFromSettings("", "", 7, 5, error));
    EXPECT_EQ(error, "") << "an ordinary run";
    struct Bad {
        const char* date;
        const char* planet;
        uint64_t seed;
    };
    // With five planets the valid ones are 0 to 4, so "5" is just past the end, as 1 << 31 is just
    // past the largest seed.
    for (const Bad& b :
         {Bad{"2026-02-30", "1", 7}, Bad{"2026-12-25", "5", 7}, Bad{"2026-12-25", "-1", 7},
          Bad{"2026-12-25", "", 7}, Bad{"2026-12-25", "1x", 7}, Bad{"2026-12-25", "1", 0},
          Bad{"2026-12-25", "1", 1ull << 31}}) {
        // Cleared for each case, or the message of the one before would satisfy the check.
        error.clear();
        EXPECT_FALSE(DailyFromSettings(b.date, b.planet, b.seed, 5, error));
        EXPECT_FALSE(error.empty()) << b.date << " " << b.planet << " " << b.seed;
    }
}

class DailyCacheTest : public test::WorldTest {};

TEST_F(DailyCacheTest, AServedDayIsKeptForThatDayOnly) {
    KeyValueStore& store = world.Store();
    EXPECT_TRUE(KnownDaily(store, "2026-12-25", 5).local) << "nothing kept: the local daily";
    StoreDaily(store, {"2026-12-25", 12345, 3, "daily-2026-12-25", false});
    // The date is kept as one integer, year * 10000 + month * 100 + day.
    EXPECT_EQ(store.GetInt(keys::kDailyDate), 20261225);
    const DailyChallenge kept = KnownDaily(store, "2026-12-25", 5);
    EXPECT_FALSE(kept.local);
    EXPECT_EQ(kept.seed, 12345u);
    EXPECT_EQ(kept.planet, 3);
    EXPECT_TRUE(KnownDaily(store, "2026-12-26", 5).local) << "the next day is not kept yet";
    // Three planets are numbered 0 to 2, so the kept planet 3 is refused.
    EXPECT_FALSE(StoredDaily(store, "2026-12-25", 3)) << "a planet this build lacks";
    // Seed 0 is below the lowest valid seed, so the entry counts as not kept even though its date
    // matches.
    store.SetInt(keys::kDailySeed, 0);
    EXPECT_FALSE(StoredDaily(store, "2026-12-25", 5));
}

TEST(DailyPanelTest, TheCaptionTellsTheDayTheTimeLeftAndTheStandingInThePlayersLanguage) {
    const DailyChallenge day{"2026-12-25", 1, 0, "daily-2026-12-25", true};
    World w;
    Language& lang = w.System<Language>();
    // 10862 seconds are 3 h 1 min 2 s; minutes and seconds are padded to two digits, hours are
    // not.
    EXPECT_EQ(DailyPanel::Caption(lang, day, 3 * 3600 + 62, std::nullopt),
              "<b>DAILY</b> 2026-12-25\n3:01:02 left\nno run yet");
    EXPECT_EQ(DailyPanel::Caption(lang, day, 86400, DailyStanding{1234, 3}),
              "<b>DAILY</b> 2026-12-25\n24:00:00 left\nbest 1,234 \xC2\xB7 #3");
    // A standing of zeros still shows its best score but drops the "#" part; only a missing
    // standing reads "no run yet".
    EXPECT_EQ(DailyPanel::Caption(lang, day, 5, DailyStanding{0, 0}),
              "<b>DAILY</b> 2026-12-25\n0:00:05 left\nbest 0");
    ASSERT_TRUE(lang.Set(*Language::Find("de")));
    // German changes the word order and the thousands separator too, not just the words.
    EXPECT_EQ(DailyPanel::Caption(lang, day, 86400, DailyStanding{1234, 3}),
              "<b>HEUTE</b> 2026-12-25\nnoch 24:00:00\nRekord 1.234 \xC2\xB7 #3");
}

}  // namespace
}  // namespace orbit
