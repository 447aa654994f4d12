/*
 * Plays the game's scenes by key presses and checks where each key ends up: the menu, the run, the
 * pause screen, the settings or the game-over panel. The fixture registers the scenes and installs
 * the frame hooks, then each test loads a scene by name and taps keys, a tap being one frame down
 * and one frame up. Results are read from the world (frozen state, focused control, active scene,
 * objects found by name) and from the static rocket counter. The screens lie over one another, so
 * a test has to open and close them in order.
 */
#include <gtest/gtest.h>

#include "content/Content.h"
#include "core/GameManager.h"
#include "core/PlayerController.h"
#include "platform/audio/AudioSystem.h"
#include "platform/services/RecordingGameServices.h"
#include "platform/services/RecordingHaptics.h"
#include "platform/ui/Text.h"
#include "services/KeyBindings.h"
#include "services/SettingController.h"
#include "session/GameHooks.h"
#include "tests/support/GameWorld.h"
#include "tests/support/Keys.h"
#include "tests/support/TestWorld.h"

namespace orbit {
namespace {

/// The game's keys as a window run reads them: the frame hooks with their pause screen.
class GameKeysTest : public test::WorldTest {
protected:
    GameKeysTest() {
        test::SetUpGame(world);
        world.SetHooks(&hooks);
    }
    // The world holds a plain pointer to `hooks`, and this class's members die before the base
    // that owns the world, so the pointer is cleared first.
    ~GameKeysTest() override { world.SetHooks(nullptr); }
    void Press(Key k) { test::Press(world, k); }
    /// Tabs until the focus is on `name`.
    void FocusOn(const std::string& name) {
        // The 20 tabs are a bound: a name that cannot be reached ends in the failure below instead
        // of an endless loop.
        for (int i = 0; i < 20 && test::Focused(world) != name; ++i)
            Press(Key::Tab);
        // A fatal failure leaves only this helper; the calling test goes on from its next line.
        ASSERT_EQ(test::Focused(world), name);
    }

