/*
 * Checks where UI elements land on the screen and which quads are drawn for them, with y pointing
 * up from the bottom left. Tests build elements with the fixture's Element, change their anchors,
 * scale, rotation or the screen, and compare the resulting rectangles or the output of Draw with
 * values worked out by hand. Unless a test sets another screen size, the numbers assume 1280 x
 * 720, where one canvas unit is one pixel. Tests of destruction run frames before drawing again,
 * since removal and fading play out over time.
 */
#include <gtest/gtest.h>

#include "platform/scene/Template.h"
#include "platform/ui/Image.h"
#include "platform/ui/PopOut.h"
#include "platform/ui/RawImage.h"
#include "tests/platform/ui_fixture.h"

namespace orbit {
namespace {

class CanvasTest : public test::UiTest {};

// Compares edge by edge with a small tolerance, because rotation and scaling leave rounding
// errors, and a failure then names the edge that is off.
void ExpectRect(const UiRect& r, Vec2 min, Vec2 max) {
    EXPECT_NEAR(r.min.x, min.x, 1e-3f);
    EXPECT_NEAR(r.min.y, min.y, 1e-3f);
    EXPECT_NEAR(r.max.x, max.x, 1e-3f);
    EXPECT_NEAR(r.max.y, max.y, 1e-3f);
}

TEST_F(CanvasTest, RectPlacementFromAnchorsPivotPositionSizeRotationAndScale) {
    struct Case {
        const char* what;
        Vec2 anchorMin, anchorMax, pivot, position, size;
        float rotation;
        Vec2 scale;
        Vec2 min, max;
    };
    // The pivot lands at the anchor point plus position, and size is added to the span between the
    // anchors. For the inset case the span is 1280 x 720, so a size of (-20, -40) gives 1260 x 680
    // around (640, 360), hence (10, 20) to (1270, 700).
    const Case cases[] = {
        {"centred",
         {0.5f, 0.5f},
         {0.5f, 0.5f},
         {0.5f, 0.5f},
         {0, 0},
         {100, 50},
         0,
         {1, 1},
         {590, 335},
         {690, 385}},
        {"top-right corner",
         {1, 1},
         {1, 1},
         {1, 1},
         {-10, -20},
         {100, 50},
         0,
         {1, 1},
         {1170, 650},
         {1270, 700}},
        {"bottom-left, moved",
         {0, 0},
         {0, 0},
         {0, 0},
         {30, 40},
         {100, 50},
         0,
         {1, 1},
         {30, 40},
         {130, 90}},
        {"stretched, inset",
         {0, 0},
         {1, 1},
         {0.5f, 0.5f},
         {0, 0},
         {-20, -40},
         0,
         {1, 1},
         {10, 20},
         {1270, 700}},
        {"bottom strip", {0, 0}, {1, 0}, {0.5f, 0}, {0, 5}, {0, 60}, 0, {1, 1}, {0, 5}, {1280, 65}},
        {"pivot offset",
         {0.5f, 0.5f},
         {0.5f, 0.5f},
         {0, 1},
         {0, 0},
         {100, 50},
         0,
         {1, 1},
         {640, 310},
         {740, 360}},
        {"scaled about the pivot",
         {0, 0},
         {0, 0},
         {0, 0},
         {5, 5},
         {100, 50},
         0,
         {2, 2},
         {5, 5},
         {205, 105}},
        {"turned a quarter",
         {0.5f, 0.5f},
         {0.5f, 0.5f},
         {0.5f, 0.5f},
         {0, 0},
         {100, 50},
         90,
         {1, 1},
         {615, 310},
         {665, 410}},
        {"scale 0 collapses",
         {0.5f, 0.5f},
         {0.5f, 0.5f},
         {0.5f, 0.5f},
         {0, 0},
         {100, 50},
         0,
         {0, 0},
         {640, 360},
         {640, 360}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The anchor passed here is a placeholder: Element takes a single anchor, while the
        // stretched cases need different minimum and maximum anchors, so both are set below.
        RectTransform& r = Element(c.what, {}, c.pivot, c.position, c.size);
        r.anchorMin = c.anchorMin;
        r.anchorMax = c.anchorMax;
        r.GetTransform().SetLocalEulerAngles({0, 0, c.rotation});
        r.GetTransform().SetLocalScale({c.scale.x, c.scale.y, 1});
        // The result is an upright box around the turned element: 100 x 50 turned by 90 degrees is
        // expected as 50 wide and 100 high. At scale 0 both corners fall on the pivot.
        ExpectRect(r.ScreenRect(), c.min, c.max);
    }
}

TEST_F(CanvasTest, ChildrenArePlacedInTheirParentAndInheritItsScale) {
    // The panel spans (540, 260) to (740, 460), so the top-left anchor of Corner is (540, 460) and
    // the right-middle anchor of Edge is (740, 360).
    RectTransform& parent = Element("Panel", {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {200, 200});
    RectTransform& corner = Element("Corner", {0, 1}, {0, 1}, {0, 0}, {50, 50}, &parent.Object());
    RectTransform& edge = Element("Edge", {1, 0.5f}, {0, 0.5f}, {0, 0}, {10, 10}, &parent.Object());
    ExpectRect(corner.ScreenRect(), {540, 410}, {590, 460});
    ExpectRect(edge.ScreenRect(), {740, 355}, {750, 365});

    // Doubling the panel about its centre makes it span (440, 160) to (840, 560). The children's
    // anchor points move with its edges and their own sizes double too, so Corner becomes 100 x
    // 100.
    parent.GetTransform().SetLocalScale({2, 2, 1});
    ExpectRect(corner.ScreenRect(), {440, 460}, {540, 560});
    ExpectRect(edge.ScreenRect(), {840, 350}, {860, 370});
}

TEST_F(CanvasTest, ScalesByTheShorterSideAndKeepsCornersInTheirCorners) {
    RectTransform& badge = Element("Badge", {1, 1}, {1, 1}, {-10, -10}, {100, 50});
    struct Case {
        Vec2 screen;
        float factor;
    };
    // The factor is the shorter screen side over 720, whichever side that is. Both phone
    // orientations therefore give 390 / 720, and the very wide 3840 x 720 screen stays at 1
    // instead of growing with its width.
    const Case cases[] = {
        {{1280, 720}, 1.0f},        {{2560, 1440}, 2.0f},       {{640, 360}, 0.5f},
        {{390, 844}, 390.0f / 720}, {{844, 390}, 390.0f / 720}, {{3840, 720}, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.screen.x << "x" << c.screen.y);
        world.SetScreenSize(c.screen);
        EXPECT_NEAR(canvas.ScaleFactor(), c.factor, 1e-4f);
        // Dividing the screen by the factor leaves the shorter canvas side at 720 units; the
        // longer side takes whatever the aspect ratio gives.
        EXPECT_NEAR(std::min(canvas.Size().x, canvas.Size().y), 720.0f, 1e-2f);
        const UiRect r = badge.ScreenRect();
        EXPECT_NEAR(r.max.x, c.screen.x - 10 * c.factor, 1e-2f);
        EXPECT_NEAR(r.max.y, c.screen.y - 10 * c.factor, 1e-2f);
        EXPECT_NEAR(r.Size().x, 100 * c.factor, 1e-2f);
        EXPECT_NEAR(r.Size().y, 50 * c.factor, 1e-2f);
    }
}

TEST_F(CanvasTest, ChildrenStayInTheSafeAreaAndBackdropsBleedToTheEdges) {
    world.SetScreenSize({844, 390});
    world.SetSafeInsets({.left = 47, .right = 47, .top = 0, .bottom = 21});
    RectTransform& badge = Element("Badge", {0, 0}, {0, 0}, {0, 0}, {100, 100});
    RectTransform& shade = Element("Shade", {0, 0}, {0, 0}, {0, 0}, {0, 0});
    shade.Stretch();
    // The scale still comes from the full 390 pixel height, not from the 369 pixels left above the
    // bottom inset.
    const float k = 390.0f / 720;
    ExpectRect(badge.ScreenRect(), {47, 21}, {47 + 100 * k, 21 + 100 * k});
    // Stretching fills the safe area only: x runs from 47 to 844 - 47 = 797. There is no top
    // inset, so the upper edge stays at 390.
    ExpectRect(shade.ScreenRect(), {47, 21}, {797, 390});
    shade.bleed = true;
    ExpectRect(shade.ScreenRect(), {0, 0}, {844, 390});
}

TEST_F(CanvasTest, SetScreenPositionPutsThePivotOnThePoint) {
    world.SetScreenSize({2560, 1440});
    RectTransform& marker = Element("Marker", {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {40, 40});
    // An element's own scale must not matter when its pivot is placed, so even a marker shrunk to
    // nothing has to reach the point.
    marker.GetTransform().SetLocalScale(Vec3(0.0f));
    marker.SetScreenPosition({300, 0});
    EXPECT_NEAR(marker.ScreenPosition().x, 300, 1e-3f);
    EXPECT_NEAR(marker.ScreenPosition().y, 0, 1e-3f);

    marker.GetTransform().SetLocalScale(Vec3(0.5f));
    // The canvas factor of 2 and the local scale of 0.5 cancel out, so the marker is 40 pixels
    // wide. Its lower half lies below the screen and is not clipped away.
    ExpectRect(marker.ScreenRect(), {280, -20}, {320, 20});

    RectTransform& inner = Element("Inner", {0, 0}, {0, 0}, {0, 0}, {10, 10}, &marker.Object());
    // The parent's placement and scale have to be undone here. Inner's anchor is the marker's
    // corner at (280, -20), so it must move 720 pixels each way. This needs a parent scale other
    // than 0, which is why the marker was enlarged first.
    inner.SetScreenPosition({1000, 700});
    EXPECT_NEAR(inner.ScreenPosition().x, 1000, 1e-2f);
    EXPECT_NEAR(inner.ScreenPosition().y, 700, 1e-2f);
}

TEST_F(CanvasTest, ContainsFollowsRotation) {
    RectTransform& bar = Element("Bar", {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {200, 20});
    EXPECT_TRUE(bar.ContainsScreenPoint({730, 360}));
    // The bar turns from (540, 350)-(740, 370) to (630, 260)-(650, 460), so the first point drops
    // out and one near its new upper end comes in.
    bar.GetTransform().SetLocalEulerAngles({0, 0, 90});
    EXPECT_FALSE(bar.ContainsScreenPoint({730, 360}));
    EXPECT_TRUE(bar.ContainsScreenPoint({640, 450}));
}

TEST_F(CanvasTest, DrawsActiveGraphicsParentsFirstInChildOrder) {
    RectTransform& panel = Element("Panel", {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {400, 300});
    panel.Object().AddComponent<RawImage>().color = Vec4(1, 0, 0, 1);
    RectTransform& a = Element("A", {0, 0}, {0, 0}, {0, 0}, {10, 10}, &panel.Object());
    a.Object().AddComponent<RawImage>().color = Vec4(0, 1, 0, 1);
    RectTransform& a1 = Element("A1", {0, 0}, {0, 0}, {0, 0}, {5, 5}, &a.Object());
    a1.Object().AddComponent<RawImage>().color = Vec4(0, 0, 1, 1);
    RectTransform& b = Element("B", {1, 1}, {1, 1}, {0, 0}, {10, 10}, &panel.Object());
    auto& gauge = b.Object().AddComponent<Image>();
    gauge.color = Vec4(1, 1, 0, 1);
    gauge.fillAmount = 0.25f;
    // Two ways of not being drawn: Hidden has its whole object switched off, Off only its image
    // component. Neither may leave an entry in the list.
    RectTransform& hidden = Element("Hidden", {0, 0}, {0, 0}, {0, 0}, {10, 10}, &panel.Object());
    hidden.Object().AddComponent<RawImage>();
    hidden.Object().SetActive(false);
    RectTransform& off = Element("Off", {0, 0}, {0, 0}, {0, 0}, {10, 10}, &panel.Object());
    off.Object().AddComponent<RawImage>().SetEnabled(false);

    const std::vector<Quad2D>& quads = Draw();
    // A fatal check, since the lines below index the list. The order is depth first: Panel, A, A's
    // child A1, then A's sibling B.
    ASSERT_EQ(quads.size(), 4u);
    EXPECT_EQ(quads[0].color, Vec4(1, 0, 0, 1));
    EXPECT_EQ(quads[1].color, Vec4(0, 1, 0, 1));
    EXPECT_EQ(quads[2].color, Vec4(0, 0, 1, 1));
    EXPECT_EQ(quads[3].color, Vec4(1, 1, 0, 1));
    EXPECT_EQ(quads[0].center, Vec2(640, 360));
    EXPECT_EQ(quads[0].size, Vec2(400, 300));
    // The panel's lower left corner is (440, 210). A and A1 both sit in that corner, so the 5 x 5
    // A1 has its centre 2.5 units further in.
    EXPECT_EQ(quads[2].center, Vec2(442.5f, 212.5f));
    EXPECT_FLOAT_EQ(quads[3].radialFill, 0.25f);
    EXPECT_FLOAT_EQ(quads[0].radialFill, 1.0f);

    panel.GetTransform().SetLocalEulerAngles({0, 0, 30});
    // Only the panel is turned, yet the quad of its grandchild A1 must carry the angle as well.
    EXPECT_NEAR(Draw()[2].rotationDegrees, 30.0f, 1e-3f);

    canvasObject.SetActive(false);
    EXPECT_TRUE(Draw().empty());
}

TEST_F(CanvasTest, ElementsFromATemplateDrawUnderTheirParentAndLeaveWithIt) {
    // The function builds the element on the root it is given. It sets no anchors or pivot, so the
    // placement expected below also relies on the RectTransform defaults centring it in its
    // parent.
    const Template popup("Popup", [](SceneObject& root) {
        RectTransform& r = root.AddComponent<RectTransform>();
        r.sizeDelta = Vec2(80, 20);
        root.AddComponent<RawImage>().color = Vec4(0, 1, 0, 1);
    });
    RectTransform& label = Element("Score", {0.5f, 1}, {0.5f, 1}, {0, -10}, {200, 40});
    SceneObject& copy = world.Instantiate(popup, Vec3(0), Identity(), &label.Object());
    EXPECT_EQ(copy.Name(), "Popup(Clone)");
    const std::vector<Quad2D>& quads = Draw();
    ASSERT_EQ(quads.size(), 1u);
    // The label's top edge is at 720 - 10 = 710 and it is 40 high, which puts its centre at y 690.
    // The label has no graphic of its own, so the copy is the only quad.
    EXPECT_EQ(quads[0].center, Vec2(640, 690)) << "at the label's centre";
    EXPECT_EQ(quads[0].size, Vec2(80, 20));

    world.Destroy(copy, 1.0f);
    // Runs just past the one second delay given to Destroy. The copy must not be used after this.
    Seconds(1.01);
    EXPECT_TRUE(Draw().empty());
}

TEST_F(CanvasTest, ADestroyedCanvasDrawsNoMore) {
    Element("Box", {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {10, 10}).Object().AddComponent<RawImage>();
    EXPECT_EQ(Draw().size(), 1u);
    world.Destroy(canvasObject);
    Frames(1);
    EXPECT_TRUE(Draw().empty());
}

TEST_F(CanvasTest, ACardClosingFadesItsShadeWithItsPanelAlsoWhenDestroyedOverAFrozenWorld) {
    SceneObject& card = world.CreateObject("Card");
    card.AddComponent<Canvas>().modal = true;
    SceneObject& shade = world.CreateObject("Shade", &card);
    shade.AddComponent<RectTransform>().Stretch();
    shade.AddComponent<RawImage>().color = Vec4(0, 0, 0, 0.5f);
    RectTransform& panel = Element("Panel", {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {400, 300}, &card);
    panel.Object().AddComponent<RawImage>();
    // The animation sits on the panel, while the object destroyed later is the card above it. The
    // panel has to hold up the removal of the whole card and fade the shade beside it.
    panel.Object().AddComponent<PopOut>();
    world.SetFrozen(true);
    world.KeepAwake(card);
    ASSERT_EQ(Draw().size(), 2u);
    world.Destroy(card);
    Frames(1);
    Draw();
    // Six frames after Destroy the card must still be drawn, partly closed. Five more frames must
    // finish it, even though the world is frozen throughout.
    Frames(5);
    const std::vector<Quad2D>& quads = Draw();
    ASSERT_EQ(quads.size(), 2u);
    EXPECT_GT(quads[0].color.w, 0.0f);
    EXPECT_LT(quads[0].color.w, 0.5f) << "the shade fades";
    EXPECT_EQ(quads[0].size, Vec2(1280, 720)) << "but keeps its size";
    EXPECT_LT(quads[1].size.x, 400.0f);
    EXPECT_EQ(quads[1].center, Vec2(640, 360));
    Frames(5);
    EXPECT_TRUE(Draw().empty());
    world.SetFrozen(false);
}

}  // namespace
}  // namespace orbit
