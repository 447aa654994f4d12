/*
 * Drives the game's key handling without a window: the scenes run with silent audio and recording
 * services, and hooks built from null pointers sit on the world. Each test loads a scene, gives it
 * two frames to settle, presses keys and then reads the outcome from the world, its focus or the
 * active scene.
 */
#include <gtest/gtest.h>

#include "app/GameHooks.h"
#include "content/Content.h"
#include "core/GameManager.h"
#include "core/PlayerController.h"
#include "platform/audio/AudioSystem.h"
#include "platform/services/RecordingGameServices.h"
#include "platform/services/RecordingHaptics.h"
#include "tests/support/Keys.h"
#include "tests/support/TestWorld.h"

namespace orbit {
namespace {

/// The game's keys as a window run reads them: the frame hooks with their pause screen.
class GameKeysTest : public test::WorldTest {
protected:
    GameKeysTest() {
        world.SetSystem(std::make_unique<AudioSystem>(world, AudioBackend::Silent));
        RecordingHaptics::Install(world);
        RecordingGameServices::Install(world);
        RegisterScenes(world);
        world.SetHooks(&hooks);
    }
    // `world` comes from the base fixture, which is destroyed after `hooks`, so the pointer is
    // taken back before the member goes.
    ~GameKeysTest() override { world.SetHooks(nullptr); }
    void Press(Key k) { test::Press(world, k); }

    GameHooks hooks{nullptr, nullptr, nullptr, nullptr};
};

TEST_F(GameKeysTest, EscapeInTheMenuQuitsThroughTheMenu) {
    world.LoadSceneNow("Menu 1");
    Frames(2);
    Press(Key::Escape);
    EXPECT_TRUE(world.QuitRequested());
    EXPECT_TRUE(world.GetLog().Has(LogLevel::Info, "QUITTING"));
    EXPECT_FALSE(hooks.Quit()) << "the menu quits, not the hooks behind its back";
}

TEST_F(GameKeysTest, InARunSpaceFiresAndEscapePausesButTheGameOverPanelTakesThemBoth) {
    world.LoadSceneNow("Main");
    Frames(2);
    // The counter is static and may carry shots from earlier tests, so the checks compare with its
    // value here and not with zero.
    const int fired = PlayerController::rocketsFired;
    Press(Key::Space);
    EXPECT_EQ(PlayerController::rocketsFired, fired + 1);
    Press(Key::Escape);
    EXPECT_TRUE(world.Frozen()) << "paused";
    EXPECT_EQ(test::Focused(world), "Resume") << "keys reach the pause screen too";
    Press(Key::Escape);
    EXPECT_FALSE(world.Frozen());

    GameManager::instance->EndGame();
    Frames(1);
    Press(Key::Space);
    EXPECT_EQ(PlayerController::rocketsFired, fired + 1) << "Space pressed Restart instead";
    Frames(1);
    EXPECT_EQ(world.ActiveSceneName(), "Main");
    // Space has restarted the run, so it must be ended again before Escape can be tried on the
    // panel.
    GameManager::instance->EndGame();
    Frames(1);
    Press(Key::Escape);
    EXPECT_FALSE(world.Frozen()) << "no pause over the game-over panel";
    Frames(1);
    EXPECT_EQ(world.ActiveSceneName(), "Menu 1") << "Escape on the panel goes back to the menu";
}

TEST_F(GameKeysTest, ThePauseScreensControlsAnswerTheKeys) {
    world.LoadSceneNow("Main");
    Frames(2);
    Press(Key::P);
    ASSERT_TRUE(world.Frozen());
    // The pause screen opens with the focus on "Resume", so one step down reaches "Menu".
    Press(Key::Down);
    EXPECT_EQ(test::Focused(world), "Menu");
    Press(Key::Enter);
    Frames(1);
    // Leaving through the pause screen has to lift the freeze as well, or the menu would open
    // frozen.
    EXPECT_FALSE(world.Frozen());
    EXPECT_EQ(world.ActiveSceneName(), "Menu 1");
}

}  // namespace
}  // namespace orbit
