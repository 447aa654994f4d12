/*
 * Draws text and a partly filled image with the real renderer and reads the pixels back to see
 * where they landed. The fixture builds a canvas with one element stretched over it; each test
 * adds its component to that element, draws, and probes for bright pixels.
 */
#include <gtest/gtest.h>

#include "platform/ui/Canvas.h"
#include "platform/ui/FontLibrary.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "render_fixture.h"

namespace orbit {
namespace {

// The user interface through the real renderer, offscreen: one canvas unit is one pixel.
class UiRenderTest : public RenderTest {
protected:
    void SetUp() override {
        RenderTest::SetUp();
        // A skip in the base SetUp returns from that function alone, so without this check the
        // setup would carry on.
        if (IsSkipped())
            return;
        SceneObject& canvasObject = world.CreateObject("Canvas");
        canvasObject.AddComponent<Canvas>().referenceResolution = Vec2(kWidth, kHeight);
        element = &world.CreateObject("Element", &canvasObject);
        element->AddComponent<RectTransform>().Stretch();
    }
    // Light pixels count as drawn; red and green must both be above 0.8.
    bool Ink(int x, int y) const { return Pixel(x, y).x > 0.8f && Pixel(x, y).y > 0.8f; }
    int InkInRow(int y) const {
        int n = 0;
        for (int x = 0; x < width; ++x)
            n += Ink(x, y);
        return n;
    }
    SceneObject* element = nullptr;
};

TEST_F(UiRenderTest, TextDrawsUprightGlyphs) {
    if (!world.System<FontLibrary>().Get())
        GTEST_SKIP() << "no system font";
    Text& t = element->AddComponent<Text>();
    t.text = "T";
    t.fontSize = 100;
    t.alignment = TextAlignment::MiddleCenter;
    Draw();
    // Rows count upwards, so top is the highest inked row. If nothing is drawn, the start values
    // make the difference negative and the check below fails.
    int top = -1, bottom = height;
    for (int y = 0; y < height; ++y)
        if (InkInRow(y) > 0)
            top = std::max(top, y), bottom = std::min(bottom, y);
    ASSERT_GT(top - bottom, 40) << "a tall glyph is on the screen";
    EXPECT_GT(InkInRow(top - 3), 3 * InkInRow(bottom + 3))
        << "the T's bar is at the top, its stem below";
}

TEST_F(UiRenderTest, RadialFillShowsTheShareClockwiseFromTheTop) {
    Image& gauge = element->AddComponent<Image>();
    // A quarter turn clockwise from the top covers the upper right quarter and nothing else.
    gauge.fillAmount = 0.25f;
    Draw();
    EXPECT_TRUE(Ink(120, 90)) << "top-right quarter";
    EXPECT_FALSE(Ink(40, 90)) << "top-left";
    EXPECT_FALSE(Ink(120, 30)) << "bottom-right";
}

}  // namespace
}  // namespace orbit
