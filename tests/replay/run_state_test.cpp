#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "bot/Bot.h"
#include "core/GameManager.h"
#include "core/Planet.h"
#include "core/PlayerCollision.h"
#include "core/PlayerController.h"
#include "replay/GhostRun.h"
#include "replay/Replay.h"
#include "replay/ReplayCheck.h"
#include "services/PowerUpManager.h"
#include "services/RewardedAdsScript.h"
#include "session/GameHooks.h"
#include "tests/support/GameWorld.h"
#include "tests/support/TestWorld.h"
#include "world/MultiPlayerController.h"

namespace orbit {
namespace {

constexpr float kFrame = 1.0f / 60.0f;
constexpr int kFrames = 900;

/// What a run leaves in its world beside its objects: the summary's counters and the score. The
/// state hash holds the score but none of the counters.
std::string Counters(World& w) {
    return std::to_string(GameManager::runs(w)) + " runs, " +
           std::to_string(PlayerCollision::crashes(w)) + " crashes (last " +
           PlayerCollision::lastCrashTag(w) + "), " +
           std::to_string(RewardedAdsScript::revives(w)) + " revives, " +
           std::to_string(PlayerController::rocketsFired(w)) + " rockets for " +
           std::to_string(PlayerCollision::rocketPoints(w)) + " points, " +
           std::to_string(PowerUpManager::coinsTaken(w)) + " coins, " +
           std::to_string(PowerUpManager::powerUpsTaken(w)) + " power-ups, score " +
           std::to_string(Planet::Score(w));
}

struct Outcome {
    int frames = 0;
    uint64_t hash = 0;
    bool verified = false;
    std::string counters;
    bool operator==(const Outcome&) const = default;
};

void PrintTo(const Outcome& o, std::ostream* out) {
    *out << o.frames << " frames, hash " << HashHex(o.hash) << (o.verified ? ", verified, " : ", ")
         << o.counters;
}

/// A run stepped a frame at a time, so that several can take turns in one process.
class SteppedRun {
public:
    virtual ~SteppedRun() = default;
    /// Plays one frame; false once the run has none left.
    virtual bool Step() = 0;
    virtual Outcome Result() = 0;
};

/// The game's world for a run of `seed`, its wall clock standing still at `now`.
std::unique_ptr<World> GameWorld(uint64_t seed, double* now) {
    auto world = std::make_unique<World>(nullptr, seed);
    world->GetLog().SetEcho(false);
    world->SetClock(std::make_unique<test::ManualClock>(now));
    test::SetUpGame(*world);
    return world;
}

/// The player's run: the bot plays "Main", recorded.
class PlayersRun final : public SteppedRun {
public:
    explicit PlayersRun(uint64_t seed)
        : world_(GameWorld(seed, &now_)), recorder_(*world_, seed, "Main", {}) {
        hooks_.SetRecorder(&recorder_);
        world_->SetHooks(&hooks_);
        world_->LoadScene("Main");
    }
    ~PlayersRun() override { world_->SetHooks(nullptr); }
    bool Step() override {
        if (played_ == kFrames)
            return false;
        recorder_.BeginFrame(kFrame);
        world_->Frame(kFrame);
        recorder_.EndFrame();
        ++played_;
        return true;
    }
    Outcome Result() override { return {played_, StateHash(*world_), false, Counters(*world_)}; }
    const Replay& Finish() { return recorder_.Finish(); }

private:
    double now_ = 1.7e9;
    std::unique_ptr<World> world_;
    ReplayRecorder recorder_;
    Bot bot_;
    GameHooks hooks_{nullptr, &bot_, nullptr, nullptr};
    int played_ = 0;
};

/// A ghost: a replay raced in a world of its own.
class GhostsRun final : public SteppedRun {
public:
    explicit GhostsRun(const Replay& replay) {
        std::string error;
        run_ = GhostRun::Open(replay, error);
        EXPECT_TRUE(run_) << error;
    }
    bool Step() override {
        if (!run_->Running())
            return false;
        run_->Step();
        return true;
    }
    Outcome Result() override {
        return {run_->Played(), run_->LastHash(), run_->Verified(), Counters(run_->GetWorld())};
    }

private:
    std::unique_ptr<GhostRun> run_;
};

/// The board's check of a submitted run: its replay played headless, as the server plays it.
class Verification final : public SteppedRun {
public:
    explicit Verification(const Replay& replay) : opened_(OpenReplayWorld(replay)) {
        EXPECT_EQ(opened_.error, "");
        opened_.world->SetHooks(&hooks_);
        hooks_.SetPlayer(opened_.player.get());
    }
    ~Verification() override { opened_.world->SetHooks(nullptr); }
    bool Step() override {
        ReplayPlayer& player = *opened_.player;
        if (!player.HasFrame())
            return false;
        opened_.world->Frame(player.BeginFrame());
        player.EndFrame();
        return true;
    }
    Outcome Result() override {
        const ReplayPlayer& player = *opened_.player;
        return {player.Played(), player.LastHash(), player.Verified(), Counters(*opened_.world)};
    }

private:
    ReplayWorld opened_;
    GameHooks hooks_{nullptr, nullptr, nullptr, nullptr};
};

Outcome Alone(SteppedRun&& run) {
    while (run.Step()) {
    }
    return run.Result();
}

Replay Recorded(uint64_t seed) {
    PlayersRun run(seed);
    while (run.Step()) {
    }
    return run.Finish();
}

TEST(RunStateTest, ARunAGhostAndAVerificationSideBySideEachGetWhatTheyGetAlone) {
    const Replay ghostReplay = Recorded(10);
    const Replay submitted = Recorded(11);
    const Outcome player = Alone(PlayersRun(9));
    const Outcome ghost = Alone(GhostsRun(ghostReplay));
    const Outcome check = Alone(Verification(submitted));
    // Runs that leave their counters apart (rockets, coins, power-ups), so that a shared one shows.
    ASSERT_NE(player.counters, ghost.counters);
    ASSERT_NE(ghost.counters, check.counters);
    ASSERT_NE(player.counters, check.counters);
    EXPECT_TRUE(check.verified);

    // Made in turn, each world current after its making; then stepped in turn, frame by frame.
    PlayersRun playing(9);
    GhostsRun racing(ghostReplay);
    Verification checking(submitted);
    std::vector<SteppedRun*> runs = {&playing, &racing, &checking};
    for (bool any = true; any;) {
        any = false;
        for (SteppedRun* run : runs)
            any = run->Step() || any;
    }
    EXPECT_EQ(playing.Result(), player);
    EXPECT_EQ(racing.Result(), ghost);
    EXPECT_EQ(checking.Result(), check);
    EXPECT_EQ(CheckReplay(playing.Finish()).finalHash, player.hash)
        << "the run side by side did not verify as its own";
}

/// Reads the score of the world it is in as the game does, through the current world.
class ScoreProbe : public Behaviour {
public:
    explicit ScoreProbe(float* atEnd) : atEnd_(atEnd) {}
    void OnFrame() override { seen = Planet::Score(); }
    void OnDestroyed() override { *atEnd_ = Planet::Score(); }
    float seen = -1.0f;

private:
    float* atEnd_;
};

TEST(RunStateTest, AValueSetInOneWorldIsNotSeenInAnother) {
    float atEnd = -1.0f;
    auto first = std::make_unique<World>();
    ScoreProbe& probe = first->CreateObject("probe").AddComponent<ScoreProbe>(&atEnd);
    World second;
    Planet::Score(*first) = 42.0f;
    PlayerCollision::crashes(*first) = 3;
    PlayerCollision::lastCrashTag(*first) = "Meteor";
    GameManager::runs(*first) = 2;
    MultiPlayerController::NoOfGears(*first) = 7;
    EXPECT_EQ(Planet::Score(), 0.0f) << "the world made last is current";
    EXPECT_EQ(std::tie(PlayerCollision::crashes(second), PlayerCollision::lastCrashTag(second),
                       GameManager::runs(second), MultiPlayerController::NoOfGears(second)),
              std::make_tuple(0, std::string(), 0, 5));
    // A world reaches its own while it steps and while it is torn down, whichever is current.
    first->Frame(kFrame);
    EXPECT_EQ(probe.seen, 42.0f);
    Planet::Score(second) = 7.0f;
    first.reset();
    EXPECT_EQ(atEnd, 42.0f);
    EXPECT_EQ(Planet::Score(), 7.0f) << "the second world is current again";
}

}  // namespace
}  // namespace orbit
