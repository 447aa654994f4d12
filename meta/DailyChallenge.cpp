/*
 * Turns a date into the day's planet, seed and board, and carries that choice through the saved
 * game, a replay's settings and the running world. Five bytes of a digest decide a challenge; the
 * local daily hashes the date itself, while KnownDaily prefers one that StoreDaily kept. Values
 * read back are checked against the date, seed range and planet count before they become a
 * challenge. RunChallenge then holds the active one and reseeds the world's generator when a scene
 * is pending.
 */
#include "meta/DailyChallenge.h"

#include <charconv>
#include <cmath>

#include "meta/StoredKeys.h"
#include "platform/net/Sha256.h"
#include "platform/store/KeyValueStore.h"

namespace orbit {

namespace {

// With the top bit clear a seed fits int32_t, so the cast in StoreDaily keeps it positive.
constexpr uint32_t kSeedMask = 0x7fffffff;

// The whole text must be digits: "12a" fails on the end check, although `out` then already holds
// 12. The sign test also turns away "-0", which would parse as 0.
bool ParseWhole(std::string_view text, int64_t& out) {
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc() && end == text.data() + text.size() && !text.empty() && text[0] != '-';
}

/// The date's YYYYMMDD number, as the saved game keeps it; 0 when it is no date.
int32_t DateNumber(std::string_view date) {
    // This check is what allows the parse results below to go untested.
    if (!IsDailyDate(date))
        return 0;
    int64_t y = 0, m = 0, d = 0;
    ParseWhole(date.substr(0, 4), y);
    ParseWhole(date.substr(5, 2), m);
    ParseWhole(date.substr(8, 2), d);
    // 2026-12-25 becomes 20260000 + 1200 + 25 = 20261225. No real date gives 0, as its month and
    // day are at least 1.
    return static_cast<int32_t>(y * 10000 + m * 100 + d);
}

}  // namespace

int64_t WorldUnixSeconds(const World& world) {
    return static_cast<int64_t>(std::floor(world.GetClock().UnixSeconds()));
}

DailyChallenge DailyFromDigest(const std::string& date, const uint8_t* digest, int planets) {
    assert(planets > 0 && "a daily needs a planet");
    DailyChallenge c;
    c.date = date;
    // The bytes are widened before shifting, since 0x80 << 24 would overflow a signed int. Bytes
    // 80 00 00 05 give 0x80000005, which the mask turns into 5.
    const uint32_t word = static_cast<uint32_t>(digest[0]) << 24 |
                          static_cast<uint32_t>(digest[1]) << 16 |
                          static_cast<uint32_t>(digest[2]) << 8 | digest[3];
    c.seed = word & kSeedMask;
    // A seed of 0 would be refused by both StoredDaily and DailyFromSettings.
    if (c.seed == 0)
        c.seed = 1;
    // With 7 planets a byte of 200 picks index 4. The count must be positive, as it is the
    // divisor.
    c.planet = digest[4] % planets;
    c.board = DailyBoard(date);
    return c;
}

DailyChallenge LocalDailyChallenge(const std::string& date, int planets) {
    const Digest d = Sha256("orbit-rush daily " + date);
    DailyChallenge c = DailyFromDigest(date, d.data(), planets);
    c.local = true;
    return c;
}

std::vector<std::pair<std::string, std::string>> DailySettings(const DailyChallenge& challenge) {
    return {{kDailySetting, challenge.date},
            {kDailyPlanetSetting, std::to_string(challenge.planet)}};
}

std::optional<DailyChallenge> DailyFromSettings(const std::string& date, const std::string& planet,
                                                uint64_t seed, int planets, std::string& error) {
    // An ordinary run leaves `error` untouched, which lets the caller tell it from a broken daily.
    if (date.empty())
        return std::nullopt;
    int64_t index = -1;
    if (!IsDailyDate(date)) {
        error = "its daily run names the day \"" + date + "\", which is no date";
    } else if (!ParseWhole(planet, index) || index >= planets) {
        error = "its daily run plays the planet \"" + planet + "\", which this build lacks";
    } else if (seed < 1 || seed > kSeedMask) {
        error = "its daily run's seed " + std::to_string(seed) + " is no day's seed";
    } else {
        // The settings carry no local flag, so the rebuilt challenge reads as not local even if
        // the recorded one was.
        return DailyChallenge{date, static_cast<uint32_t>(seed), static_cast<int>(index),
                              DailyBoard(date), false};
    }
    return std::nullopt;
}

void StoreDaily(KeyValueStore& store, const DailyChallenge& challenge) {
    // The three values go in together: a new date beside an old seed or planet would pass for that
    // day's challenge in StoredDaily.
    const KeyValueStore::IntEntry entries[] = {
        {keys::kDailyDate, DateNumber(challenge.date)},
        {keys::kDailySeed, static_cast<int32_t>(challenge.seed)},
        {keys::kDailyPlanet, challenge.planet}};
    store.SetInts(entries);
}

std::optional<DailyChallenge> StoredDaily(const KeyValueStore& store, const std::string& date,
                                          int planets) {
    const int32_t number = DateNumber(date);
    // The test for 0 comes first because a missing date key also reads as 0 and would match a text
    // that is no date.
    if (number == 0 || store.GetInt(keys::kDailyDate, 0) != number)
        return std::nullopt;
    // The defaults 0 and -1 lie outside the valid ranges, so a missing seed or planet fails the
    // check below.
    const int32_t seed = store.GetInt(keys::kDailySeed, 0);
    const int32_t planet = store.GetInt(keys::kDailyPlanet, -1);
    if (seed < 1 || planet < 0 || planet >= planets)
        return std::nullopt;
    return DailyChallenge{date, static_cast<uint32_t>(seed), planet, DailyBoard(date), false};
}

DailyChallenge KnownDaily(const KeyValueStore& store, const std::string& date, int planets) {
    if (std::optional<DailyChallenge> kept = StoredDaily(store, date, planets))
        return *kept;
    return LocalDailyChallenge(date, planets);
}

void RunChallenge::OnFrameEnd() {
    if (challenge_ && world_.PendingScene())
        world_.GetRandom().Seed(challenge_->seed);
}

const DailyChallenge* ActiveDaily(const World& world) {
    const RunChallenge* run = world.FindSystem<RunChallenge>();
    // The pointer looks into the system's own optional, so use it before the next Set.
    return run ? run->Active() : nullptr;
}

}  // namespace orbit
