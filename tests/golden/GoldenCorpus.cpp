#include "tests/golden/GoldenCorpus.h"

#include <algorithm>
#include <cctype>

#include "bot/Bot.h"
#include "meta/DailyChallenge.h"
#include "meta/StoredKeys.h"
#include "replay/Ghost.h"
#include "replay/Replay.h"
#include "replay/ReplayCheck.h"
#include "services/PowerUpManager.h"
#include "services/RadialProgress.h"
#include "session/GameHooks.h"

namespace orbit::golden {

namespace {

constexpr float kFrameTime = 1.0f / 60.0f;
/// The moment the wall clock stands at: 2027-01-01 12:00 UTC.
constexpr double kNoon = 1798804800.0;

class StandingClock final : public Clock {
public:
    double UnixSeconds() const override { return kNoon; }
};

StoredEntry Int(std::string_view key, int value) {
    return {std::string(key), false, value, 0.0f};
}
StoredEntry Float(std::string_view key, float value) {
    return {std::string(key), true, 0, value};
}

Session Run(std::string name, std::string scene, uint64_t seed, int frames,
            std::vector<StoredEntry> saved = {}) {
    Session s;
    s.name = std::move(name);
    s.scene = std::move(scene);
    s.seed = seed;
    s.frames = frames;
    s.saved = std::move(saved);
    return s;
}

std::vector<Session> Make() {
    std::vector<Session> s;
    // From the menu into a run, each planet, each vehicle, the sandbox's car.
    s.push_back(Run("menu-to-run", "Menu 1", 1, 480));
    for (int planet = 0; planet < 4; ++planet)
        s.push_back(Run("planet-" + std::to_string(planet), "Main",
                        20 + static_cast<uint64_t>(planet), 360, {Int(keys::kPlanet, planet)}));
    for (int vehicle = 1; vehicle < 3; ++vehicle)
        s.push_back(Run("vehicle-" + std::to_string(vehicle), "Main",
                        30 + static_cast<uint64_t>(vehicle), 360, {Int(keys::kVehicle, vehicle)}));
    s.push_back(Run("sandbox", "Sandbox", 2, 360));
    // Each power-up taken, and runs with coins and rockets.
    for (const auto& [name, seed] :
         {std::pair{"Invisible", 3}, {"Double points", 6}, {"Homing rockets", 139}}) {
        std::string file = std::string("powerup-") + name;
        std::replace(file.begin(), file.end(), ' ', '-');
        std::transform(file.begin(), file.end(), file.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        s.push_back(Run(file, "Main", static_cast<uint64_t>(seed), 600));
        s.back().powerUp = name;
    }
    for (const uint64_t seed : {5, 7})
        s.push_back(Run("pickups-" + std::to_string(seed), "Main", seed, 600));
    // A crash revived by a watched video, one whose video fails, one that is skipped.
    for (const char* ads : {"finish", "fail", "skip"}) {
        s.push_back(Run(std::string("revive-") + ads, "Main", 106, 600));
        s.back().ads = ads;
    }
    // The day's run, on the day's planet whatever the saved game chose.
    s.push_back(Run("daily", "Main", 4242, 480, {Int(keys::kPlanet, 1)}));
    s.back().dailyDate = "2027-01-01";
    s.back().dailyPlanet = 2;
    // A race beside another session's run: the ghost never touches it.
    s.push_back(Run("ghost-race", "Main", 21, 360));
    s.back().ghost = "planet-0";
    // The garage with coins to spend: the bot buys and fits through the garage's controls.
    s.push_back(Run("garage", "Garage", 1, 600, {Float(keys::kCoin, 400.0f)}));
    s.push_back(Run("garage-poor", "Garage", 1, 300, {Float(keys::kCoin, 10.0f)}));
    return s;
}

}  // namespace

const std::vector<Session>& Sessions() {
    static const std::vector<Session> sessions = Make();
    return sessions;
}

std::string Folder() {
    return std::string(ORBIT_SOURCE_DIR) + "/tests/golden";
}

Replay Record(const Session& session, const Replay* ghost, std::vector<std::string>* powerUps) {
    Replay start;
    start.seed = session.seed;
    start.scene = session.scene;
    start.store = session.saved;
    start.settings = {{"ads", session.ads}};
    if (!session.dailyDate.empty()) {
        start.settings.push_back({kDailySetting, session.dailyDate});
        start.settings.push_back({kDailyPlanetSetting, std::to_string(session.dailyPlanet)});
    }
    // The world the verifier plays in, its saved game the session's: the recording starts from it.
    ReplayWorld opened = OpenReplayWorld(start);
    if (!opened.error.empty())
        return {};
    opened.player.reset();
    World& world = *opened.world;
    world.SetClock(std::make_unique<StandingClock>());
    std::unique_ptr<Ghost> racing;
    std::string error;
    if (ghost)
        racing = Ghost::Open(*ghost, false, error);
    ReplayRecorder recorder(world, session.seed, session.scene, start.settings);
    Bot bot;
    GameHooks hooks(nullptr, &bot, nullptr, nullptr);
    hooks.SetRecorder(&recorder);
    world.SetHooks(&hooks);
    const int taken = PowerUpManager::powerUpsTaken;
    for (int frame = 0; frame < session.frames; ++frame) {
        recorder.BeginFrame(kFrameTime);
        world.Frame(kFrameTime);
        recorder.EndFrame();
        if (racing)
            racing->AfterFrame(world, kFrameTime);
        // Read only: the gauge names the power-up just taken.
        const RadialProgress* gauge = RadialProgress::instance.Get();
        if (powerUps && gauge &&
            PowerUpManager::powerUpsTaken - taken > static_cast<int>(powerUps->size()))
            powerUps->push_back(gauge->powerUpName);
    }
    world.SetHooks(nullptr);
    Replay replay = recorder.Finish();
    replay.build = "golden corpus";
    return replay;
}

std::string Listing(const std::vector<std::pair<std::string, Replay>>& replays) {
    std::string text;
    for (const auto& [name, replay] : replays)
        text +=
            name + " " + HashHex(replay.finalHash) + " " + std::to_string(replay.frameCount) + "\n";
    return text;
}

}  // namespace orbit::golden
