/*
 * Checks when the control hint shows, how it is worded and when it stops appearing. The tests
 * drive the main scene with injected keys, touches and stick moves, then read the hint's text or
 * look whether its object still exists. A run counts as followed once the player has both steered
 * and fired; the count lives in the store, so it outlasts scene loads, and at two the hint is no
 * longer made. The wording depends on the device used last and on the chosen control scheme.
 */
#include "core/GameManager.h"
#include "platform/input/Input.h"
#include "platform/store/KeyValueStore.h"
#include "platform/ui/Button.h"
#include "platform/ui/Text.h"
#include "platform/ui/Toggle.h"
#include "services/ControlHint.h"
#include "tests/support/GameWorld.h"
#include "tests/support/Keys.h"
#include "tests/support/TestWorld.h"

namespace orbit {
namespace {

/// The game's own run, with the hint under the score.
class ControlHintTest : public test::WorldTest {
protected:
    ControlHintTest() { test::SetUpGame(world); }
    void Run() {
        world.LoadSceneNow("Main");
        // The spawner is switched off so that falling meteors do not end a run while a test waits
        // on the hint.
        world.Find("MeteorSpawner")->SetActive(false);
        Frames(2);
    }
    SceneObject* Hint() { return world.Find("ControlHint"); }
    // Needs the hint to exist: Hint() gives null once it has faded, so read the text before that.
    std::string HintText() { return Hint()->Child("Text")->GetComponent<Text>()->text; }
    /// Steers right for a moment and fires once.
    void SteerAndFire() {
        world.System<Input>().SetKey(Key::Right, true);
        Frames(20);
        world.System<Input>().SetKey(Key::Right, false);
        Fire();
    }
    /// The fire button, as a tap on it (keys fire through the app's frame hooks).
    void Fire() {
        world.Find("Fire")->GetComponent<Button>()->onClick();
        Frames(1);
    }
    int Followed() { return world.Store().GetInt("HintsFollowed", 0); }

    // Bound before the constructor's body runs, so the world must already own its Input by then,
    // and SetUpGame must not replace it or this reference would dangle.
    Input& input = world.System<Input>();
};

TEST_F(ControlHintTest, FadesOnceSteeredAndFiredAndShowsUntilFollowedInTwoRuns) {
    Run();
    ASSERT_NE(Hint(), nullptr);
    EXPECT_EQ(HintText(), "Steer with Left and Right (or A and D)\nFire with Space");
    input.SetKey(Key::Right, true);
    Frames(20);
    input.SetKey(Key::Right, false);
    Seconds(1.0);
    EXPECT_NE(Hint(), nullptr) << "steered but not fired yet";
    Fire();
    EXPECT_EQ(Followed(), 1);
    Seconds(1.0);
    EXPECT_EQ(Hint(), nullptr) << "faded";
    EXPECT_EQ(Followed(), 1) << "one run counts once";

    Run();  // a run in which the player does neither counts nothing
    Seconds(2.0);
    EXPECT_NE(Hint(), nullptr);
    EXPECT_EQ(Followed(), 1);
    SteerAndFire();
    EXPECT_EQ(Followed(), 2);

    Run();
    EXPECT_EQ(Hint(), nullptr) << "learnt";
}

TEST_F(ControlHintTest, WordedForTheDeviceInUseAndTheChosenScheme) {
    struct Case {
        int scheme;
        const char* touch;
    };
    for (const Case c : {Case{0, "Drag the stick at the lower left to steer"},
                         Case{1, "Hold the arrows at the lower left to steer"},
                         Case{2, "Turn the wheel at the lower left to steer"},
                         Case{3, "Tilt the phone to steer"}}) {
        world.Store().SetInt("ControlsHSelectorValue", c.scheme);
        Run();
        // The press and the release get a frame apiece, so the game sees them as two separate
        // events.
        input.InjectTouch(1, Vec2(640, 500), TouchPhase::Began);
        Frames(1);
        input.InjectTouch(1, Vec2(640, 500), TouchPhase::Ended);
        Frames(1);
        EXPECT_EQ(HintText(), std::string(c.touch) + "\nTap the red button to fire");
        // A push of 0.8 along y is enough to make the stick the device in use. It is centred again
        // before the key press that follows.
        input.SetLeftStick(Vec2(0, 0.8f));
        Frames(1);
        input.SetLeftStick(Vec2(0));
        EXPECT_EQ(HintText(), "Steer with the left stick\nFire with A");
        input.SetKey(Key::A, true);
        Frames(1);
        input.SetKey(Key::A, false);
        // Searching backwards from index 0 can match at the very start alone, which makes this a
        // prefix test. Scheme 3 has its own keys, Q and E; the other three share Left and Right.
        EXPECT_EQ(
            HintText().rfind(c.scheme == 3 ? "Lean with Q and E" : "Steer with Left and Right", 0),
            0u);
    }
}

TEST_F(ControlHintTest, StartsWordedForTheDeviceThatStartedTheRun) {
    // The tap happens in the menu, before the scene with the hint is loaded, so the device used
    // last has to be remembered across the load.
    const auto tapInTheMenu = [this] {
        world.LoadSceneNow("Menu 1");
        Frames(2);
        input.InjectTouch(1, Vec2(200, 360), TouchPhase::Began);  // on no control
        Frames(1);
        input.InjectTouch(1, Vec2(200, 360), TouchPhase::Ended);
        Frames(1);
    };
    const std::string touch =
        "Drag the stick at the lower left to steer\nTap the red button to fire";
    tapInTheMenu();
    Run();
    EXPECT_EQ(HintText(), touch) << "the first run, started by a finger";
    input.SetKey(Key::Left, true);
    Frames(1);
    input.SetKey(Key::Left, false);
    Run();
    EXPECT_EQ(HintText().rfind("Steer with Left and Right", 0), 0u) << "keys were used last";
    tapInTheMenu();
    Run();
    EXPECT_EQ(HintText(), touch) << "a finger in the menu between runs";
}

TEST_F(ControlHintTest, ATouchScreenSpeaksOfTouchesFromTheFirstFrameUntilAKeyIsUsed) {
    // No finger touches anything in this test: the presence of the screen is enough for the touch
    // wording until the first key press overrides it.
    input.SetTouchScreenPresent(true);
    Run();
    EXPECT_EQ(HintText(), "Drag the stick at the lower left to steer\nTap the red button to fire");
    input.SetKey(Key::Left, true);
    Frames(1);
    EXPECT_EQ(HintText().rfind("Steer with Left and Right", 0), 0u);
}

TEST_F(ControlHintTest, ShowHintsInTheSettingsBringsItBack) {
    world.Store().SetInt("HintsFollowed", 2);
    world.LoadSceneNow("Menu 1");
    Frames(2);
    std::vector<Toggle*> toggles;
    world.Find("Canvas")->Child("Settings")->GetComponentsInChildren(toggles, true);
    Toggle* hints = nullptr;
    for (Toggle* t : toggles)
        if (t->Object().Name() == "HintsSwitch")
            hints = t;
    ASSERT_NE(hints, nullptr);
    // With two followed runs stored the switch starts off. Flipping it sets the count back to 0,
    // which is what lets the next run show the hint.
    EXPECT_FALSE(hints->isOn);
    hints->Flip();
    EXPECT_EQ(Followed(), 0);
    Run();
    EXPECT_NE(Hint(), nullptr);
}

}  // namespace
}  // namespace orbit
