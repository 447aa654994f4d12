/*
 * Runs the pause screen over the real game scene and checks that a paused run stands still,
 * resumes after a count and is left only after a question. The fixture is itself the world's frame
 * hooks: a test sets `pressP` or `awayNow`, and the next frame's PollInput passes it on to the
 * input or the PauseMenu and clears it. Tests then compare score, car, time and store before and
 * after long stretches of frames. Other tests open, close or click the screen directly, without
 * keys.
 */
#include "content/Content.h"
#include "core/GameManager.h"
#include "core/Planet.h"
#include "platform/audio/AudioSystem.h"
#include "platform/input/Input.h"
#include "platform/services/RecordingGameServices.h"
#include "platform/services/RecordingHaptics.h"
#include "platform/ui/Button.h"
#include "platform/ui/Text.h"
#include "session/PauseMenu.h"
#include "tests/support/GameWorld.h"
#include "tests/support/Keys.h"
#include "tests/support/TestWorld.h"

namespace orbit {
namespace {

/// The window's pause screen on the real game scene, its keys fed as the device would.
class PauseRunTest : public test::WorldTest, public FrameHooks {
protected:
    PauseRunTest() {
        test::SetUpGame(world);
        world.LoadSceneNow("Main");
        // Installed last, so the scene is already loaded when PollInput first hands the world to
        // the pause screen.
        world.SetHooks(this);
    }
    // The world points at this object, whose PollInput and `pause` are gone once this destructor
    // ends, so the hooks are taken out here.
    ~PauseRunTest() override { world.SetHooks(nullptr); }

    void PollInput(World& w) override {
        Input& in = w.System<Input>();
        // The key is set before BeginFrame and the pause screen updated after it, so a press acts
        // in the frame it is made. P is written every frame from `pressP`, so a P set on the input
        // by test::Press would be overwritten; other keys are left alone.
        in.SetKey(Key::P, pressP);
        pressP = false;
        in.BeginFrame();
        pause.Update(w, awayNow);
        // Cleared after one use: leaving the window is reported for a single frame.
        awayNow = false;
    }
    void PressP() {
        pressP = true;
        Frames(1);
        Frames(1);  // the release
    }
    // Names such as "Menu" or "Quit" need not be unique in the scene, so an object is told by the
    // name of its topmost parent.
    static bool OnPauseScreen(const SceneObject& o) {
        const SceneObject* root = &o;
        while (root->Parent())
            root = root->Parent();
        return root->Name() == "Pause";
    }
    Vec3 CarPosition() { return world.FindWithTag("Player")->GetTransform().Position(); }