    GameHooks hooks{nullptr, nullptr, nullptr, nullptr};
};

TEST_F(GameKeysTest, EscapeInTheMenuAsksAndItsQuitQuitsThroughTheMenu) {
    world.LoadSceneNow("Menu 1");
    Frames(2);
    Press(Key::Escape);
    EXPECT_FALSE(world.QuitRequested()) << "asked first";
    // The question is answered by keys too: Left, then Enter, leads to the quit.
    Press(Key::Left);
    Press(Key::Enter);
    EXPECT_TRUE(world.QuitRequested());
    EXPECT_TRUE(world.GetLog().Has(LogLevel::Info, "QUITTING"));
    // A quit can be reported in two places, the world and the hooks; this tells which of them took
    // the Escape.
    EXPECT_FALSE(hooks.Quit()) << "the menu quits, not the hooks behind its back";
}

TEST_F(GameKeysTest, ASchemeChosenOnThePauseScreenSteersTheRunAtOnce) {
    world.LoadSceneNow("Main");
    Frames(2);
    EXPECT_NE(world.Find("Fixed Joystick"), nullptr);
    Press(Key::Escape);
    FocusOn("Settings");
    Press(Key::Enter);
    FocusOn("ControlsTab");
    Press(Key::Enter);
    FocusOn("SteeringSelector");
    // Right changes the selector's value. Nothing but the two frames of this tap runs before the
    // checks, so the controls must be swapped while the run is still frozen.
    Press(Key::Right);
    EXPECT_EQ(world.Find("Fixed Joystick"), nullptr);
    EXPECT_NE(world.Find("Arrows"), nullptr) << "the arrows steer, under the pause screen";
}

TEST_F(GameKeysTest, InARunSpaceFiresAndEscapePausesButTheGameOverPanelTakesThemBoth) {
    world.LoadSceneNow("Main");
    Frames(2);
    // The counter is static and may hold rockets from earlier tests, so the checks compare with
    // the value read here and not with zero.
    const int fired = PlayerController::rocketsFired;
    Press(Key::Space);
    EXPECT_EQ(PlayerController::rocketsFired, fired + 1);
    Press(Key::Escape);
    EXPECT_TRUE(world.Frozen()) << "paused";
    EXPECT_EQ(test::Focused(world), "Resume") << "keys reach the pause screen too";
    Press(Key::Escape);
    // 3 * 60 frames are three seconds at 60 frames a second, the length of the count after a
    // resume.
    Frames(3 * 60);  // the count before the run goes on
    EXPECT_FALSE(world.Frozen());

    // Fire pressed as the panel comes in, and again later: the panel stays, no rocket leaves.
    GameManager::instance->EndGame();
    SceneObject* panel = GameManager::instance->gameOverUI.Get();
    // Steps a frame at a time, so that the first Space below falls right after the panel becomes
    // active.
    while (!panel->ActiveSelf())
        Frames(1);
    // The waits add up: the presses come about 0, 0.5 and 1.5 s after the panel appears. The
    // rocket count stays at `fired + 1`, the one shot from before the pause.
    for (const double wait : {0.0, 0.5, 1.0}) {
        Seconds(wait);
        Press(Key::Space);
        EXPECT_TRUE(panel->ActiveSelf()) << "Space pressed Restart " << wait << " s in";
        EXPECT_EQ(PlayerController::rocketsFired, fired + 1) << wait;
    }
    // The Ref turns false once its object is gone, which shows that the restart replaced the
    // manager. `GameManager::instance` then has to be read anew, as the next EndGame call does.
    Ref<GameManager> run = GameManager::instance;
    Press(Key::Enter);
    Frames(1);
    EXPECT_FALSE(run) << "Enter confirms Restart";
    GameManager::instance->EndGame();
    Seconds(1.5);
    Press(Key::Escape);
    EXPECT_FALSE(world.Frozen()) << "no pause over the game-over panel";
    // The scene change needs a further frame after the tap; the frozen check comes before it,
    // while the panel's scene may still be there.
    Frames(1);
    EXPECT_EQ(world.ActiveSceneName(), "Menu 1") << "Escape on the panel goes back to the menu";
}

TEST_F(GameKeysTest, ThePauseScreensControlsAnswerTheKeys) {
    world.LoadSceneNow("Main");
    Frames(2);
    Press(Key::P);
    ASSERT_TRUE(world.Frozen());
    // The focus starts on Resume, so one Down reaches Settings and the second reaches Menu.
    Press(Key::Down);
    EXPECT_EQ(test::Focused(world), "Settings");
    Press(Key::Down);
    EXPECT_EQ(test::Focused(world), "Menu");
    Press(Key::Enter);
    Frames(1);
    EXPECT_TRUE(world.Frozen()) << "Menu asks first";
    EXPECT_EQ(test::Focused(world), "Yes");
    // The question opens with the focus on Yes, so a second Enter confirms it without a move.
    Press(Key::Enter);
    Frames(1);
    EXPECT_FALSE(world.Frozen());
    EXPECT_EQ(world.ActiveSceneName(), "Menu 1");
}

TEST_F(GameKeysTest, KeysChosenForFireAndPauseTakeOverFromSpaceAndP) {
    // A binding replaces the default key and does not add to it, hence the checks below that Space
    // and P do nothing.
    bindings::Bind(world, Action::Fire, Key::J);
    bindings::Bind(world, Action::Pause, Key::K);
    world.LoadSceneNow("Main");
    Frames(2);
    const int fired = PlayerController::rocketsFired;
    Press(Key::Space);
    EXPECT_EQ(PlayerController::rocketsFired, fired);
    Press(Key::J);
    EXPECT_EQ(PlayerController::rocketsFired, fired + 1);
    Press(Key::P);
    EXPECT_FALSE(world.Frozen());
    Press(Key::K);
    EXPECT_TRUE(world.Frozen());
    Press(Key::K);
    Frames(3 * 60);
    EXPECT_FALSE(world.Frozen());
    Press(Key::Escape);
    EXPECT_TRUE(world.Frozen()) << "Escape always pauses";
}

TEST_F(GameKeysTest, ThePauseScreensSettingsOpenOverTheFrozenRunWhereAKeyIsChosen) {
    world.LoadSceneNow("Main");
    Frames(2);
    Press(Key::P);
    FocusOn("Settings");
    Press(Key::Enter);
    ASSERT_TRUE(SettingController::instance);
    EXPECT_TRUE(SettingController::instance->isOpened);
    EXPECT_TRUE(world.Frozen());
    FocusOn("KeysTab");
    Press(Key::Enter);
    FocusOn("Fire Key");
    Press(Key::Enter);
    ASSERT_NE(world.Find("KeyCapture"), nullptr) << "waiting for a key";
    // Three layers are open over the run here: the capture, the settings and the pause screen.
    // Each Escape in this test closes just the top one.
    Press(Key::Escape);
    EXPECT_EQ(world.Find("KeyCapture"), nullptr) << "Escape cancels the capture";
    EXPECT_TRUE(SettingController::instance->isOpened) << "and no more";
    EXPECT_EQ(world.System<Input>().Binding(Action::Fire), Input::DefaultBinding(Action::Fire));

    // The focus is still on the Fire Key control after the cancel, so Enter opens the capture
    // again.
    Press(Key::Enter);
    EXPECT_NE(world.Find("KeyCapture"), nullptr) << "the key that opened it is not taken";
    Press(Key::J);
    EXPECT_EQ(world.Find("KeyCapture"), nullptr);
    // The choice must show in two places: as the control's label, and in the store under "KeyFire"
    // as the key's integer value.
    EXPECT_EQ(world.Find("Fire Key")->GetComponentInChildren<Text>()->text, "J");
    EXPECT_EQ(world.Store().GetInt("KeyFire"), static_cast<int>(Key::J));

    Press(Key::Escape);
    EXPECT_FALSE(SettingController::instance->isOpened);
    EXPECT_TRUE(world.Frozen()) << "the settings closed over the pause screen";
    EXPECT_EQ(test::Focused(world), "Settings");
    Press(Key::Escape);
    Frames(3 * 60);
    EXPECT_FALSE(world.Frozen());
    const int fired = PlayerController::rocketsFired;
    // The new key fires in the run that was paused while it was chosen, with no reload between.
    Press(Key::J);
    EXPECT_EQ(PlayerController::rocketsFired, fired + 1);
}

}  // namespace
}  // namespace orbit
