/*
 * Steers a small UI world through simulated keys, gamepad buttons and touches, then checks where
 * the focus lands, what was operated, what gets drawn and what is stored. The focus tests share a
 * menu and a closed panel whose callbacks append words to one log string, so comparing that string
 * checks both the order and the number of calls. The selector tests load a scene into a world of
 * their own, because the stored value has to be there before the selector is created. The dial
 * tests drag a finger round a dial and compare its angle with the stored one.
 */
#include <algorithm>
#include <cmath>

#include <gtest/gtest.h>

#include "platform/ui/Button.h"
#include "platform/ui/FocusScope.h"
#include "platform/ui/HorizontalSelector.h"
#include "platform/ui/Image.h"
#include "platform/ui/PopOut.h"
#include "platform/ui/RadialDial.h"
#include "platform/ui/RawImage.h"
#include "platform/ui/Text.h"
#include "tests/platform/ui_fixture.h"
#include "tests/support/Keys.h"

namespace orbit {
namespace {

// A menu on the canvas: Start, Settings and Quit in a column, Scores to the right of Settings, and
// a steering selector under Quit; a panel with two buttons can open over it.
class FocusTest : public test::UiTest {
protected:
    // The order of creation is part of what is tested: Tab visits the controls in this order, with
    // Steering last because it is added after the buttons. Anchors at {0, 0} make positions count
    // from the parent's lower left corner, with y pointing up.
    FocusTest() {
        menu = &canvasObject.AddComponent<FocusScope>();
        menu->onBack = [this] { log += "menu-back "; };
        menu->onMove = [this] { ++moves; };
        AddButton("Start", {640, 500});
        AddButton("Settings", {640, 400});
        AddButton("Quit", {640, 300});
        AddButton("Scores", {900, 400});
        RectTransform& box = Element("Steering", {0, 0}, {0.5f, 0.5f}, {640, 180}, {300, 80});
        selector = &box.Object().AddComponent<HorizontalSelector>();
        selector->items = {{"Joystick", nullptr}, {"Arrows", nullptr}, {"Wheel", nullptr}};
        selector->onValueChanged = [this](int i) { log += "steer" + std::to_string(i) + " "; };

        RectTransform& p = Element("Panel", {0, 0}, {0.5f, 0.5f}, {640, 360}, {400, 300});
        panel = &p.Object();
        AddButton("Sound", {560, 360}, panel);
        AddButton("Close", {720, 360}, panel);
        auto& scope = panel->AddComponent<FocusScope>();
        scope.onBack = [this] {
            log += "panel-back ";
            panel->SetActive(false);
        };
        // Closed before the first frame runs, so the menu holds the focus when a test starts, on
        // Start.
        panel->SetActive(false);
        Frames(1);
    }
    // A null parent puts the button on the canvas. Inside the panel, `at` counts from the panel's
    // lower left corner, (640 - 200, 360 - 150) = (440, 210), so Sound at {560, 360} has its
    // centre at (1000, 570) on the canvas, where the tests tap.
    void AddButton(const std::string& name, Vec2 at, SceneObject* parent = nullptr) {
        RectTransform& r = Element(name, {0, 0}, {0.5f, 0.5f}, at, {200, 60}, parent);
        r.Object().AddComponent<RawImage>();
        r.Object().AddComponent<Button>().onClick = [this, name] { log += name + " "; };
    }
    void Press(Key k) { test::Press(world, k); }
    void Press(GamepadButton b) { test::Press(world, b); }
    std::string Focused() { return test::Focused(world); }
    /// The last four quads: the ring's sides, when it shows; its bounding box.
    UiRect Ring() {
        // Relies on the ring being pushed last. Call it only while the ring shows, or the box is
        // built from other quads.
        const std::vector<Quad2D>& quads = Draw();
        // Starts inside out, so the first quad replaces both corners.
        UiRect r{Vec2(1e9f), Vec2(-1e9f)};
        for (size_t i = quads.size() - 4; i < quads.size(); ++i) {
            r.min = glm::min(r.min, quads[i].center - quads[i].size * 0.5f);
            r.max = glm::max(r.max, quads[i].center + quads[i].size * 0.5f);
        }
        return r;
    }

