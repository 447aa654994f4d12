/*
 * Rebuilds the world a replay needs and plays the replay through to judge it. OpenReplayWorld
 * refuses a replay whose settings or scene this build cannot provide; otherwise it returns a world
 * with its ReplayPlayer attached and LoadScene already called. CheckReplay hands both to
 * PlayToEnd, then reads the verdict from the player, while GhostRun steps such a world by itself.
 */
#include "replay/ReplayCheck.h"

#include <algorithm>
#include <cmath>

#include "content/CatalogueTemplates.h"
#include "content/Content.h"
#include "content/Textures.h"
#include "core/GameManager.h"
#include "core/Planet.h"
#include "meta/DailyChallenge.h"
#include "platform/audio/AudioSystem.h"
#include "platform/services/LocalGameServices.h"
#include "platform/services/LocalRewardedVideo.h"
#include "platform/services/ServiceSettings.h"
#include "platform/store/KeyValueStore.h"
#include "platform/ui/SaveNotice.h"
#include "session/GameHooks.h"

namespace orbit {

namespace {
// SQLite's name for a private in-memory database, so the replay's saved game stays off the disk.
constexpr const char* kInMemory = ":memory:";
}  // namespace

long long RunScore(float counted) {
    // Rounds halves away from zero: 12.5 becomes 13.
    return std::llround(counted);
}

long long PlayToEnd(World& world, ReplayPlayer& player) {
    GameHooks hooks(nullptr, nullptr, nullptr, nullptr);
    hooks.SetPlayer(&player);
    world.SetHooks(&hooks);
    // Each run counts for its game-over panel's score, not for the clock counting on behind it.
    float best = 0.0f;
    float run = 0.0f;
    long long runStart = -1;
    while (player.HasFrame()) {
        const float dt = player.BeginFrame();
        world.Frame(dt);
        player.EndFrame();
        if (const GameManager* gm = GameManager::instance.Get()) {
            // A new start frame means a new run, so the previous one's score is banked. With runs
            // of 120 and then 80, best becomes 120 here and the final max keeps it.
            if (gm->StartFrame() != runStart)
                best = std::max(best, run);
            runStart = gm->StartFrame();
            run = gm->CountedScore();
        }
    }
    // The hooks are a local object, so the world must let go of them before this returns.
    world.SetHooks(nullptr);
    return RunScore(std::max(best, run));
}

std::optional<DailyChallenge> ReplayDaily(const Replay& replay, std::string& error) {
    return DailyFromSettings(replay.Setting(kDailySetting, ""),
                             replay.Setting(kDailyPlanetSetting, ""), replay.seed,
                             static_cast<int>(CatalogueTemplates::Get().planets.size()), error);
}

ReplayWorld OpenReplayWorld(const Replay& replay) {
    ReplayWorld opened;
    const std::string ads = replay.Setting("ads", "watch");
    const auto mode = LocalRewardedVideo::ParseMode(ads);
    if (!mode) {
        opened.error = "its rewarded videos answered as \"" + ads + "\", which this build lacks";
        return opened;
    }
    const std::optional<DailyChallenge> daily = ReplayDaily(replay, opened.error);
    // The error text decides, not an empty result: a replay without a daily challenge goes on.
    if (!opened.error.empty())
        return opened;
    Log bootLog;
    bootLog.SetEcho(false);
    StoreOpenResult memory = OpenSqliteStore(kInMemory, bootLog);
    auto world = std::make_unique<World>(std::move(memory.store), replay.seed);
    world->GetLog().SetEcho(false);
    world->SetSystem(std::make_unique<AudioSystem>(*world, AudioBackend::Silent));
    world->SetSystem<GameServices>(std::make_unique<LocalGameServices>(*world, kInMemory));
    world->SetSystem(std::make_unique<ServiceSettings>());
    world->SetSystem<RewardedVideo>(std::make_unique<LocalRewardedVideo>(
        *world, *mode, LocalRewardedVideo::Look{textures::RoundedBox(), textures::Ring()}));
    world->System<SaveNotice>();
    world->System<RunChallenge>().Set(daily);
    RegisterScenes(*world);
    if (!world->HasScene(replay.scene)) {
        opened.error = "it plays the scene \"" + replay.scene + "\", which this build lacks";
        return opened;
    }
    // Comes before LoadScene, so the scene loads with the recorded saved game and clock in place.
    opened.player = std::make_unique<ReplayPlayer>(*world, replay);
    Planet::Score = 0.0f;
    world->LoadScene(replay.scene);
    // Handed over last, so a refused replay returns no world. Moving the pointer does not move the
    // World itself, and the player's reference to it stays valid.
    opened.world = std::move(world);
    return opened;
}

ReplayCheck CheckReplay(const Replay& replay) {
    ReplayCheck check;
    ReplayWorld opened = OpenReplayWorld(replay);
    if (!opened.error.empty()) {
        check.error = opened.error;
        return check;
    }
    ReplayPlayer& player = *opened.player;
    check.bestScore = PlayToEnd(*opened.world, player);
    check.verified = player.Verified();
    check.divergedAt = player.DivergedAt();
    check.finalHash = player.LastHash();
    check.frames = player.Played();
    return check;
}

}  // namespace orbit
