/*
 * Brings runs to their end in a world inside the test process and checks what follows: the panel
 * with its score and cause, the new-best sign, the leaderboard screen, the revive and the restart.
 * A test either puts a hazard in the vehicle's way or calls EndGame itself, then steps frames
 * until the panel's delay has passed. A restart replaces the GameManager, so a reference to the
 * old one must not be used after it. The last test plays one seed in two worlds and compares where
 * their objects end up.
 */
#include "content/Content.h"
#include "content/Library.h"
#include "core/GameManager.h"
#include "core/Planet.h"
#include "core/PlayerController.h"
#include "platform/audio/AudioSystem.h"
#include "platform/services/RecordingGameServices.h"
#include "platform/services/RecordingHaptics.h"
#include "platform/ui/Button.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "tests/support/GameWorld.h"
#include "tests/support/Keys.h"
#include "tests/support/TestScene.h"
#include "tests/support/TestWorld.h"
#include "world/Enemy.h"
#include "world/MeteorSpawner.h"

namespace orbit {
namespace {

class CrashRunTest : public test::WorldTest {};

TEST_F(CrashRunTest, DrivingIntoAnObstacleEndsTheRunAndRestartsIt) {
    world.SetSystem(std::make_unique<AudioSystem>(world, AudioBackend::Silent));
    RecordingHaptics& haptics = RecordingHaptics::Install(world);
    RecordingGameServices& services = RecordingGameServices::Install(world);
    RegisterScenes(world);
    world.LoadSceneNow("Main");
    // Loading the run has already spent a bar; the restart at the end of this test spends the next
    // and leaves 3.
    EXPECT_EQ(world.Store().GetInt("Bar"), 4);
    // Only the rock below may end this run.
    world.Find("MeteorSpawner")->SetActive(false);

    // A rock on the vehicle's great circle, about two seconds ahead: solid by the time it is
    // reached.
    test::PlaceAhead(world, *world.FindWithTag("Player"), Library::Get().rock, 2.0f);

    // A key that steers nothing: the player is there, so the run restarts.
    test::Press(world, Key::Shift);
    // A Ref turns false once its object is gone, which is how the restart is noticed below.
    Ref<GameManager> run = GameManager::instance();
    SceneObject* panel = run->gameOverUI.Get();
    double crashedAt = -1.0;
    // At most 600 frames, or 10 seconds. If the panel never opens, crashedAt stays at -1 and the
    // check after the loop fails on it.
    for (int i = 0; i < 600 && crashedAt < 0; ++i) {
        world.Frame(1.0f / 60);
        if (panel->ActiveSelf())
            crashedAt = world.GetTime().time;
    }
    // The rock is about two seconds ahead, so an end before 1.5 s would have had another cause.
    ASSERT_GE(crashedAt, 1.5) << "the run did not end on the rock";
    EXPECT_EQ(haptics.peekCount, 1);
    // The panel took the score as it came in, after this frame's tick of the clock.
    const float best = world.Store().GetFloat("HighScore");
    EXPECT_EQ(best, Planet::Score());
    const std::string text = panel->Child("FinalScore")->GetComponent<Text>()->text;
    // rfind from position 0 tests only the start of the text, leaving the score's digits open.
    EXPECT_EQ(text.rfind("Score : <i><b>", 0), 0u) << text;
    EXPECT_EQ(world.Find("Driver"), nullptr);
    world.Frame(1.0f / 60);
    ASSERT_EQ(services.reports.size(), 1u);
    // The report holds whole points: the cast drops the fraction, so 20.7 would be sent as 20.
    EXPECT_EQ(services.reports[0].score, static_cast<long long>(best));

    // Five seconds from the crash, which came a moment before the panel.
    Seconds(4.9 - GameManager::kPanelDelay);
    // 4.9 s after the crash the old run still stands; 0.15 s more makes 5.05, just past the
    // five-second restart.
    EXPECT_TRUE(run);
    Seconds(0.15);
    EXPECT_FALSE(run);
    ASSERT_TRUE(GameManager::instance());
    EXPECT_EQ(world.ActiveSceneName(), "Main");
    EXPECT_EQ(world.Store().GetInt("Bar"), 3);
    EXPECT_LT(Planet::Score(), 20.0f);  // a new run
}

TEST_F(CrashRunTest, PanelSaysWhatTheVehicleRanIntoAndHidesTheRunsControls) {
    test::SetUpGame(world);
    const Library& lib = Library::Get();
    struct Case {
        const Template* hazard;
        const char* cause;
    };
    for (const Case c :
         {Case{&lib.rock, "Crashed into a rock"}, Case{&lib.crate, "Crashed into a crate"},
          Case{&lib.pineTree, "Crashed into a tree"}, Case{&lib.enemy, "Caught by the truck"}}) {
        world.LoadSceneNow("Main");
        // A meteor could end the run first and put a different cause on the panel.
        world.Find("MeteorSpawner")->SetActive(false);
        SceneObject& car = *world.FindWithTag("Player");
        SceneObject& hazard = test::PlaceAhead(world, car, *c.hazard, 2.0f);
        if (c.hazard == &lib.enemy)
            hazard.GetComponent<Enemy>()->SetEnabled(false);  // stands in the way, not chasing
        SceneObject* panel = GameManager::instance()->gameOverUI.Get();
        for (int i = 0; i < 600 && !panel->ActiveSelf(); ++i)
            world.Frame(1.0f / 60);
        ASSERT_TRUE(panel->ActiveSelf()) << c.cause;
        world.Frame(1.0f / 60);
        EXPECT_EQ(panel->Child("Cause")->GetComponent<Text>()->text, c.cause);
        // Find gives null for a hidden control as well as a removed one: two of these names are
        // found again once the panel closes.
        for (const char* hidden : {"Score", "Fixed Joystick", "Fire"})
            EXPECT_EQ(world.Find(hidden), nullptr) << hidden;
    }
    // The revive video closes the panel: the controls the run had come back.
    GameManager::instance()->PauseGame();
    world.Frame(1.0f / 60);
    EXPECT_NE(world.Find("Score"), nullptr);
    EXPECT_NE(world.Find("Fire"), nullptr);
}

TEST_F(CrashRunTest, NewBestOnlyWhenTheStoredBestIsBeaten) {
    test::SetUpGame(world);
    // Half a second of driving scores far below a million but above zero, so only the second pass
    // sets a new best.
    for (const float stored : {1e6f, 0.0f}) {
        world.Store().SetFloat("HighScore", stored);
        world.LoadSceneNow("Main");
        Seconds(0.5);
        GameManager::instance()->EndGame();
        Seconds(GameManager::kPanelDelay);
        EXPECT_EQ(world.Find("NewBest") != nullptr, stored == 0.0f) << stored;
        EXPECT_EQ(test::SoundPlaying("NewBest"), stored == 0.0f) << stored;
    }
}

TEST_F(CrashRunTest, ScoresControlOpensTheLeaderboardScreen) {
    world.SetSystem(std::make_unique<AudioSystem>(world, AudioBackend::Silent));
    RecordingGameServices& services = RecordingGameServices::Install(world);
    services.topScores = {{"Ada", 5000, false}, {"Tester", 300, true}};
    RegisterScenes(world);
    world.LoadSceneNow("Main");
    world.Frame(1.0f / 60);
    // Reached through its parent because the screen starts inactive, and world.Find passes over
    // hidden objects.
    SceneObject* screen = world.Find("Canvas")->Child("LeaderboardScreen");
    ASSERT_NE(screen, nullptr);
    EXPECT_FALSE(screen->ActiveSelf());
    GameManager::instance()->EndGame();
    Seconds(GameManager::kPanelDelay);
    world.Find("Leaderboard")->GetComponent<Button>()->onClick();
    world.Frame(1.0f / 60);
    EXPECT_TRUE(screen->ActiveSelf());
    const std::string rows = screen->Child("Card")->Child("Rows")->GetComponent<Text>()->text;
    EXPECT_NE(rows.find("Ada   5,000"), std::string::npos) << rows;
    // The row whose flag is true in topScores is the one set in bold, tags and rank included.
    EXPECT_NE(rows.find("<b>2.  Tester   300</b>"), std::string::npos) << rows;
    world.Find("Close")->GetComponent<Button>()->onClick();
    EXPECT_FALSE(screen->ActiveSelf());
}

TEST_F(CrashRunTest, AfterTheReviveScoresTakesTheMiddleOfItsRow) {
    test::SetUpGame(world);
    world.LoadSceneNow("Main");
    GameManager& run = *GameManager::instance();
    auto scoresX = [&] {
        return world.Find("Leaderboard")->GetComponent<RectTransform>()->anchoredPosition.x;
    };
    run.EndGame();
    Seconds(GameManager::kPanelDelay);
    Frames(1);
    EXPECT_GT(scoresX(), 0.0f) << "beside Revive";
    // These two calls take the place of the revive video: pausing closes the panel, resuming
    // carries on the same run. The second EndGame then comes with the revive used, so its button
    // is gone and Scores moves from beside it to x = 0.
    run.PauseGame();
    run.ResumeGame();
    run.EndGame();
    Seconds(GameManager::kPanelDelay);
    Frames(1);
    EXPECT_EQ(world.Find("AdsButton"), nullptr);
    EXPECT_EQ(scoresX(), 0.0f);
}

TEST_F(CrashRunTest, SameSeedSameRun) {
    // Two headless runs with the bot-free scene and one seed are the same frame for frame.
    auto play = [](uint64_t seed) {
        World w(nullptr, seed);
        w.GetLog().SetEcho(false);
        w.SetSystem(std::make_unique<AudioSystem>(w, AudioBackend::Silent));
        RegisterScenes(w);
        w.LoadSceneNow("Main");
        // A fixed step for 900 frames, 15 seconds of play, keeps real elapsed time out of the
        // result.
        w.Run(900, 1.0f / 60);
        std::vector<Vec3> positions;
        // Positions are gathered in the world's object order, so an extra, missing or reordered
        // object can break the match as well as a moved one.
        for (const auto& o : w.Objects())
            positions.push_back(o->GetTransform().Position());
        return positions;
    };
    // Compared exactly, with no tolerance: the smallest drift between the two runs counts as a
    // difference.
    EXPECT_EQ(play(3), play(3));
}

}  // namespace
}  // namespace orbit
