/*
 * Feeds keys, touches, stick, triggers, buttons and tilt into the world's Input and checks what
 * can be read back after frames have run. The usual path is feed, then Frames(n), then read: a fed
 * value waits until the next frame begins, and that frame turns it into down and up edges, held
 * state and touch phases. So the position of the Frames calls between feeds matters as much as the
 * values fed. One test feeds from inside the frame through a hook instead, where the hook itself
 * has to begin the input frame.
 */
#include <gtest/gtest.h>

#include "platform/input/Input.h"
#include "platform/store/KeyValueStore.h"
#include "tests/support/TestWorld.h"

namespace orbit {
namespace {

class InputTest : public test::WorldTest {
protected:
    // Bound once while the fixture is built; `world` comes from the base class, which is complete
    // before this initialiser runs.
    Input& input = world.System<Input>();
};

TEST_F(InputTest, KeyEdgesLastOneFrameAndHeldStays) {
    input.SetKey(Key::Space, true);
    EXPECT_FALSE(input.KeyHeld(Key::Space)) << "fed state waits for the next frame";
    Frames(1);
    EXPECT_TRUE(input.KeyDown(Key::Space));
    EXPECT_TRUE(input.KeyHeld(Key::Space));
    Frames(1);
    EXPECT_FALSE(input.KeyDown(Key::Space));
    EXPECT_TRUE(input.KeyHeld(Key::Space));
    input.SetKey(Key::Space, false);
    Frames(1);
    EXPECT_TRUE(input.KeyUp(Key::Space));
    EXPECT_FALSE(input.KeyHeld(Key::Space));
    Frames(1);
    EXPECT_FALSE(input.KeyUp(Key::Space));
}

// With no frame between press and release the key ends where it started, so comparing held state
// from frame to frame would miss the tap. Both edges have to be remembered as they are fed.
TEST_F(InputTest, KeyTappedWithinOneFrameStillShowsItsDownEdge) {
    input.SetKey(Key::F, true);
    input.SetKey(Key::F, false);
    Frames(1);
    EXPECT_TRUE(input.KeyDown(Key::F));
    EXPECT_TRUE(input.KeyUp(Key::F));
    EXPECT_FALSE(input.KeyHeld(Key::F));
}

TEST_F(InputTest, TouchGoesThroughItsPhasesAndLeaves) {
    input.InjectTouch(3, {10, 20}, TouchPhase::Began);
    Frames(1);
    ASSERT_EQ(input.TouchCount(), 1);
    EXPECT_EQ(input.GetTouch(0).phase, TouchPhase::Began);
    EXPECT_EQ(input.GetTouch(0).position, Vec2(10, 20));

    // Nothing is fed here: a touch that stays down without news becomes Stationary instead of
    // repeating Began.
    Frames(1);
    EXPECT_EQ(input.GetTouch(0).phase, TouchPhase::Stationary);

    input.InjectTouch(3, {15, 20}, TouchPhase::Moved);
    input.InjectTouch(3, {18, 24}, TouchPhase::Moved);
    // The delta runs from the last frame's position: (10, 20) to (18, 24) is (5 + 3, 0 + 4) = (8,
    // 4).
    Frames(1);
    EXPECT_EQ(input.GetTouch(0).phase, TouchPhase::Moved);
    EXPECT_EQ(input.GetTouch(0).deltaPosition, Vec2(8, 4)) << "moves within a frame add up";

    // An ended touch stays listed for one frame so that its Ended phase can be read; the frame
    // after drops it.
    input.InjectTouch(3, {18, 24}, TouchPhase::Ended);
    Frames(1);
    ASSERT_EQ(input.TouchCount(), 1);
    EXPECT_EQ(input.GetTouch(0).phase, TouchPhase::Ended);
    Frames(1);
    EXPECT_EQ(input.TouchCount(), 0);
    EXPECT_EQ(input.FindTouch(3), nullptr);
}

TEST_F(InputTest, MovesOfUnknownTouchesAreIgnored) {
    input.InjectTouch(7, {1, 1}, TouchPhase::Moved);
    input.InjectTouch(8, {1, 1}, TouchPhase::Ended);
    Frames(1);
    EXPECT_EQ(input.TouchCount(), 0);
    EXPECT_FALSE(input.PointerDown());
}

TEST_F(InputTest, PrimaryPointerIsTheFirstTouchUntilItEnds) {
    input.InjectTouch(1, {100, 100}, TouchPhase::Began);
    Frames(1);
    EXPECT_TRUE(input.PointerDown());
    EXPECT_TRUE(input.PointerHeld());
    EXPECT_EQ(input.PointerPosition(), Vec2(100, 100));

    input.InjectTouch(2, {500, 500}, TouchPhase::Began);
    input.InjectTouch(1, {110, 100}, TouchPhase::Moved);
    Frames(1);
    EXPECT_FALSE(input.PointerDown());
    EXPECT_EQ(input.PointerPosition(), Vec2(110, 100))
        << "a second finger does not take the pointer";

    // The release carries its own position, so the pointer still moves to (120, 100) in the frame
    // of its up edge.
    input.InjectTouch(1, {120, 100}, TouchPhase::Ended);
    Frames(1);
    EXPECT_TRUE(input.PointerUp());
    EXPECT_FALSE(input.PointerHeld());
    EXPECT_EQ(input.PointerPosition(), Vec2(120, 100));

    input.InjectTouch(2, {510, 500}, TouchPhase::Moved);
    Frames(1);
    EXPECT_FALSE(input.PointerHeld()) << "the second finger began while the first was down";

    input.InjectTouch(2, {510, 500}, TouchPhase::Ended);
    // The pointer is free again, so a newly begun touch takes it, even in the frame in which
    // finger 2 ends.
    input.InjectTouch(0, {5, 6}, TouchPhase::Began);
    Frames(1);
    EXPECT_TRUE(input.PointerDown());
    EXPECT_EQ(input.PointerPosition(), Vec2(5, 6));
}

// The device layer feeds during the frame's poll and then begins the frame explicitly.
class PollingHooks : public FrameHooks {
public:
    void PollInput(World& w) override {
        Input& in = w.System<Input>();
        if (w.GetTime().frameCount == 2)
            in.SetKey(Key::Enter, true);
        // Has to follow SetKey, or the key would count one frame later.
        in.BeginFrame();
    }
};

TEST_F(InputTest, FedDuringThePollCountsInThatFrameOnly) {
    PollingHooks hooks;
    world.SetHooks(&hooks);
    Frames(2);
    EXPECT_TRUE(input.KeyDown(Key::Enter));
    Frames(1);
    EXPECT_FALSE(input.KeyDown(Key::Enter));
    EXPECT_TRUE(input.KeyHeld(Key::Enter));
    // The hooks object is a local and the world outlives it, so the pointer must be taken back
    // first.
    world.SetHooks(nullptr);
}

TEST_F(InputTest, CombinedAxesFromKeysAndStick) {
    struct Case {
        std::vector<Key> keys;
        Vec2 stick;
        float horizontal;
        float vertical;
    };
    // Opposite keys cancel, a small stick deflection such as 0.15 reads as zero, 0.6 passes
    // through unscaled, and a key wins over the stick: Left with 0.6 gives -1, not -0.4.
    const Case cases[] = {
        {{}, {0, 0}, 0, 0},
        {{Key::Right}, {0, 0}, 1, 0},
        {{Key::A}, {0, 0}, -1, 0},
        {{Key::Left, Key::D}, {0, 0}, 0, 0},
        {{Key::Up}, {0, 0}, 0, 1},
        {{Key::S}, {0, 0}, 0, -1},
        {{}, {0.15f, -0.1f}, 0, 0},
        {{}, {0.6f, -0.7f}, 0.6f, -0.7f},
        {{Key::Left}, {0.6f, 0}, -1, 0},
    };
    for (const Case& c : cases) {
        // Held keys carry over from the previous case, so they are released before this case's
        // keys are pressed.
        for (Key k : {Key::Left, Key::Right, Key::A, Key::D, Key::Up, Key::Down, Key::W, Key::S})
            input.SetKey(k, false);
        for (Key k : c.keys)
            input.SetKey(k, true);
        input.SetLeftStick(c.stick);
        Frames(1);
        EXPECT_FLOAT_EQ(input.HorizontalAxis(), c.horizontal) << c.stick.x;
        EXPECT_FLOAT_EQ(input.VerticalAxis(), c.vertical) << c.stick.y;
    }
}

TEST_F(InputTest, AccelerationAndButtons) {
    EXPECT_EQ(input.Acceleration(), Vec3(0, 0, -1));
    input.SetAcceleration({0.25f, 0, -0.9f});
    input.SetButton(GamepadButton::Start, true);
    Frames(1);
    EXPECT_EQ(input.Acceleration(), Vec3(0.25f, 0, -0.9f));
    EXPECT_TRUE(input.ButtonDown(GamepadButton::Start));
    Frames(1);
    EXPECT_FALSE(input.ButtonDown(GamepadButton::Start));
    EXPECT_TRUE(input.ButtonHeld(GamepadButton::Start));
}

TEST_F(InputTest, TriggersTakeEffectNextFrameWithinZeroToOne) {
    EXPECT_EQ(input.Triggers(), Vec2(0.0f));
    // Out-of-range values are clamped, not rejected: 1.5 reads as 1 here and -1 as 0 below.
    input.SetTriggers(Vec2(0.25f, 1.5f));
    EXPECT_EQ(input.Triggers(), Vec2(0.0f));
    Frames(1);
    EXPECT_EQ(input.Triggers(), Vec2(0.25f, 1.0f));
    input.SetTriggers(Vec2(-1.0f, 0.5f));
    Frames(1);
    EXPECT_EQ(input.Triggers(), Vec2(0.0f, 0.5f));
}

}  // namespace
}  // namespace orbit
