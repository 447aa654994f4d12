/*
 * Checks the 2D layer drawn over the scene, reading back pixels around quads of known place and
 * size. A test registers a filler that pushes quads during Draw, in pixels measured from the
 * bottom-left. Fillers run again on each Draw, so data changed between two draws shows in the
 * second. They capture nothing, so test data reaches them through static locals. No camera is
 * added, and the sky is still expected behind the quads.
 */
#include <gtest/gtest.h>

#include "platform/render/Overlay2D.h"
#include "render_fixture.h"

namespace orbit {
namespace {

class OverlayTest : public RenderTest {
protected:
    Quad2D Solid(Vec2 center, Vec2 size, Vec4 color) {
        Quad2D q;
        q.center = center;
        q.size = size;
        q.color = color;
        return q;
    }
    Vec3 At(int x, int y) const { return Vec3(Pixel(x, y)); }
    Overlay2D& Layer() { return world.System<Overlay2D>(); }
};

const Vec3 kGreen(0, 1, 0);

TEST_F(OverlayTest, QuadLandsOnItsPixelsFromTheBottomLeft) {
    // The quad covers x from 20 to 40 and y from 15 to 25; the points checked lie just inside and
    // just outside those limits.
    Layer().AddFiller([](World&, Overlay2D& o) {
        Quad2D q;
        q.center = Vec2(30, 20);
        q.size = Vec2(20, 10);
        q.color = Vec4(0, 1, 0, 1);
        o.Push(q);
    });
    Draw();
    ExpectColorNear(At(30, 20), kGreen, 0.02f, "centre");
    ExpectColorNear(At(21, 16), kGreen, 0.02f, "inside, bottom-left");
    ExpectColorNear(At(38, 24), kGreen, 0.02f, "inside, top-right");
    // The last point, (30, 99) in a frame 120 high, is where the quad would land if y were counted
    // from the top.
    for (auto [x, y] : {std::pair{30, 26}, {30, 13}, {18, 20}, {42, 20}, {30, height - 21}})
        ExpectColorNear(At(x, y), SkyAt(y), 0.02f,
                        "outside " + std::to_string(x) + "," + std::to_string(y));
    EXPECT_EQ(renderer->Stats().drawCalls, 2) << "sky and one quad";
}

TEST_F(OverlayTest, LaterQuadsDrawOverEarlierOnesAndAlphaBlends) {
    Layer().AddFiller([](World&, Overlay2D& o) {
        Quad2D a;
        a.center = Vec2(80, 60);
        a.size = Vec2(60, 60);
        a.color = Vec4(1, 0, 0, 1);
        Quad2D b = a;
        b.size = Vec2(20, 20);
        b.color = Vec4(0, 0, 1, 0.5f);
        // Push order is drawing order: the blue quad must come second to blend over the red one,
        // giving half of each.
        o.Push(a);
        o.Push(b);
    });
    Draw();
    ExpectColorNear(At(80, 60), Vec3(0.5f, 0, 0.5f), 0.02f, "half blue over red");
    ExpectColorNear(At(60, 60), Vec3(1, 0, 0), 0.02f, "red alone");
}

TEST_F(OverlayTest, RotationTurnsCounterClockwise) {
    static Quad2D bar;
    // Assigned separately because a static's initialiser runs only once per process.
    bar = Solid(Vec2(80, 60), Vec2(40, 6), Vec4(0, 1, 0, 1));
    bar.rotationDegrees = 45.0f;
    Layer().AddFiller([](World&, Overlay2D& o) { o.Push(bar); });
    Draw();
    // The point is about 17 pixels from the centre along the turned bar, within its half length of
    // 20. Its mirror image below is as far away across the bar, well beyond the half width of 3,
    // so a clockwise turn would fail.
    ExpectColorNear(At(80 + 12, 60 + 12), kGreen, 0.02f, "up-right arm");
    ExpectColorNear(At(80 - 12, 60 - 12), kGreen, 0.02f, "down-left arm");
    ExpectColorNear(At(80 + 12, 60 - 12), SkyAt(48), 0.02f, "down-right stays clear");
}

TEST_F(OverlayTest, RadialFillRunsClockwiseFromTheTop) {
    static Quad2D quarter;
    quarter = Solid(Vec2(80, 60), Vec2(40, 40), Vec4(0, 1, 0, 1));
    quarter.radialFill = 0.25f;
    Layer().AddFiller([](World&, Overlay2D& o) { o.Push(quarter); });
    Draw();
    ExpectColorNear(At(88, 68), kGreen, 0.02f, "top-right quarter");
    for (auto [x, y] : {std::pair{72, 68}, {72, 52}, {88, 52}})
        ExpectColorNear(At(x, y), SkyAt(y), 0.02f,
                        "outside the fill " + std::to_string(x) + "," + std::to_string(y));
    // The registered filler reads this value again on the next Draw. Three quarters clockwise from
    // the top leave only the top-left empty.
    quarter.radialFill = 0.75f;
    Draw();
    ExpectColorNear(At(88, 52), kGreen, 0.02f, "bottom-right");
    ExpectColorNear(At(72, 52), kGreen, 0.02f, "bottom-left");
    ExpectColorNear(At(72, 68), SkyAt(68), 0.02f, "top-left still empty");
}

TEST_F(OverlayTest, TexturesShowUprightAndReuploadWhenChanged) {
    // Rows top first: the top row red, the bottom row blue.
    Texture texture(1, 2, {255, 0, 0, 255, 0, 0, 255, 255});
    static const Texture* shown;
    shown = &texture;
    Layer().AddFiller([](World&, Overlay2D& o) {
        Quad2D q;
        q.center = Vec2(80, 60);
        q.size = Vec2(40, 40);
        q.texture = shown;
        o.Push(q);
    });
    Draw();
    // The quad spans y from 40 to 80; both checks stay near its ends, away from the middle where
    // the two texels may blend.
    ExpectColorNear(At(80, 75), Vec3(1, 0, 0), 0.05f, "top");
    ExpectColorNear(At(80, 45), Vec3(0, 0, 1), 0.05f, "bottom");
    // Byte 1 is the green channel of the first texel, so (255, 0, 0) becomes (255, 255, 0).
    // MarkChanged must follow the edit, as it is what announces the new bytes for upload.
    texture.MutablePixels()[1] = 255;  // top row becomes yellow
    texture.MarkChanged();
    Draw();
    ExpectColorNear(At(80, 75), Vec3(1, 1, 0), 0.05f, "top after the change");
}

}  // namespace
}  // namespace orbit
