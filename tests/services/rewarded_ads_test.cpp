/*
 * Checks what the revive control does after a crash, for videos that finish, are skipped, fail or
 * are not ready. The fixture plays the main scene against a recording video service: Crash ends
 * the run on a rock, TapRevive asks for a video, and EndVideo delivers the result the test picks.
 * A crash leaves a restart pending for 5 s; showing a video cancels it, and the result either
 * revives the player or ends the run again with a new delay. The last tests start the game as a
 * separate process and read its summary line or its error output.
 */
#include <gtest/gtest.h>

#include "content/Content.h"
#include "content/Library.h"
#include "core/FauxGravityBody.h"
#include "core/GameManager.h"
#include "platform/audio/AudioSystem.h"
#include "platform/physics/Collider.h"
#include "platform/services/RecordingGameServices.h"
#include "platform/services/RecordingRewardedVideo.h"
#include "platform/services/ServiceSettings.h"
#include "platform/ui/Button.h"
#include "services/RewardedAdsScript.h"
#include "tests/support/Process.h"
#include "tests/support/TestScene.h"
#include "tests/support/TestWorld.h"

namespace orbit {
namespace {

/// The game's own "Main" with a recording video service, nothing falling from the sky, and crashes
/// made on demand.
class RewardedAdsTest : public test::WorldTest {
protected:
    RewardedAdsTest() {
        world.SetSystem(std::make_unique<AudioSystem>(world, AudioBackend::Silent));
        RecordingGameServices::Install(world);
        // The game id and the recording service have to be in place before Start loads the scene,
        // because the scene's script registers with them as it comes up.
        world.SetSystem(std::make_unique<ServiceSettings>()).adsGameId = "1234567";
        ads = &RecordingRewardedVideo::Install(world);
        RegisterScenes(world);
        Start();
    }
    /// A fresh run of "Main", past its first frame.
    void Start() {
        world.LoadSceneNow("Main");
        world.Find("MeteorSpawner")->SetActive(false);
        Frames(1, dt);
        run = GameManager::instance();
    }

    SceneObject& Player() { return *world.FindWithTag("Player"); }
    // Relies on the driver being the second child of the player's car.
    SceneObject& Driver() { return *Player().Child(1); }
    SceneObject& Panel() { return *run->gameOverUI; }
    SceneObject& ReviveControl() { return *run->adsBtn; }
    // Here the collider is judged by being switched on or off, since a wreck or a blinking car has
    // it disabled.
    bool Solid() { return Player().GetComponent<BoxCollider>()->Enabled(); }
    bool Pinned() { return Player().GetComponent<FauxGravityBody>()->placeOnSurface; }

    /// A rock on the road ahead: the run ends on it; it is cleared away once the wreck's collider
    /// is off, so that nothing is left to hit.
    void Crash() {
        SceneObject& rock = test::PlaceAhead(world, Player(), Library::Get().rock, 2.0f);
        // Bounded at 400 frames, about 6.7 s at 60 frames a second, so a car that misses the rock
        // fails the assertion below instead of looping for good.
        for (int i = 0; i < 400 && !Panel().ActiveSelf(); ++i)
            Frames(1, dt);
        ASSERT_TRUE(Panel().ActiveSelf()) << "the run did not end on the rock";
        // These 0.4 s already count towards the 5 s until the restart, so the waits in the tests
        // are chosen with them in mind.
        Seconds(0.4, dt);
        world.Destroy(rock);
    }
    void TapRevive() { ReviveControl().GetComponent<Button>()->onClick(); }