    PauseMenu pause;
    bool pressP = false;
    bool awayNow = false;
};

TEST_F(PauseRunTest, PausingFreezesScoreBodiesAndRoutinesAndResumesExactly) {
    // Two seconds of play first, so that there is a run in progress to freeze.
    Frames(120);
    PressP();
    ASSERT_TRUE(pause.IsOpen());
    ASSERT_TRUE(world.Frozen());
    const float score = Planet::Score;
    const Vec3 car = CarPosition();
    const double time = world.GetTime().time;
    const size_t routines = world.RoutineCount();
    Frames(3600);  // a minute of frames
    // The floats are compared exactly on purpose: even a tiny drift over the 3600 frames would
    // mean that something still ran.
    EXPECT_EQ(Planet::Score, score);
    EXPECT_EQ(CarPosition(), car);
    EXPECT_EQ(world.GetTime().time, time);
    EXPECT_EQ(world.RoutineCount(), routines);
    EXPECT_NE(world.Find("Pause"), nullptr) << "the pause screen is drawn while frozen";

    // P again resumes: 3, 2, 1 over the still frozen run, then it goes on where it stopped.
    PressP();
    EXPECT_FALSE(pause.IsOpen());
    EXPECT_TRUE(pause.Resuming());
    EXPECT_EQ(world.Find("Pause"), nullptr);
    std::string counted;
    for (int i = 0; i < 3 * 60 && world.Frozen(); ++i) {
        const std::string shown = world.Find("ResumeCount")->GetComponentInChildren<Text>()->text;
        // Adds the label only when it differs from the end of `counted`, so 60 frames of
        // "<b>3</b>" add it once. The labels seen here are all eight characters long, which keeps
        // the substr start within the string.
        if (counted.empty() || counted.substr(counted.size() - shown.size()) != shown)
            counted += shown;
        Frames(1);
    }
    EXPECT_EQ(counted, "<b>3</b><b>2</b><b>1</b>");
    EXPECT_FALSE(world.Frozen()) << "three seconds after Resume";
    EXPECT_EQ(Planet::Score, score);
    EXPECT_EQ(world.Find("ResumeCount"), nullptr);
    Frames(60);
    // One second of play must add more than 50 points, so the run is truly moving again and not
    // merely unfrozen.
    EXPECT_GT(Planet::Score, score + 50.0f);
    EXPECT_NE(CarPosition(), car);
    EXPECT_EQ(world.Find("Pause"), nullptr);
}

TEST_F(PauseRunTest, PausingOrLeavingDuringTheCountOpensThePauseScreenAgain) {
    // The first pass interrupts the count with P, the second by leaving the window; both must end
    // on the open pause screen.
    for (const bool leave : {false, true}) {
        PressP();
        PressP();
        // The first P opened the screen and the second started the count; 60 frames are one second
        // into its three.
        Frames(60);
        ASSERT_TRUE(pause.Resuming());
        if (leave) {
            awayNow = true;
            Frames(1);
        } else {
            PressP();
        }
        EXPECT_TRUE(pause.IsOpen()) << leave;
        EXPECT_FALSE(pause.Resuming()) << leave;
        EXPECT_TRUE(world.Frozen()) << leave;
        // Closes the screen so that the next pass's first P opens it and does not resume.
        pause.Close(world);
        Frames(1);
    }
}

TEST_F(PauseRunTest, APendingRestartWaitsWhilePausedSoNoBarIsSpentUnattended) {
    const int bars = world.Store().GetInt("Bar");
    test::Press(world, Key::Shift);  // a played run restarts
    GameManager::instance->EndGame();
    awayNow = true;  // the player left the window right after the crash
    Frames(1);
    ASSERT_TRUE(pause.IsOpen());
    // A minute of frames, far longer than the 5.5 s within which the restart runs once the screen
    // is closed.
    Frames(3600);
    EXPECT_EQ(world.Store().GetInt("Bar"), bars) << "a minute away spends nothing";

    pause.Close(world);
    Seconds(5.5);
    EXPECT_EQ(world.Store().GetInt("Bar"), bars - 1) << "the restart runs once the player is back";
}

TEST_F(PauseRunTest, QuitAndMenuAskFirstAndLeaveTheRunForNothing) {
    Frames(2);
    ASSERT_NE(world.Find("PauseControl"), nullptr) << "the pause control on the game canvas";
    pause.Open(world);
    Frames(1);
    // Calls the button's handler directly, without focus or pointer. It returns right after the
    // call because the handler may change the object list being walked, and gives false when no
    // active button of that name is on the pause screen.
    auto click = [&](const char* name) {
        for (const auto& o : world.Objects())
            if (o->Name() == name && o->ActiveInHierarchy() && OnPauseScreen(*o))
                if (Button* b = o->GetComponent<Button>()) {
                    b->onClick();
                    return true;
                }
        return false;
    };
    ASSERT_TRUE(click("Quit"));
    Frames(1);
    EXPECT_FALSE(pause.QuitChosen()) << "Quit only asks";
    ASSERT_TRUE(click("No"));
    Frames(1);
    ASSERT_TRUE(click("Quit"));
    Frames(1);
    ASSERT_TRUE(click("Yes"));
    EXPECT_TRUE(pause.QuitChosen());

    // Confirming Quit also marks the run as abandoned.
    EXPECT_TRUE(GameManager::instance->Abandoned());

    // QuitChosen is only a flag that nothing in this fixture acts on, so the question is still
    // open; No goes back to the screen and the Menu button can be tried in the same run.
    ASSERT_TRUE(click("No"));
    Frames(1);
    ASSERT_TRUE(click("Menu"));
    // Two frames give a scene change time to happen, so finding "Main" still active means that
    // Menu has only asked.
    Frames(2);
    EXPECT_TRUE(world.Frozen()) << "Menu only asks";
    EXPECT_EQ(world.ActiveSceneName(), "Main");
    ASSERT_TRUE(click("Yes"));
    Frames(2);
    EXPECT_FALSE(world.Frozen());
    EXPECT_EQ(world.ActiveSceneName(), "Menu 1");
}

}  // namespace
}  // namespace orbit
