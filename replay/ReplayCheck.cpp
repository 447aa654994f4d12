#include "replay/ReplayCheck.h"

#include <algorithm>
#include <cmath>

#include "content/CatalogueTemplates.h"
#include "content/Content.h"
#include "content/Textures.h"
#include "core/Planet.h"
#include "meta/DailyChallenge.h"
#include "platform/audio/AudioSystem.h"
#include "platform/services/LocalGameServices.h"
#include "platform/services/LocalRewardedVideo.h"
#include "platform/services/ServiceSettings.h"
#include "platform/store/KeyValueStore.h"
#include "platform/ui/SaveNotice.h"
#include "replay/GameHooks.h"

namespace orbit {

namespace {
constexpr const char* kInMemory = ":memory:";
}  // namespace

long long RunScore(float best) {
    return std::llround(best);
}

long long PlayToEnd(World& world, ReplayPlayer& player) {
    GameHooks hooks(nullptr, nullptr, nullptr, nullptr);
    hooks.SetPlayer(&player);
    world.SetHooks(&hooks);
    float best = 0.0f;
    while (player.HasFrame()) {
        const float dt = player.BeginFrame();
        world.Frame(dt);
        player.EndFrame();
        best = std::max(best, Planet::Score);
    }
    world.SetHooks(nullptr);
    return RunScore(best);
}

std::optional<DailyChallenge> ReplayDaily(const Replay& replay, std::string& error) {
    return DailyFromSettings(replay.Setting(kDailySetting, ""),
                             replay.Setting(kDailyPlanetSetting, ""), replay.seed,
                             static_cast<int>(CatalogueTemplates::Get().planets.size()), error);
}

ReplayCheck CheckReplay(const Replay& replay) {
    ReplayCheck check;
    const std::string ads = replay.Setting("ads", "watch");
    const auto mode = LocalRewardedVideo::ParseMode(ads);
    if (!mode) {
        check.error = "its rewarded videos answered as \"" + ads + "\", which this build lacks";
        return check;
    }
    const std::optional<DailyChallenge> daily = ReplayDaily(replay, check.error);
    if (!check.error.empty())
        return check;
    Log bootLog;
    bootLog.SetEcho(false);
    StoreOpenResult memory = OpenSqliteStore(kInMemory, bootLog);
    World world(std::move(memory.store), replay.seed);
    world.GetLog().SetEcho(false);
    world.SetSystem(std::make_unique<AudioSystem>(world, AudioBackend::Silent));
    world.SetSystem<GameServices>(std::make_unique<LocalGameServices>(world, kInMemory));
    world.SetSystem(std::make_unique<ServiceSettings>());
    world.SetSystem<RewardedVideo>(std::make_unique<LocalRewardedVideo>(
        world, *mode, LocalRewardedVideo::Look{textures::RoundedBox(), textures::Ring()}));
    world.System<SaveNotice>();
    world.System<RunChallenge>().Set(daily);
    RegisterScenes(world);
    if (!world.HasScene(replay.scene)) {
        check.error = "it plays the scene \"" + replay.scene + "\", which this build lacks";
        return check;
    }
    ReplayPlayer player(world, replay);
    Planet::Score = 0.0f;
    world.LoadScene(replay.scene);
    check.bestScore = PlayToEnd(world, player);
    check.verified = player.Verified();
    check.divergedAt = player.DivergedAt();
    check.finalHash = player.LastHash();
    check.frames = player.Played();
    return check;
}

}  // namespace orbit
