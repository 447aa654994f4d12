/*
 * Checks how rebound keys act on steering, how they are stored and read back, and what happens
 * when two actions want one key or a key may not be bound. Bind and Reset change both the live
 * Input and the store, while Load goes from the store to the Input. NextRun builds on that: it
 * swaps in a fresh Input, so a changed binding seen afterwards can only have come from the store.
 */
#include <gtest/gtest.h>

#include "platform/input/Input.h"
#include "platform/store/KeyValueStore.h"
#include "services/KeyBindings.h"
#include "tests/support/TestWorld.h"

namespace orbit {
namespace {

class KeyBindingsTest : public test::WorldTest {
protected:
    /// The steering axis with `key` held for a frame.
    float SteerWith(Key key) {
        input().SetKey(key, true);
        Frames(1);
        const float axis = input().HorizontalAxis();
        // Released for a frame before returning, so that the next key starts with the axis at
        // rest.
        input().SetKey(key, false);
        Frames(1);
        return axis;
    }
    std::string Keys(Action a) { return bindings::Describe(input().Binding(a)); }
    // Looked up at each call, because NextRun replaces the Input and a kept reference would
    // dangle.
    Input& input() { return world.System<Input>(); }
    /// The input of the next run: a fresh one, set from the store.
    void NextRun() {
        world.SetSystem(std::make_unique<Input>(world));
        bindings::Load(world);
    }
};

TEST_F(KeyBindingsTest, ABoundKeySteersInPlaceOfTheDefaultsAndHoldsInTheNextRun) {
    EXPECT_EQ(SteerWith(Key::A), -1.0f);
    EXPECT_EQ(SteerWith(Key::Left), -1.0f);
    ASSERT_TRUE(bindings::Bind(world, Action::SteerLeft, Key::J));
    EXPECT_EQ(SteerWith(Key::J), -1.0f);
    EXPECT_EQ(SteerWith(Key::A), 0.0f);
    EXPECT_EQ(SteerWith(Key::Left), 0.0f);
    EXPECT_EQ(SteerWith(Key::D), 1.0f) << "the other actions keep their keys";
    EXPECT_EQ(world.Store().GetInt("KeySteerLeft"), static_cast<int>(Key::J));
    EXPECT_EQ(world.Store().GetInt("KeyFire"), -1) << "the defaults are stored as such";

    NextRun();
    EXPECT_EQ(SteerWith(Key::J), -1.0f);
    EXPECT_EQ(Keys(Action::SteerLeft), "J");
    EXPECT_EQ(Keys(Action::SteerRight), "Right / D");
}

TEST_F(KeyBindingsTest, AKeyTakenFromAnotherActionLeavesItItsOtherKeyOrTheFormerOne) {
    // Steering left starts with Left and A. Fire takes A, which leaves Left; then fire takes Left
    // as well, and steering left gets the A that fire gives up.
    ASSERT_TRUE(bindings::Bind(world, Action::Fire, Key::A));
    EXPECT_EQ(Keys(Action::SteerLeft), "Left");
    EXPECT_EQ(Keys(Action::Fire), "A");
    ASSERT_TRUE(bindings::Bind(world, Action::Fire, Key::Left));
    EXPECT_EQ(Keys(Action::SteerLeft), "A") << "left with no key, it takes fire's former one";
    EXPECT_EQ(Keys(Action::Fire), "Left");
    NextRun();
    EXPECT_EQ(Keys(Action::SteerLeft), "A");
    EXPECT_EQ(Keys(Action::Fire), "Left");
}

TEST_F(KeyBindingsTest, EscapeAndTheOverlayKeyAreRefusedAndResetBringsBackTheDefaults) {
    // Tab comes first so that the refused Escape can be seen to leave a changed binding in place,
    // not just a default.
    ASSERT_TRUE(bindings::Bind(world, Action::Pause, Key::Tab));
    EXPECT_FALSE(bindings::Bind(world, Action::Pause, Key::Escape));
    EXPECT_FALSE(bindings::Bind(world, Action::Fire, Key::F3));
    EXPECT_EQ(Keys(Action::Pause), "Tab");
    EXPECT_EQ(Keys(Action::Fire), "Space");

    bindings::Reset(world);
    for (int i = 0; i < static_cast<int>(Action::Count); ++i)
        EXPECT_EQ(input().Binding(static_cast<Action>(i)),
                  Input::DefaultBinding(static_cast<Action>(i)));
    EXPECT_EQ(world.Store().GetInt("KeyPause"), -1);
    NextRun();
    EXPECT_EQ(Keys(Action::Pause), "P");
}

TEST_F(KeyBindingsTest, AStoredValueThatNamesNoBindableKeyCountsAsTheDefault) {
    // Stored values are judged one by one: 999 and Escape each fall back to the default with a
    // warning, while the valid L beside them is still used.
    world.Store().SetInt("KeyFire", 999);
    world.Store().SetInt("KeyPause", static_cast<int>(Key::Escape));
    world.Store().SetInt("KeySteerRight", static_cast<int>(Key::L));
    bindings::Load(world);
    EXPECT_EQ(Keys(Action::Fire), "Space");
    EXPECT_EQ(Keys(Action::Pause), "P");
    EXPECT_EQ(Keys(Action::SteerRight), "L");
    EXPECT_EQ(world.GetLog().Count(LogLevel::Warning, "\"KeyFire\""), 1);
    EXPECT_EQ(world.GetLog().Count(LogLevel::Warning, "\"KeyPause\""), 1);
}

}  // namespace
}  // namespace orbit