    FocusScope* menu;
    HorizontalSelector* selector;
    SceneObject* panel;
    std::string log;
    // Counts moves in the menu only; the panel's scope has no onMove.
    int moves = 0;
};

TEST_F(FocusTest, TabWalksTheControlsInChildOrderAndArrowsGoToTheNearestOneThatWay) {
    EXPECT_EQ(Focused(), "Start");
    std::string order;
    for (int i = 0; i < 5; ++i) {
        Press(Key::Tab);
        order += Focused() + " ";
    }
    EXPECT_EQ(order, "Settings Quit Scores Steering Start ") << "and it wraps";
    // Shift is held across the Tab press and reverses it: from Start, the first control, the focus
    // wraps back to Steering, the last.
    input.SetKey(Key::Shift, true);
    Press(Key::Tab);
    input.SetKey(Key::Shift, false);
    EXPECT_EQ(Focused(), "Steering");

    Press(Key::Up);
    EXPECT_EQ(Focused(), "Quit");
    // From Quit at (640, 300), Settings lies 100 straight up, while Scores is as high but 260 to
    // the side.
    Press(Key::Up);
    EXPECT_EQ(Focused(), "Settings") << "straight up, not across to Scores";
    Press(Key::Right);
    EXPECT_EQ(Focused(), "Scores");
    Press(GamepadButton::DpadLeft);
    EXPECT_EQ(Focused(), "Settings");
    Press(GamepadButton::DpadUp);
    EXPECT_EQ(Focused(), "Start");
    Press(Key::Up);
    EXPECT_EQ(Focused(), "Start") << "nothing above: the focus stays";
    // Five Tabs, one Shift+Tab and five arrow or pad moves make 11; the last Up found nothing and
    // is not counted.
    EXPECT_EQ(moves, 11) << "one for each key that moved the focus";
    EXPECT_EQ(log, "");
}

TEST_F(FocusTest, EnterSpaceAndGamepadAOperateTheFocusedControlAndLeftRightStepASelector) {
    Press(Key::Enter);
    Press(Key::Down);
    Press(Key::Space);
    Press(Key::Down);
    Press(GamepadButton::A);
    EXPECT_EQ(log, "Start Settings Quit ");
    log.clear();
    Press(Key::Down);
    ASSERT_EQ(Focused(), "Steering");
    // Left and Right go to the selector instead of moving the focus. The index runs 0, 1, 2, 1, 0
    // and then wraps to 2.
    Press(Key::Right);
    Press(Key::Right);
    Press(GamepadButton::DpadLeft);
    Press(Key::Left);
    Press(Key::Left);
    EXPECT_EQ(log, "steer1 steer2 steer1 steer0 steer2 ") << "the focus stays on the selector";
    EXPECT_EQ(Focused(), "Steering");
}

TEST_F(FocusTest, APanelTakesTheFocusAndBackClosesItWithoutReachingTheMenu) {
    Press(Key::Down);
    panel->SetActive(true);
    // The panel's scope takes the focus over during a frame, so one has to run before the focus is
    // read.
    Frames(1);
    EXPECT_EQ(Focused(), "Sound");
    Press(Key::Right);
    EXPECT_EQ(Focused(), "Close");
    // Sound and Close sit at the same height, so nothing in the panel is below Close, though the
    // menu has controls further down the canvas.
    Press(Key::Down);
    EXPECT_EQ(Focused(), "Close") << "the menu's controls are out of reach";
    Press(Key::Escape);
    EXPECT_EQ(log, "panel-back ") << "one back, taken by the panel alone";
    EXPECT_EQ(Focused(), "Settings") << "the menu keeps its place";
    Press(GamepadButton::B);
    EXPECT_EQ(log, "panel-back menu-back ");
    // The panel was closed with Close focused, so finding Sound shows that the panel's place is
    // not kept, unlike the menu's.
    panel->SetActive(true);
    Frames(1);
    EXPECT_EQ(Focused(), "Sound") << "each opening starts from the first control";
}

TEST_F(FocusTest, APanelThatSettlesTakesNoInputAtFirstAndFireNeverConfirmsIt) {
    // Both settings are made while the panel is still closed, so they apply from the moment it
    // opens.
    auto& scope = *panel->GetComponent<FocusScope>();
    scope.settleSeconds = 0.75f;
    scope.fireSubmits = false;
    // Begins and ends the touch within one frame at the centre of Sound, clear of Close, whose
    // left edge is at x = 1060.
    auto tapSound = [&] {
        input.InjectTouch(0, {1000, 570}, TouchPhase::Began);
        input.InjectTouch(0, {1000, 570}, TouchPhase::Ended);
        Frames(1);
    };
    panel->SetActive(true);
    Frames(1);
    tapSound();
    Press(Key::Enter);
    Press(Key::Escape);
    EXPECT_EQ(log, "") << "too soon: the press was meant for the game";
    EXPECT_TRUE(panel->ActiveSelf());
    // The frames already run since the opening come on top of this, so the settle time is over
    // afterwards.
    Seconds(0.75);
    Press(Key::Space);
    EXPECT_EQ(log, "") << "Space fires, it never confirms";
    Press(Key::Enter);
    tapSound();
    EXPECT_EQ(log, "Sound Sound ");
    // Takes Space off the fire action. With fireSubmits still false, this shows that the binding
    // decides which key is refused, not Space itself.
    input.SetBinding(Action::Fire, {Key::F, Key::Count});
    Press(Key::Space);
    EXPECT_EQ(log, "Sound Sound Sound ") << "Space, no longer fire, confirms again";
}

TEST_F(FocusTest, AClosedPanelIsGoneAtOnceWhileItsDrawingShrinksAndFadesForAboutASeventhOfASecond) {
    panel->AddComponent<PopOut>();
    // The panel's buttons, Sound then Close, also while they shrink towards the panel's centre
    // (640, 360): the menu's controls lie to their left, the focus ring is of another shape.
    const auto onPanelRow = [this] {
        // Shrinking by a factor s puts Sound's centre at x = 640 + 360 * s, so the 940 limit finds
        // it while s is above about 0.83. The sides keep their 200 : 60 ratio at any scale, which
        // tells buttons from the ring's sides.
        std::vector<Quad2D> row;
        for (const Quad2D& q : Draw())
            if (q.center.x > 940.0f && std::abs(q.size.x / q.size.y - 200.0f / 60.0f) < 0.01f)
                row.push_back(q);
        return row;
    };
    // Matches full-size buttons only, by height on the canvas.
    const auto countAt = [this](float y) {
        return std::ranges::count_if(Draw(), [y](const Quad2D& q) {
            return std::abs(q.center.y - y) < 1.0f && q.size == Vec2(200, 60);
        });
    };
    panel->SetActive(true);
    Frames(1);
    ASSERT_EQ(onPanelRow().size(), 2u);
    Press(Key::Escape);
    EXPECT_EQ(Focused(), "Start") << "the focus is back on the menu at once";
    input.InjectTouch(0, {1000, 570}, TouchPhase::Began);
    input.InjectTouch(0, {1000, 570}, TouchPhase::Ended);
    Frames(1);
    EXPECT_EQ(log, "panel-back ") << "a click on the Sound button still drawn reaches nothing";

    // This is the test's first Draw() since the panel closed, and it still shows Sound in place
    // and fully opaque although frames have passed.
    std::vector<Quad2D> row = onPanelRow();
    ASSERT_EQ(row.size(), 2u) << "drawn as it last showed";
    EXPECT_EQ(row[0].center, Vec2(1000, 570));
    EXPECT_EQ(row[0].color.w, 1.0f);
    EXPECT_EQ(countAt(500.0f), 1) << "the menu's own controls are not drawn twice";
    Frames(5);
    row = onPanelRow();
    ASSERT_EQ(row.size(), 2u);
    EXPECT_GT(row[0].color.w, 0.0f);
    EXPECT_LT(row[0].color.w, 1.0f);
    EXPECT_LT(row[0].center.x, 1000.0f) << "shrinking towards the panel's centre";
    EXPECT_LT(row[0].center.y, 570.0f);
    EXPECT_LT(row[0].size.x, 200.0f);
    // The lower bound also keeps the button within reach of onPanelRow: at 0.85 its centre is at x
    // = 946, just past the 940 limit.
    EXPECT_GT(row[0].size.x, 0.85f * 200.0f);
    Frames(5);
    EXPECT_TRUE(onPanelRow().empty());

    panel->SetActive(true);
    Frames(1);
    // The result is dropped; the call is made to run Draw() while the panel is open, since closing
    // draws it as it last showed.
    onPanelRow();
    panel->SetActive(false);
    Frames(1);
    onPanelRow();
    Frames(4);
    ASSERT_LT(onPanelRow()[0].color.w, 1.0f);
    panel->SetActive(true);
    Frames(1);
    row = onPanelRow();
    // A fading copy left over from the closing would add entries to the row.
    ASSERT_EQ(row.size(), 2u) << "reopened while closing: drawn once, as itself";
    EXPECT_EQ(row[0].color.w, 1.0f);
    EXPECT_EQ(row[0].size, Vec2(200, 60));
    EXPECT_EQ(Focused(), "Sound");
}

TEST_F(FocusTest, TheRingSurroundsTheFocusedControlAndHidesWhileTouchIsUsed) {
    // Start is focused and covers x 540 to 740 and y 470 to 530, so the ring must lie outside
    // those edges, by less than 15 at the top.
    const UiRect r = Ring();
    EXPECT_LT(r.min.x, 540.0f);
    EXPECT_GT(r.max.x, 740.0f);
    EXPECT_LT(r.min.y, 470.0f);
    EXPECT_GT(r.max.y, 530.0f);
    EXPECT_LT(r.max.y, 545.0f) << "close round it";

    const size_t withRing = Draw().size();
    // The touch lands on empty canvas, so it operates nothing and only hides the ring's four
    // quads.
    input.InjectTouch(0, {100, 700}, TouchPhase::Began);
    input.InjectTouch(0, {100, 700}, TouchPhase::Ended);
    Frames(1);
    EXPECT_EQ(Draw().size(), withRing - 4);
    Press(Key::Down);
    EXPECT_EQ(Focused(), "Start") << "the first key only shows the ring";
    EXPECT_EQ(Draw().size(), withRing);
    Press(Key::Down);
    EXPECT_EQ(Focused(), "Settings");
}

TEST_F(FocusTest, WithoutAScopeKeysBelongToTheGame) {
    // The panel is closed, so with the menu's scope disabled no scope is left to take keys.
    canvasObject.GetComponent<FocusScope>()->SetEnabled(false);
    EXPECT_EQ(FocusScope::Top(world), nullptr);
    Press(Key::Enter);
    EXPECT_EQ(log, "");
}

/// A selector set up as a scene loads, in its own world with the given stored value.
struct SelectorScene {
    // A negative `stored` leaves the key absent. The value is written before the scene loads,
    // because the selector reads it then. The scene callback keeps `this`, so the object must stay
    // where it was constructed.
    explicit SelectorScene(int stored, bool save = true) {
        w.GetLog().SetEcho(false);
        if (stored >= 0)
            w.Store().SetInt("ControlsHSelectorValue", stored);
        w.RegisterScene("Settings", [this, save](World& sw) {
            SceneObject& o = sw.CreateObject("Selector");
            o.AddComponent<RectTransform>();
            text = &o.AddComponent<Text>();
            selector = &o.AddComponent<HorizontalSelector>();
            selector->items = {{"Joystick", nullptr}, {"Arrows", nullptr}, {"Wheel", nullptr}};
            selector->saveValue = save;
            selector->selectorTag = "Controls";
            selector->label = o.HandleTo(text);
        });
        w.LoadSceneNow("Settings");
    }
    int Stored() { return w.Store().GetInt("ControlsHSelectorValue", -1); }
    World w;
    Text* text = nullptr;
    HorizontalSelector* selector = nullptr;
};

TEST(SelectorTest, StoresUnderItsSaveNameAndShowsTheStoredIndex) {
    EXPECT_EQ(HorizontalSelector::Key("Controls"), "ControlsHSelectorValue");
    struct Case {
        int stored;  // -1: absent
        int shown;
        const char* name;
    };
    // From 2, Forward wraps to 0 and two steps back give 2, then 1. From 9, which loading leaves
    // stored as it is, Forward counts as a step from 0 and gives 1; two steps back give 0, then 2.
    // The absent key starts at 0 and goes the same way.
    for (const Case c : {Case{-1, 0, "Joystick"}, Case{2, 2, "Wheel"}, Case{9, 9, "?"}}) {
        SCOPED_TRACE(c.stored);
        SelectorScene scene(c.stored);
        HorizontalSelector& s = *scene.selector;
        EXPECT_EQ(s.index, c.shown);
        EXPECT_EQ(scene.text->text, c.name);
        EXPECT_EQ(scene.Stored(), c.stored >= 0 ? c.stored : 0) << "an absent key gets the default";
        s.Forward();
        EXPECT_EQ(scene.Stored(), c.stored == 2 ? 0 : 1)
            << "steps wrap, and a stored index outside the list steps from the start";
        s.Backward();
        s.Backward();
        EXPECT_EQ(scene.Stored(), c.stored == 2 ? 1 : 2);
    }
}

TEST(SelectorTest, WithoutSavingNothingIsStored) {
    SelectorScene scene(-1, false);
    scene.selector->Forward();
    EXPECT_EQ(scene.selector->index, 1);
    // Neither loading nor stepping creates the key, not even with the default.
    EXPECT_FALSE(scene.w.Store().HasKey("ControlsHSelectorValue"));
}

class DialTest : public test::UiTest {
protected:
    // The dial's centre is at (400, 400) and it reaches 100 to each side, so the finger positions
    // below can be read as offsets from there.
    DialTest() {
        RectTransform& r = Element("Dial", {0, 0}, {0.5f, 0.5f}, {400, 400}, {200, 200});
        RectTransform& f =
            Element("Fill", {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {200, 200}, &r.Object());
        fill = &f.Object().AddComponent<Image>();
        dial = &r.Object().AddComponent<RadialDial>();
        dial->id = 1;
        dial->rememberValue = true;
        dial->fill = f.Object().HandleTo(fill);
        dial->onValueChanged = [this](float a) { reported.push_back(a); };
    }
    void Finger(Vec2 at, TouchPhase phase) {
        input.InjectTouch(1, at, phase);
        Frames(1);
    }
    float Stored() { return world.Store().GetFloat("1Radial"); }

    Image* fill;
    RadialDial* dial;
    std::vector<float> reported;
};

TEST_F(DialTest, KeepsItsAngleUnderItsIdAndTurnsWithTheFinger) {
    EXPECT_EQ(RadialDial::Key(1), "1Radial");
    world.Store().SetFloat("1Radial", 90.0f);
    // Called by hand because the constructor added the dial before this angle was stored. A
    // quarter turn, 90 of 360 degrees, fills 0.25.
    dial->OnCreate();
    EXPECT_EQ(dial->angle, 90.0f);
    EXPECT_FLOAT_EQ(fill->fillAmount, 0.25f);

    Finger({400, 500}, TouchPhase::Began);  // the top: 0 degrees
    EXPECT_NEAR(Stored(), 0.0f, 0.01f);
    Finger({500, 400}, TouchPhase::Moved);  // the right: a quarter turn clockwise
    EXPECT_NEAR(Stored(), 90.0f, 0.01f);
    // Passes the bottom and the left, so the angle builds up through 180 and 270 instead of
    // jumping across the top.
    Finger({400, 300}, TouchPhase::Moved);
    Finger({300, 400}, TouchPhase::Moved);
    Finger({390, 500}, TouchPhase::Moved);  // just short of a full turn
    // The finger is 10 left of the centre and 100 above it, which is atan(10 / 100), about 5.7
    // degrees, short of 360.
    EXPECT_NEAR(dial->angle, 354.3f, 0.1f);
    Finger({420, 500}, TouchPhase::Moved);  // past the top: held at the end, no jump to the start
    EXPECT_EQ(dial->angle, 360.0f);
    EXPECT_EQ(Stored(), 360.0f);
    Finger({420, 500}, TouchPhase::Ended);
    EXPECT_EQ(reported.back(), 360.0f);

    // One step is 30 degrees, and it is stored like a turn by finger.
    dial->Adjust(-1);
    EXPECT_EQ(Stored(), 330.0f);
    dial->SetAngle(-50.0f);
    EXPECT_EQ(Stored(), 0.0f) << "clamped to 0..360";
}

}  // namespace
}  // namespace orbit