    float dt = 1.0f / 60;
    RecordingRewardedVideo* ads = nullptr;
    // Turns false once the scene that owns this manager is gone, which is how the tests notice a
    // restart. Start fetches the new one; a test that restarts by other means has to do so itself.
    Ref<GameManager> run;
};

TEST_F(RewardedAdsTest, RegistersWithTheGameIdSettingAndLeavesWithItsScene) {
    ASSERT_EQ(ads->initialised.size(), 1u);
    EXPECT_EQ(ads->initialised[0].gameId, "1234567");
    EXPECT_FALSE(ads->initialised[0].testMode);
    EXPECT_EQ(ads->ListenerCount(), 1u);
    // A restart reloads the scene while the video service lives on, so a script that did not
    // unregister would leave two listeners behind.
    run->Restart();
    Frames(2);
    EXPECT_EQ(ads->ListenerCount(), 1u) << "the old scene's script is gone, the new one is in";
}

TEST_F(RewardedAdsTest, NoVideoReadyLeavesThePendingRestart) {
    ads->ready = false;
    Crash();
    TapRevive();
    EXPECT_TRUE(world.GetLog().Has(
        LogLevel::Info, "Rewarded video is not ready at the moment! Please try again later!"));
    EXPECT_TRUE(ads->shown.empty());
    EXPECT_TRUE(Panel().ActiveSelf());
    EXPECT_TRUE(run->HasDeferredCalls());
    // Together with the 0.4 s inside Crash this makes 5.2 s, just past the restart that the tap
    // left pending.
    Seconds(4.8);
    EXPECT_FALSE(run) << "restarted 5 s after the crash";
}

TEST_F(RewardedAdsTest, SkippedOrFailedVideoEndsTheRunAgainWithAFreshDelay) {
    for (const ShowResult result : {ShowResult::Skipped, ShowResult::Failed}) {
        const bool failed = result == ShowResult::Failed;
        SCOPED_TRACE(failed ? "failed" : "skipped");
        Start();
        // The service outlives the scene, so the record of the previous pass has to be emptied
        // before this one is compared.
        ads->shown.clear();
        Crash();
        Seconds(2.0);
        TapRevive();
        EXPECT_EQ(ads->shown, std::vector<std::string>{"rewardedVideo"});
        EXPECT_FALSE(Panel().ActiveSelf());
        // Tapping cancels the restart that the crash had scheduled; otherwise the run would be
        // torn down while the video plays. The 4 s wait below brings the time since the crash to
        // about 6.4 s to prove it.
        EXPECT_FALSE(run->HasDeferredCalls());
        EXPECT_TRUE(run->is_paused);
        Seconds(4.0);  // past the crash's own 5 s
        ASSERT_TRUE(run);

        ads->EndVideo(result);
        Frames(1);
        EXPECT_TRUE(Panel().ActiveSelf());
        EXPECT_TRUE(ReviveControl().ActiveSelf()) << "the control can be tapped again";
        EXPECT_EQ(world.GetLog().Count(LogLevel::Warning, "The ad did not finish due to an error."),
                  failed ? 1 : 0);
        EXPECT_FALSE(Driver().ActiveSelf());
        // The new delay counts from the video's end: about 4.9 s in, the run still stands, and 0.2
        // s later it has restarted.
        Seconds(4.9);
        EXPECT_TRUE(run);
        Seconds(0.2);
        EXPECT_FALSE(run);
        world.GetLog().Clear();
    }
}

TEST_F(RewardedAdsTest, FinishedVideoRevivesOnceAfterABlinkingGracePeriod) {
    // The blinking takes one frame time off its one-second budget per toggle, with 0.2 s between
    // toggles: 30 toggles at 30 frames a second (even), 25 at 25 (odd).
    int parities[2] = {0, 0};
    for (const float frameTime : {1.0f / 30, 0.04f}) {
        SCOPED_TRACE(frameTime);
        dt = frameTime;
        int toggles = 0;
        // Repeats the countdown in the same float steps instead of dividing, so rounding cannot
        // make the expected number of toggles differ from a countdown done this way. An odd number
        // of plain on and off toggles would leave the driver in the opposite state from an even
        // one, hence the two frame times.
        for (float budget = 1.0f; budget > 0.0f; budget -= frameTime)
            ++toggles;
        ++parities[toggles % 2];
        Start();
        Crash();
        EXPECT_FALSE(Driver().ActiveSelf());
        EXPECT_FALSE(Solid());
        EXPECT_TRUE(Pinned());
        // A static counter that carries on from run to run, so the test compares it with its
        // earlier value and not with 1.
        const int revives = RewardedAdsScript::revives();
        TapRevive();
        ads->EndVideo(ShowResult::Finished);
        Frames(1, dt);
        EXPECT_FALSE(ReviveControl().ActiveSelf()) << "a run is revived once";
        EXPECT_FALSE(Panel().ActiveSelf());
        EXPECT_FALSE(run->is_paused);
        EXPECT_EQ(RewardedAdsScript::revives(), revives + 1);

        const double blinking = 0.2 * toggles;
        int hidden = 0;
        // Watching stops 0.3 s before the blinking is due to end and the next wait goes 0.3 s
        // beyond it. With 30 toggles that is 5.7 s and then 6.3 s; with 25 it is 4.7 s and then
        // 5.3 s.
        const double end = world.GetTime().time + blinking - 0.3;
        while (world.GetTime().time < end) {
            Frames(1, dt);
            hidden += !Driver().ActiveSelf();
            ASSERT_FALSE(Solid()) << "untouchable while blinking";
        }
        EXPECT_GT(hidden, 0) << "the driver blinks";
        Seconds(0.6, dt);
        EXPECT_TRUE(Driver().ActiveSelf()) << "visible at the end";
        EXPECT_TRUE(Solid());
        EXPECT_FALSE(Pinned());
        EXPECT_FALSE(run->HasDeferredCalls()) << "the run goes on";
    }
    EXPECT_EQ(parities[0], 1);
    EXPECT_EQ(parities[1], 1);
}

TEST_F(RewardedAdsTest, SecondCrashAfterARevivesHasNoReviveControl) {
    Crash();
    TapRevive();
    ads->EndVideo(ShowResult::Finished);
    // At 60 frames a second the one-second budget lasts about 60 toggles of 0.2 s, or 12 s, so 13
    // s outlasts the grace period and the car can crash again.
    Seconds(13.0);
    ASSERT_TRUE(Solid());
    Crash();
    EXPECT_TRUE(Panel().ActiveSelf());
    EXPECT_FALSE(ReviveControl().ActiveSelf());
    Seconds(4.7);
    EXPECT_FALSE(run) << "the run ends as any other";
}

TEST_F(RewardedAdsTest, ResultArrivingAfterTheSceneHasGoneDoesNothing) {
    Crash();
    TapRevive();
    // Restarts while the video is still open, so its result comes in when the script that asked
    // for it is gone. The absent warning shows that nobody handled the failure.
    run->Restart();
    Frames(2);
    run = GameManager::instance();
    ads->EndVideo(ShowResult::Failed);
    Frames(1);
    EXPECT_FALSE(Panel().ActiveSelf()) << "the new run is not ended by the old run's video";
    EXPECT_FALSE(run->HasDeferredCalls());
    EXPECT_EQ(world.GetLog().Count(LogLevel::Warning, "The ad did not finish"), 0);
}

TEST(RewardedAdsRunTest, BotRevivesWhenVideosFinishAndNeverWhenSkipped) {
    struct Case {
        const char* mode;
        bool revives;
    };
    for (const Case c : {Case{"finish", true}, Case{"skip", false}}) {
        // A new data directory per case keeps anything saved by one run out of the other, and the
        // shared seed leaves the video mode as the difference between them.
        test::TempDir data;
        const auto r = test::RunGameBinary({"--headless", "--bot", "--frames", "7200", "--seed",
                                            "3", "--ads", c.mode, "--data-dir", data.Path()});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        const std::string json = r.LastLine();
        // An absent field reads as an empty string, on which std::stoi would throw, so it is ruled
        // out first.
        ASSERT_NE(test::Field(json, "revives"), "") << json;
        const int revives = std::stoi(test::Field(json, "revives"));
        if (c.revives)
            EXPECT_GE(revives, 1) << json;
        else
            EXPECT_EQ(revives, 0) << json;
    }
}

TEST(RewardedAdsRunTest, AReplayAnswersWithTheVideosOfItsRecording) {
    test::TempDir data;
    const std::string file = data.Path() + "/skips.rpl";
    const auto recorded =
        test::RunGameBinary({"--headless", "--bot", "--frames", "7200", "--seed", "3", "--ads",
                             "skip", "--data-dir", data.Path(), "--record", file});
    ASSERT_EQ(recorded.exitCode, 0) << recorded.err;
    // Without a crash in the recording no video would be offered, and a replay with zero revives
    // would prove nothing.
    ASSERT_NE(test::Field(recorded.LastLine(), "crashes"), "0") << recorded.LastLine();
    // Played back under the default mode, where videos that nobody skips finish.
    const auto replayed =
        test::RunGameBinary({"--headless", "--replay", file, "--data-dir", data.Path()});
    ASSERT_EQ(replayed.exitCode, 0) << replayed.err;
    EXPECT_EQ(test::Field(replayed.LastLine(), "replay_verified"), "true") << replayed.LastLine();
    // Zero revives under a mode that lets videos finish means that the skipped results came from
    // the recording.
    EXPECT_EQ(test::Field(replayed.LastLine(), "revives"), "0");
}

TEST(RewardedAdsRunTest, UnknownAdsModeFailsClearly) {
    const auto r = test::RunGameBinary({"--headless", "--ads", "sometimes"});
    // An unknown mode has to stop the program with exit code 2 and a message that lists the valid
    // modes and quotes the one given.
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_NE(r.err.find("--ads needs watch, finish, skip, fail or never, not \"sometimes\""),
              std::string::npos)
        << r.err;
}

}  // namespace
}  // namespace orbit
