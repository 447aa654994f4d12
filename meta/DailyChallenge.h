#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "meta/DailyDate.h"
#include "platform/loop/World.h"

namespace orbit {

class KeyValueStore;

/// One day's run for everyone: the same planet and the same seed, so only driving decides. A day
/// is a UTC calendar date "YYYY-MM-DD".
struct DailyChallenge {
    std::string date;
    uint32_t seed = 0;  ///< 1 to 2^31-1
    int planet = 0;     ///< an index into the catalogue's planets
    std::string board;  ///< "daily-YYYY-MM-DD"
    /// Derived on this machine, not told by a server: its runs go to the local board only.
    bool local = false;
};

/// The replay settings that mark a daily run.
inline constexpr const char* kDailySetting = "daily";
inline constexpr const char* kDailyPlanetSetting = "daily_planet";

/// The world's recorded wall clock in whole seconds (64 bits, unlike `GetUnixTime`).
int64_t WorldUnixSeconds(const World& world);

/// The challenge a 32-byte digest gives `date`: seed from its first four bytes (big-endian, top bit
/// cleared, 0 taken as 1), planet from its fifth.
DailyChallenge DailyFromDigest(const std::string& date, const uint8_t* digest, int planets);

/// The local daily of `date` ("YYYY-MM-DD") for `planets` planets: the challenge of the
/// SHA-256 of "orbit-rush daily " and the date, which needs no server.
DailyChallenge LocalDailyChallenge(const std::string& date, int planets);

/// The settings a daily run's replay records beside its others.
std::vector<std::pair<std::string, std::string>> DailySettings(const DailyChallenge& challenge);
/// The challenge a replay recorded by its settings "daily" and "daily_planet" and its `seed`;
/// nothing when it has no "daily"; `error` says why settings that are there are not a challenge.
std::optional<DailyChallenge> DailyFromSettings(const std::string& date, const std::string& planet,
                                                uint64_t seed, int planets, std::string& error);

/// Keeps a challenge the server told in the saved game, so the day plays offline.
void StoreDaily(KeyValueStore& store, const DailyChallenge& challenge);
/// The kept challenge of `date`, when the saved game holds that day's (and its planet is one of
/// `planets`).
std::optional<DailyChallenge> StoredDaily(const KeyValueStore& store, const std::string& date,
                                          int planets);
/// The challenge of `date` as this machine knows it: the server's kept one, else the local daily.
DailyChallenge KnownDaily(const KeyValueStore& store, const std::string& date, int planets);

/// The challenge the run being played plays; none for an ordinary run. While one is set every
/// scene loads with the world's generator seeded with the day's seed (so a restart after a crash
/// meets the same planet, meteors and pickups), and the planet shown is the day's whatever the
/// stored choice.
class RunChallenge : public WorldSystem {
public:
    explicit RunChallenge(World& world) : world_(world) {}
    const DailyChallenge* Active() const { return challenge_ ? &*challenge_ : nullptr; }
    void Set(std::optional<DailyChallenge> challenge) { challenge_ = std::move(challenge); }

    /// A scene due to load next frame starts from the day's seed.
    void OnFrameEnd() override;

private:
    World& world_;
    std::optional<DailyChallenge> challenge_;
};

/// The active challenge of `world`, or null.
const DailyChallenge* ActiveDaily(const World& world);

}  // namespace orbit
