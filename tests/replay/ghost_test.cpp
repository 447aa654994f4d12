#include "replay/Ghost.h"

#include <gtest/gtest.h>

#include <optional>
#include <sstream>

#include "bot/Bot.h"
#include "core/GameManager.h"
#include "core/Planet.h"
#include "core/PlayerCollision.h"
#include "core/PlayerController.h"
#include "platform/physics/Collider.h"
#include "platform/physics/RigidBody.h"
#include "platform/render/MeshRenderer.h"
#include "replay/Replay.h"
#include "replay/ReplayCheck.h"
#include "services/PowerUpManager.h"
#include "services/RewardedAdsScript.h"
#include "session/GameHooks.h"
#include "session/RunSummary.h"
#include "tests/support/GameWorld.h"
#include "tests/support/Process.h"
#include "tests/support/TestWorld.h"

namespace orbit {
namespace {

constexpr float kFrame = 1.0f / 60.0f;

/// Counts every contact and overlap that reaches the object it sits on.
class ContactCount : public Behaviour {
public:
    void OnContact(const Contact&) override { ++count; }
    void OnTrigger(Collider&) override { ++count; }
    int count = 0;
};

/// The player's run counters, which the state hash leaves out: a ghost's crash or run must not
/// show in them.
std::string RunCounters() {
    return std::to_string(GameManager::runs()) + " runs, " +
           std::to_string(PlayerCollision::crashes()) + " crashes, " +
           std::to_string(RewardedAdsScript::revives()) + " revives, " +
           std::to_string(PlayerController::rocketsFired()) + " rockets, " +
           std::to_string(PowerUpManager::coinsTaken()) + " coins, " +
           std::to_string(PowerUpManager::powerUpsTaken()) + " power-ups, score " +
           std::to_string(Planet::Score());
}

struct Recorded {
    Replay replay;
    std::string summary;
    std::vector<uint64_t> frameHashes;
    std::vector<std::string> frameCounters;
    int ghostPlayed = 0;
    int ghostContacts = 0;
    bool ghostHasBody = false;
    float ghostFadeAtEnd = -1.0f;
};

/// The bot plays "Main" for `frames` frames with its wall clock standing still, recorded; with
/// `ghost`, that replay's run is raced beside it (and
/// drawn when `drawn`, as in a window).
Recorded Record(uint64_t seed, int frames, const Replay* ghost = nullptr, bool drawn = false) {
    double now = 1.7e9;
    World world(nullptr, seed);
    world.GetLog().SetEcho(false);
    world.SetClock(std::make_unique<test::ManualClock>(&now));
    test::SetUpGame(world);
    std::unique_ptr<Ghost> racer;
    if (ghost) {
        std::string error;
        racer = Ghost::Open(*ghost, drawn, error);
        EXPECT_TRUE(racer) << error;
    }
    Recorded out;
    {
        ReplayRecorder recorder(world, seed, "Main", {});
        Bot bot;
        GameHooks hooks(nullptr, &bot, nullptr, nullptr);
        hooks.SetRecorder(&recorder);
        world.SetHooks(&hooks);
        world.LoadScene("Main");
        std::vector<ContactCount*> counters;
        for (int i = 0; i < frames; ++i) {
            recorder.BeginFrame(kFrame);
            world.Frame(kFrame);
            recorder.EndFrame();
            out.frameHashes.push_back(StateHash(world));
            if (racer)
                racer->AfterFrame(world, kFrame);
            out.frameCounters.push_back(RunCounters());
            if (!racer)
                continue;
            // Listen on every copy of the ghost's vehicle, as they are made.
            if (SceneObject* root = racer->Car() ? racer->Car()->Root() : nullptr) {
                for (SceneObject* part : root->Children())
                    if (!part->GetComponent<ContactCount>())
                        counters.push_back(&part->AddComponent<ContactCount>());
                std::vector<Collider*> colliders;
                root->GetComponentsInChildren(colliders, true);
                std::vector<RigidBody*> bodies;
                root->GetComponentsInChildren(bodies, true);
                out.ghostHasBody = out.ghostHasBody || !colliders.empty() || !bodies.empty();
            }
        }
        world.SetHooks(nullptr);
        out.replay = recorder.Finish();
        for (const ContactCount* c : counters)
            out.ghostContacts += c->count;
        if (racer && racer->Car())
            out.ghostFadeAtEnd = racer->Car()->Fade();
        if (racer && racer->Run())
            out.ghostPlayed = racer->Run()->Played();
        std::ostringstream summary;
        RunSummary(world).Print(summary, frames);
        out.summary = summary.str();
    }
    racer.reset();
    return out;
}

TEST(GhostTest, TheGhostPlaysItsReplayExactlyToTheEnd) {
    const Replay recorded = Record(5, 600).replay;
    std::string error;
    std::unique_ptr<GhostRun> run = GhostRun::Open(recorded, error);
    ASSERT_TRUE(run) << error;
    int steps = 0;
    bool drawnParts = false;
    while (run->Running()) {
        run->Step();
        drawnParts = drawnParts || !run->Parts().empty();
        ++steps;
    }
    EXPECT_TRUE(run->Verified());
    EXPECT_EQ(run->LastHash(), recorded.finalHash);
    EXPECT_EQ(steps, 600);
    EXPECT_TRUE(drawnParts) << "its vehicle showed no part to draw";
    EXPECT_TRUE(run->Parts().empty()) << "a finished ghost shows nothing of its own";
}

/// The bot's run of seed 106 as the game records it: it crashes, its revive fails, and its next
/// run starts at frame 475 (the game's summary says 1 run after 474 frames, 2 after 475).
constexpr int kCrashingRunEnds = 475;
Replay CrashingRun(const test::TempDir& dir) {
    const std::string path = dir.Path() + "/crashing.rpl";
    const test::ProcessResult r =
        test::RunGameBinary({"--headless", "--bot", "--frames", "900", "--seed", "106", "--ads",
                             "fail", "--record", path});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.LastLine().find(R"("runs":2,"crashes":1,"revives":0)"), std::string::npos)
        << r.LastLine();
    std::string error;
    std::optional<Replay> replay = LoadReplay(path, error);
    EXPECT_TRUE(replay) << error;
    return replay ? *replay : Replay{};
}

TEST(GhostTest, ARunWithAGhostIsTheRunWithoutOne) {
    // The ghost's run crashes, is not revived, and moves on to the next run while the player's
    // goes on: its crash, its failed revive and its next run stay its own.
    test::TempDir dir;
    const Replay ghost = CrashingRun(dir);
    const Recorded alone = Record(9, 900);
    ASSERT_NE(alone.frameCounters.back().find("1 runs, 0 crashes"), std::string::npos)
        << alone.frameCounters.back();
    // Headless, as the app plays it, the summary too is the same; drawn, the ghost's copies are
    // objects of the world, but not of its run.
    EXPECT_EQ(Record(9, 900, &ghost).summary, alone.summary);
    const Recorded raced = Record(9, 900, &ghost, true);
    EXPECT_EQ(raced.replay.finalHash, alone.replay.finalHash);
    EXPECT_EQ(raced.frameHashes, alone.frameHashes);
    EXPECT_EQ(raced.frameCounters, alone.frameCounters);
    EXPECT_EQ(Record(9, 900, &ghost).frameCounters, alone.frameCounters) << "headless";
    EXPECT_EQ(raced.ghostPlayed, kCrashingRunEnds)
        << "the ghost did not stop where its replay's next run began";
    const ReplayCheck check = CheckReplay(raced.replay);
    EXPECT_TRUE(check.verified) << "diverged at frame " << check.divergedAt;
    EXPECT_EQ(raced.ghostContacts, 0);
    EXPECT_FALSE(raced.ghostHasBody) << "the ghost's vehicle has a collider or a body";
    EXPECT_EQ(raced.ghostFadeAtEnd, 0.0f) << "the ghost did not fade out when its run ended";
}

TEST(GhostTest, AGhostThatComesLateCatchesUpWithTheRun) {
    // The same seed and bot: the ghost's run is the player's own, frame for frame.
    const Replay ghost = Record(9, 300).replay;
    double now = 1.7e9;
    World world(nullptr, 9);
    world.GetLog().SetEcho(false);
    world.SetClock(std::make_unique<test::ManualClock>(&now));
    test::SetUpGame(world);
    std::string error;
    std::unique_ptr<Ghost> onTime = Ghost::Open(ghost, false, error);
    ASSERT_TRUE(onTime) << error;
    std::unique_ptr<Ghost> late;
    Bot bot;
    GameHooks hooks(nullptr, &bot, nullptr, nullptr);
    world.SetHooks(&hooks);
    world.LoadScene("Main");
    for (int frame = 1; frame <= 120; ++frame) {
        world.Frame(kFrame);
        if (frame == 40)
            late = Ghost::Open(ghost, false, error);
        onTime->AfterFrame(world, kFrame);
        if (late)
            late->AfterFrame(world, kFrame);
        ASSERT_EQ(onTime->Run()->Played(), frame) << "the ghost is not in step with the run";
    }
    world.SetHooks(nullptr);
    ASSERT_TRUE(late && late->Run());
    EXPECT_EQ(late->Run()->Played(), 120);
    EXPECT_EQ(late->Run()->LastHash(), onTime->Run()->LastHash())
        << "the late ghost is not where the one on time is";
}

// The player's pause screen freezes the world: the ghost waits beside the run, and goes on in
// step with it after.
TEST(GhostTest, TheGhostWaitsOutThePlayersPause) {
    const Replay ghost = Record(9, 300).replay;
    double now = 1.7e9;
    World world(nullptr, 9);
    world.GetLog().SetEcho(false);
    world.SetClock(std::make_unique<test::ManualClock>(&now));
    test::SetUpGame(world);
    std::string error;
    std::unique_ptr<Ghost> racer = Ghost::Open(ghost, false, error);
    ASSERT_TRUE(racer) << error;
    // No hooks: they would end the freeze at the next frame's input, as the pause screen does.
    world.LoadScene("Main");
    auto frames = [&](int n) {
        for (int i = 0; i < n; ++i) {
            world.Frame(kFrame);
            racer->AfterFrame(world, kFrame);
        }
    };
    frames(60);
    ASSERT_TRUE(racer->Run());
    EXPECT_EQ(racer->Run()->Played(), 60);
    world.SetFrozen(true);
    frames(45);
    EXPECT_EQ(racer->Run()->Played(), 60) << "the ghost raced on during the pause";
    world.SetFrozen(false);
    frames(30);
    EXPECT_EQ(racer->Run()->Played(), 90);
}

}  // namespace
}  // namespace orbit
