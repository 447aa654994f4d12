/*
 * Checks how labels, flows and the layout audit fit controls to the room they have, by comparing
 * rectangles in canvas units and the audit's text. The fixture adds builders for labels and touch
 * targets, all placed from the canvas centre. Label widths depend on the installed font, so the
 * wrapping test measures a text first and makes its boxes shares of that width. All tests here are
 * skipped when no font loads.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/ui/Button.h"
#include "platform/ui/Flow.h"
#include "platform/ui/FontLibrary.h"
#include "platform/ui/LayoutAudit.h"
#include "platform/ui/Text.h"
#include "tests/platform/ui_fixture.h"

namespace orbit {
namespace {

class LayoutTest : public test::UiTest {
protected:
    void SetUp() override {
        if (!world.System<FontLibrary>().Get())
            GTEST_SKIP() << "no system font (install fonts-dejavu-core)";
    }
    Text& Label(const std::string& name, const std::string& text, Vec2 position, Vec2 size,
                SceneObject* parent = nullptr) {
        auto& t = Element(name, {0.5f, 0.5f}, {0.5f, 0.5f}, position, size, parent)
                      .Object()
                      .AddComponent<Text>();
        t.text = text;
        t.fontSize = 40.0f;
        return t;
    }
    Button& Target(const std::string& name, Vec2 position, Vec2 size) {
        return Element(name, {0.5f, 0.5f}, {0.5f, 0.5f}, position, size)
            .Object()
            .AddComponent<Button>();
    }
    // Joins the findings in the order the audit gives them, so one comparison covers their number,
    // wording and order. An empty string means no findings.
    std::string Problems() {
        std::string all;
        for (const LayoutProblem& p : AuditLayout({&canvasObject}))
            all += p.control + ": " + p.what + "\n";
        return all;
    }
};

TEST_F(LayoutTest, LabelsWrapAtSpacesThenShrinkToTheFloor) {
    Text& label = Label("Label", "Steer right", {0, 0}, {1000, 100});
    const UiRect wide{Vec2(0), Vec2(1000, 100)};
    EXPECT_TRUE(label.Fits(wide));
    EXPECT_FLOAT_EQ(label.FittedRect(wide).Size().y, 40.0f) << "one line where it fits";

    // Seven tenths of the measured width is too narrow for one line, which forces a break at the
    // space; two lines of 40 then need 80 of the 100 units of height.
    const float oneLine = label.PreferredSize().x;
    const UiRect narrow{Vec2(0), Vec2(0.7f * oneLine, 100)};
    EXPECT_TRUE(label.Fits(narrow));
    EXPECT_FLOAT_EQ(label.FittedRect(narrow).Size().y, 80.0f) << "two lines at full size";

    // The same two lines need 80 units at full size, so they fit into 60 only at three quarters of
    // it or less.
    const UiRect low{Vec2(0), Vec2(0.7f * oneLine, 60)};
    EXPECT_TRUE(label.Fits(low)) << "two lines, smaller";
    EXPECT_LT(label.FittedRect(low).Size().y, 60.01f);

    // Without a space there is nowhere to break, so only shrinking helps. At half the width the
    // text stops at the floor and stays wider than its box.
    label.text = "Unbreakable";
    const float word = label.PreferredSize().x;
    EXPECT_TRUE(label.Fits({Vec2(0), Vec2(0.8f * word, 50)})) << "one word shrinks";
    const UiRect tiny{Vec2(0), Vec2(0.5f * word, 50)};
    EXPECT_FALSE(label.Fits(tiny)) << "not below the floor";
    EXPECT_NEAR(label.FittedRect(tiny).Size().x, Text::kShrinkFloor * word, 1.0f);
}

TEST_F(LayoutTest, AFlowIsARowOnAWideElementAndAColumnOnANarrowOne) {
    RectTransform& box = Element("Box", {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {1000, 600});
    auto& flow = box.Object().AddComponent<Flow>();
    flow.spacing = Vec2(20);
    RectTransform* items[3];
    for (RectTransform*& item : items)
        item = &Element("Item", {0, 0}, {0, 0}, {0, 0}, {200, 100}, &box.Object());
    // The three items and two gaps take 3 * 200 + 2 * 20 = 640 units, which fit into 1000 and are
    // centred on x = 640. The box reaches from y = 60 to 660, so the row hangs from 660.
    flow.Apply();
    EXPECT_FLOAT_EQ(items[0]->ScreenRect().min.x, 640 - 320);
    EXPECT_FLOAT_EQ(items[2]->ScreenRect().max.x, 640 + 320);
    EXPECT_FLOAT_EQ(items[1]->ScreenRect().max.y, 360 + 300) << "from the top";

    // Two items side by side would need 420 units, more than 300, so they stack. Each is centred
    // at 640, which puts its left edge at 540, and each starts 100 + 20 units below the one
    // before.
    box.sizeDelta = Vec2(300, 600);
    flow.Apply();
    for (int i = 0; i < 3; ++i) {
        EXPECT_FLOAT_EQ(items[i]->ScreenRect().min.x, 540);
        EXPECT_FLOAT_EQ(items[i]->ScreenRect().max.y, 360 + 300 - 120.0f * i) << i;
    }

    items[1]->Object().SetActive(false);
    flow.Apply();
    EXPECT_FLOAT_EQ(items[2]->ScreenRect().max.y, 360 + 180) << "the hidden one leaves no gap";
}

TEST_F(LayoutTest, TheAuditNamesEachFaultAndTheControlAtFault) {
    // A landscape phone: 1558 x 720 canvas units, 44 points are 81 units.
    world.SetScreenSize({844, 390});
    world.SetSafeInsets({.left = 47, .right = 47, .top = 0, .bottom = 21});
    // The canvas scale is 390 / 720, about 0.54, so the side insets of 47 are about 87 units and
    // cut into Edge, whose left side lies beyond the screen itself. Small is 60 units high, below
    // 81, and Left and Right share the strip from 300 to 350. Fine passes, and the caption inside
    // it is not reported as an overlap.
    Button& fine = Target("Fine", {0, 200}, {160, 90});
    Label("Caption", "Play", {0, 0}, {150, 80}, &fine.Object());
    Target("Small", {-400, 200}, {160, 60});
    Target("Edge", {-740, 0}, {100, 100});
    Target("Left", {300, 0}, {100, 100});
    Target("Right", {350, 0}, {100, 100});
    Label("Long", "A label far too long for its box", {0, -200}, {150, 50});
    EXPECT_EQ(Problems(),
              "Canvas/Small: touch target smaller than 44 points\n"
              "Canvas/Edge: outside the safe area\n"
              "Canvas/Long: label \"A label far too long for its box\" does not fit its box\n"
              "Canvas/Left and Canvas/Right: overlap\n");

    world.SetSafeInsets({});
    world.SetScreenSize({1280, 720});
    EXPECT_EQ(Problems().find("Small"), std::string::npos) << "44 pixels at scale 1";
}

}  // namespace
}  // namespace orbit
