/*
 * Drives the on-screen controls with injected touches, keys, stick and mouse, and checks the axis
 * values, clicks and tints that come out. Each fixture class lays out one control at known pixel
 * positions, so the touch points in its tests can be read against that layout. Input takes effect
 * when a frame runs: inject first, run a frame, then read the control. Tests that need several
 * events in one frame, or a frame of a given length, inject and step by hand instead of using
 * Touch.
 */
#include <cmath>
#include <optional>

#include <gtest/gtest.h>

#include "platform/ui/ArrowButtons.h"
#include "platform/ui/Button.h"
#include "platform/ui/FixedJoystick.h"
#include "platform/ui/PopIn.h"
#include "platform/ui/RawImage.h"
#include "platform/ui/SteeringWheel.h"
#include "tests/platform/ui_fixture.h"

namespace orbit {
namespace {

class ControlsTest : public test::UiTest {
protected:
    // Queues the touch and then runs frames, one by default, so the control has handled it on
    // return. The same id must be used from Began to Ended for the events to count as one finger.
    void Touch(int id, Vec2 p, TouchPhase phase, int frames = 1) {
        input.InjectTouch(id, p, phase);
        Frames(frames);
    }
};

// A joystick whose base spans (100, 100) to (300, 300): centre (200, 200), radius 100.
class JoystickTest : public ControlsTest {
protected:
    JoystickTest() {
        RectTransform& base = Element("Fixed Joystick", {0, 0}, {0, 0}, {100, 100}, {200, 200});
        RectTransform& h =
            Element("Handle", {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {80, 80}, &base.Object());
        stick = &base.Object().AddComponent<FixedJoystick>();
        // The control refers to its knob through a handle, while the fixture keeps plain pointers,
        // which are usable only as long as the world keeps these objects.
        stick->handle = h.Object().HandleTo(&h);
        handle = &h;
    }
    FixedJoystick* stick;
    RectTransform* handle;
};

TEST_F(JoystickTest, TouchInsideGivesTheOffsetOverTheRadius) {
    struct Case {
        Vec2 at;
        float horizontal, vertical;
    };
    // Values are the offset from (200, 200) divided by 100. An offset of 5 falls in the dead zone
    // and gives 0, while 50 gives exactly 0.5, so the range is not rescaled beyond the zone. The
    // corner (300, 300) is 141 pixels out and is cut back to length 1, or 0.70711 on each axis.
    const Case cases[] = {
        {{250, 200}, 0.5f, 0.0f},         {{150, 200}, -0.5f, 0.0f},
        {{200, 260}, 0.0f, 0.6f},         {{205, 200}, 0.0f, 0.0f},  // inside the dead zone
        {{500, 200}, 1.0f, 0.0f},  // dragged beyond the base: clamped
        {{300, 300}, 0.70711f, 0.70711f},
    };
    // The finger must go down inside the base first; the moves in the loop then belong to a touch
    // the joystick already holds.
    Touch(1, {210, 210}, TouchPhase::Began);
    for (const Case& c : cases) {
        Touch(1, c.at, TouchPhase::Moved);
        EXPECT_NEAR(stick->Horizontal(), c.horizontal, 1e-4f) << c.at.x << "," << c.at.y;
        EXPECT_NEAR(stick->Vertical(), c.vertical, 1e-4f) << c.at.x << "," << c.at.y;
    }
    // These depend on the last case in the table. The knob follows the clamped value, not the
    // finger: 0.70711 x 100 from the centre, so x is 270.711 although the finger is at 300.
    EXPECT_NEAR(handle->anchoredPosition.x, 70.711f, 1e-2f);
    EXPECT_NEAR(handle->ScreenPosition().x, 270.711f, 1e-2f);

    Touch(1, {300, 300}, TouchPhase::Ended);
    EXPECT_EQ(stick->Horizontal(), 0.0f);
    EXPECT_EQ(handle->anchoredPosition, Vec2(0.0f));
}

TEST_F(JoystickTest, OnlyATouchThatBeganInsideHoldsIt) {
    Touch(2, {600, 200}, TouchPhase::Began);
    Touch(2, {250, 200}, TouchPhase::Moved);
    EXPECT_EQ(stick->Horizontal(), 0.0f);

    Touch(3, {180, 200}, TouchPhase::Began);
    // The second finger starts 20 pixels left of the centre, giving -0.2. Had the first finger
    // taken over when it moved to 290, the value would jump to 0.9.
    EXPECT_NEAR(stick->Horizontal(), -0.2f, 1e-4f);
    Touch(2, {290, 200}, TouchPhase::Moved);
    EXPECT_NEAR(stick->Horizontal(), -0.2f, 1e-4f)
        << "another finger passing over does not take it";
}

// Reads the joystick in each physics step, as the vehicle does.
class StepProbe : public Behaviour {
public:
    FixedJoystick* stick = nullptr;
    float seen = 0.0f;
    // There is no null check, so stick has to be set before the first frame that runs a physics
    // step.
    void OnPhysicsStep() override { seen = stick->Horizontal(); }
};

TEST_F(JoystickTest, APhysicsStepSeesTheTouchOfItsOwnFrame) {
    auto& probe = world.CreateObject("Probe").AddComponent<StepProbe>();
    probe.stick = stick;
    Frames(2);
    input.InjectTouch(1, {280, 200}, TouchPhase::Began);
    // Touch and step share this one frame. The joystick must take in its input before physics
    // runs; otherwise the probe would still read the 0 of the idle frames before. The expected 0.8
    // is (280 - 200) / 100.
    world.Frame(0.02f);
    EXPECT_NEAR(probe.seen, 0.8f, 1e-4f);
}

TEST_F(JoystickTest, KeysAndStickDriveItWhileNoTouchHoldsIt) {
    input.SetKey(Key::Right, true);
    Frames(1);
    EXPECT_EQ(stick->Horizontal(), 1.0f);
    // Keys move the knob as well, by the full radius, so what is drawn agrees with the value.
    EXPECT_NEAR(handle->anchoredPosition.x, 100.0f, 1e-3f);

    // The Right key is still down here, so the result shows the touch replacing the key value
    // rather than adding to it.
    Touch(1, {150, 200}, TouchPhase::Began);
    EXPECT_NEAR(stick->Horizontal(), -0.5f, 1e-4f) << "a touch wins over the keys";
    Touch(1, {150, 200}, TouchPhase::Ended);
    input.SetKey(Key::Right, false);
    input.SetLeftStick({-0.6f, 0.0f});
    Frames(1);
    EXPECT_NEAR(stick->Horizontal(), -0.6f, 1e-4f);

    // The left stick is still pushed to -0.6, so the 0 comes from the control being inactive and
    // not from missing input.
    stick->Object().SetActive(false);
    Frames(1);
    EXPECT_EQ(stick->Horizontal(), 0.0f) << "a hidden control reads nothing";
}

class ArrowsTest : public ControlsTest {
protected:
    // Left covers x 0 to 100 and Right x 200 to 300, with a gap between them for sliding off. Only
    // Left gets an image, so the control also has to work with a button that has none to tint.
    ArrowsTest() {
        RectTransform& root = Element("Arrows", {0, 0}, {0, 0}, {0, 0}, {300, 100});
        RectTransform& l = Element("Left", {0, 0}, {0, 0}, {0, 0}, {100, 100}, &root.Object());
        RectTransform& r = Element("Right", {0, 0}, {0, 0}, {200, 0}, {100, 100}, &root.Object());
        l.Object().AddComponent<RawImage>();
        arrows = &root.Object().AddComponent<ArrowButtons>();
        arrows->left = l.Object().HandleTo(&l);
        arrows->right = r.Object().HandleTo(&r);
        leftImage = l.Object().GetComponent<RawImage>();
    }
    // Reads through the VirtualAxis base, the way code that knows only the interface would.
    float Axis() const { return static_cast<const VirtualAxis*>(arrows)->GetAxis("Horizontal"); }
    ArrowButtons* arrows;
    RawImage* leftImage;
};

TEST_F(ArrowsTest, AxisFromTheButtonsHeld) {
    EXPECT_EQ(Axis(), 0.0f);
    Touch(1, {50, 50}, TouchPhase::Began);
    EXPECT_EQ(Axis(), -1.0f);
    EXPECT_EQ(leftImage->stateTint, arrows->pressedTint);
    EXPECT_EQ(arrows->GetAxis("Vertical"), 0.0f);
    Touch(2, {250, 50}, TouchPhase::Began);
    EXPECT_EQ(Axis(), 0.0f) << "both held cancel out";
    Touch(1, {50, 50}, TouchPhase::Ended);
    EXPECT_EQ(Axis(), 1.0f);
    // The same finger slides from Right into the gap at x 150 and on to Left. Unlike the joystick,
    // the arrows go by where a finger is now, not by where it began.
    Touch(2, {150, 50}, TouchPhase::Moved);
    EXPECT_EQ(Axis(), 0.0f) << "slid off the button";
    Touch(2, {60, 50}, TouchPhase::Moved);
    EXPECT_EQ(Axis(), -1.0f) << "slid onto the other one";
    Touch(2, {60, 50}, TouchPhase::Ended);
    EXPECT_EQ(Axis(), 0.0f);
    EXPECT_EQ(leftImage->stateTint, Vec4(1.0f));
}

TEST_F(ArrowsTest, KeysAndStickDriveItOnlyWhileActive) {
    input.SetKey(Key::A, true);
    Frames(1);
    EXPECT_EQ(Axis(), -1.0f);
    input.SetKey(Key::A, false);
    // The stick acts as a switch here: 0.4 already gives a full 1, while 0.1 is too little and
    // gives 0. The exact threshold is not pinned down.
    input.SetLeftStick({0.4f, 0.0f});
    Frames(1);
    EXPECT_EQ(Axis(), 1.0f);
    input.SetLeftStick({0.1f, 0.0f});
    Frames(1);
    EXPECT_EQ(Axis(), 0.0f);
    input.SetKey(Key::Right, true);
    arrows->Object().SetActive(false);
    Frames(1);
    EXPECT_EQ(Axis(), 0.0f);
}

// A wheel centred on the screen, 200 across.
class WheelTest : public ControlsTest {
protected:
    WheelTest() {
        RectTransform& r = Element("SteeringWheel", {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {200, 200});
        wheel = &r.Object().AddComponent<SteeringWheel>();
    }
    float Axis() const { return wheel->GetAxis("Horizontal"); }
    SteeringWheel* wheel;
};

TEST_F(WheelTest, DraggingClockwiseTurnsRightAndReleaseSpringsBack) {
    Touch(1, {740, 360}, TouchPhase::Began);
    EXPECT_EQ(Axis(), 0.0f);
    // The finger travels along the rim, from the right by the lower right to the bottom. That is
    // 90 degrees clockwise, and the axis is the angle over the 180 degree limit, so 0.5.
    Touch(1, {710.71f, 289.29f}, TouchPhase::Moved);
    Touch(1, {640, 260}, TouchPhase::Moved);
    EXPECT_NEAR(wheel->Angle(), 90.0f, 0.05f);
    EXPECT_NEAR(Axis(), 0.5f, 1e-3f);
    // Positive angles mean clockwise for the wheel but counterclockwise for the transform, so 90
    // appears as -90, which reads back as 270.
    EXPECT_NEAR(wheel->GetTransform().LocalEulerAngles().z, 270.0f, 0.05f)
        << "drawn turned clockwise";

    // Keep turning: another half turn is past the 180 degree limit.
    Touch(1, {569.29f, 289.29f}, TouchPhase::Moved);
    // Going on in steps of at most 90 degrees keeps the direction clear; a jump straight across
    // the wheel could be taken either way round.
    Touch(1, {540, 360}, TouchPhase::Moved);
    Touch(1, {640, 460}, TouchPhase::Moved);
    EXPECT_EQ(Axis(), 1.0f);

    // Injected by hand because Touch would run a frame of its own and add another 6 degrees of
    // return. In 0.25 s the wheel turns back 90 degrees, from 180 to 90. Had the angle been stored
    // as 270 and only the axis limited, it would now be 180.
    input.InjectTouch(1, {640, 460}, TouchPhase::Ended);
    world.Frame(0.25f);
    EXPECT_NEAR(wheel->Angle(), 90.0f, 0.05f) << "springs back at 360 degrees per second";
    Frames(30);
    EXPECT_EQ(Axis(), 0.0f);
}

TEST_F(WheelTest, CounterClockwiseTurnsLeftAndKeysTurnItWhenUntouched) {
    Touch(1, {740, 360}, TouchPhase::Began);
    Touch(1, {640, 460}, TouchPhase::Moved);
    EXPECT_NEAR(Axis(), -0.5f, 1e-3f);
    Touch(1, {640, 460}, TouchPhase::Ended);
    // One second is ample for the wheel to come back from 90 degrees, so the key test below starts
    // from 0.
    Frames(60);

    input.SetKey(Key::Right, true);
    // Keys turn the wheel gradually at the same 360 degrees per second, so a quarter second gives
    // 90 degrees and an axis of 0.5.
    world.Frame(0.25f);
    EXPECT_NEAR(Axis(), 0.5f, 1e-3f);
    Frames(60);
    EXPECT_EQ(Axis(), 1.0f);
    wheel->Object().SetActive(false);
    Frames(1);
    EXPECT_EQ(Axis(), 0.0f);
}

class ButtonTest : public ControlsTest {
protected:
    // The button covers (100, 100) to (200, 150). Its callback only counts, so tests can tell one
    // click from several.
    ButtonTest() {
        RectTransform& r = Element("Restart", {0, 0}, {0, 0}, {100, 100}, {100, 50});
        image = &r.Object().AddComponent<RawImage>();
        button = &r.Object().AddComponent<Button>();
        button->onClick = [this] { ++clicks; };
    }
    RawImage* image;
    Button* button;
    int clicks = 0;
};

TEST_F(ButtonTest, ClickFiresOnceOnReleaseInside) {
    Touch(0, {120, 120}, TouchPhase::Began);
    EXPECT_EQ(clicks, 0);
    EXPECT_EQ(image->stateTint, button->pressedTint) << "dimmed while held";
    Touch(0, {130, 125}, TouchPhase::Moved);
    Touch(0, {130, 125}, TouchPhase::Ended);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(image->stateTint, Vec4(1.0f));
    // Further frames without input must not repeat the click.
    Frames(3);
    EXPECT_EQ(clicks, 1);
}

TEST_F(ButtonTest, NoClickWhenReleasedOutsideOrBegunOutsideOrCanceled) {
    // Four gestures that must not click: released outside, begun outside and slid in, canceled
    // while inside, and a full press on a disabled button. The count is checked once at the end,
    // so a failure does not say which of them fired.
    Touch(0, {120, 120}, TouchPhase::Began);
    Touch(0, {400, 400}, TouchPhase::Moved);
    EXPECT_EQ(image->stateTint, Vec4(1.0f)) << "not dimmed while the finger is off it";
    Touch(0, {400, 400}, TouchPhase::Ended);
    Touch(1, {400, 400}, TouchPhase::Began);
    Touch(1, {120, 120}, TouchPhase::Moved);
    Touch(1, {120, 120}, TouchPhase::Ended);
    Touch(2, {120, 120}, TouchPhase::Began);
    Touch(2, {120, 120}, TouchPhase::Canceled);
    button->interactable = false;
    Touch(3, {120, 120}, TouchPhase::Began);
    Touch(3, {120, 120}, TouchPhase::Ended);
    EXPECT_EQ(clicks, 0);
}

TEST_F(ButtonTest, APressAndReleaseWithinOneFrameIsAClick) {
    // Both events wait for the same frame, so the press must not be lost when only the latest
    // state of a finger is looked at.
    input.InjectTouch(0, {120, 120}, TouchPhase::Began);
    input.InjectTouch(0, {125, 120}, TouchPhase::Ended);
    Frames(1);
    EXPECT_EQ(clicks, 1);
    input.InjectTouch(1, {120, 120}, TouchPhase::Began);
    // These two pairs test start and end separately. A button looking only at the start would
    // count finger 1, and one looking only at the end would count finger 2.
    input.InjectTouch(1, {500, 120}, TouchPhase::Ended);
    input.InjectTouch(2, {500, 120}, TouchPhase::Began);
    input.InjectTouch(2, {120, 120}, TouchPhase::Ended);
    Frames(2);
    EXPECT_EQ(clicks, 1) << "released outside, or begun outside";
}

TEST_F(ButtonTest, AModalCanvasOverItTakesEveryTouch) {
    SceneObject& card = world.CreateObject("Card");
    auto& cover = card.AddComponent<Canvas>();
    cover.modal = true;
    SceneObject& skip = world.CreateObject("Skip", &card);
    auto& skipRect = skip.AddComponent<RectTransform>();
    // Skip is given the same rectangle as the button under the card, so a single touch point lies
    // in both and only the modal canvas decides which one receives it.
    skipRect.anchorMin = skipRect.anchorMax = skipRect.pivot = Vec2(0.0f);
    skipRect.anchoredPosition = Vec2(100, 100);
    skipRect.sizeDelta = Vec2(100, 50);
    int skips = 0;
    skip.AddComponent<Button>().onClick = [&skips] { ++skips; };

    Touch(0, {120, 120}, TouchPhase::Began);
    Touch(0, {120, 120}, TouchPhase::Ended);
    EXPECT_EQ(clicks, 0) << "the control under the card";
    EXPECT_EQ(skips, 1) << "the card's own control";
    card.SetActive(false);
    Touch(1, {120, 120}, TouchPhase::Began);
    Touch(1, {120, 120}, TouchPhase::Ended);
    EXPECT_EQ(clicks, 1) << "the card gone, touches reach the game again";
}

TEST_F(ButtonTest, TheMouseRestingOverItLightsItUnlessACardCoversIt) {
    struct Case {
        std::optional<Vec2> mouse;
        bool lit;
    };
    // An empty position stands for no mouse at all, which must leave the control as plain as a
    // mouse elsewhere does.
    for (const Case c :
         {Case{Vec2(120, 120), true}, Case{Vec2(400, 400), false}, Case{std::nullopt, false}}) {
        input.SetMouseOver(c.mouse);
        Frames(1);
        EXPECT_EQ(image->stateTint, c.lit ? button->hoverTint : Vec4(1.0f));
    }
    input.SetMouseOver(Vec2(120, 120));
    Touch(0, {120, 120}, TouchPhase::Began);
    EXPECT_EQ(image->stateTint, button->pressedTint) << "held beats hovered";
    Touch(0, {120, 120}, TouchPhase::Ended);
    // The mouse has not moved, so once the finger is up the hover tint returns. The opacity checks
    // below rely on that.
    Frames(1);
    for (const float alpha : {0.5f, 1.0f}) {
        image->color = Vec4(1, 1, 1, alpha);
        // The tint multiplies the image's own alpha and the product is capped at 1, so a half
        // transparent control can change visibly while an opaque one stays within range.
        EXPECT_FLOAT_EQ(image->DrawColor().w, std::fmin(alpha * button->hoverTint.w, 1.0f))
            << "a white control shows the mouse by its opacity, never past opaque";
    }
    // This canvas has nothing on it; being modal is enough to keep the mouse from the button
    // beneath.
    world.CreateObject("Card").AddComponent<Canvas>().modal = true;
    Frames(1);
    EXPECT_EQ(image->stateTint, Vec4(1.0f)) << "under a card nothing is reached";
}

TEST_F(ControlsTest, APanelPopsInOverAboutASeventhOfASecondEachTimeItShowsAlsoWhileFrozen) {
    RectTransform& r = Element("Panel", {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {400, 300});
    SceneObject& panel = r.Object();
    panel.AddComponent<PopIn>();
    for (const bool frozen : {false, true}) {
        // Hiding first gives each pass a fresh showing, and the second pass proves that the
        // animation starts over rather than only playing once.
        panel.SetActive(false);
        world.SetFrozen(frozen);
        if (frozen)
            world.KeepAwake(*panel.Parent());  // its canvas, as the pause screen keeps its own
        panel.SetActive(true);
        Frames(4);  // 1/15 s
        // After 4 of 60 frames per second the panel is about halfway through the time, though its
        // scale is already above 0.85. Ten frames, about 0.167 s, must leave it at exactly 1.
        const float half = panel.GetTransform().LocalScale().x;
        EXPECT_GT(half, 0.85f) << frozen;
        EXPECT_LT(half, 1.0f) << frozen;
        Frames(6);
        EXPECT_EQ(panel.GetTransform().LocalScale(), Vec3(1.0f)) << frozen;
    }
    world.SetFrozen(false);
}

TEST_F(ButtonTest, ASecondFingerCanClickWhileTheFirstSteers) {
    // The first finger stays down on an empty part of the screen for the whole test, so the button
    // must follow fingers by id and not just the first one.
    Touch(1, {900, 100}, TouchPhase::Began);
    Touch(2, {150, 110}, TouchPhase::Began);
    Touch(2, {150, 110}, TouchPhase::Ended);
    EXPECT_EQ(clicks, 1);
}

}  // namespace
}  // namespace orbit
