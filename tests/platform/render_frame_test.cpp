/*
 * Draws small scenes and checks the resulting pixels, the renderer's counters or the saved image.
 * Most tests place a camera and a few shapes, draw, then compare chosen pixels with an expected
 * colour or with the sky gradient. Unlit materials are used where an exact colour matters, since
 * lighting would change it. Several tests alter the scene and draw again, so each check speaks for
 * the latest Draw only. Tests that depend on a kind of GL context skip themselves when it is
 * absent.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "platform/render/Material.h"
#include "platform/render/Mesh.h"
#include "platform/render/SoftwareRenderer.h"
#include "platform/render/Texture.h"
#include "render_fixture.h"

namespace orbit {
namespace {

TEST_F(RenderTest, RedSphereAheadFillsTheCentreAndSkyShowsAtTheCorners) {
    AddCamera();
    AddSun();
    AddRenderer(Mesh::Icosphere(2, 1.0f), Material::Create(Vec4(1, 0, 0, 1)), Vec3(0, 0, 5));
    Draw();
    // The sphere is lit, so its shade is not known exactly: the centre is checked against loose
    // bounds that only a clearly red pixel meets.
    const Vec4 centre = Pixel(width / 2, height / 2);
    EXPECT_GT(centre.x, 0.7f);
    EXPECT_LT(centre.y, 0.15f);
    EXPECT_LT(centre.z, 0.15f);
    // The first pair is spelled out because it fixes the element type that the other braces
    // convert to.
    for (auto [x, y] : {std::pair{0, 0}, {width - 1, 0}, {0, height - 1}, {width - 1, height - 1}})
        ExpectColorNear(Vec3(Pixel(x, y)), SkyAt(y), 0.02f,
                        "corner " + std::to_string(x) + "," + std::to_string(y));
    EXPECT_NE(Vec3(Pixel(0, 0)), Vec3(Pixel(0, height - 1))) << "a gradient, not one colour";
}

TEST_F(RenderTest, EveryBuilderIsSeenFromTheCamerasSide) {
    struct Case {
        const char* name;
        std::shared_ptr<Mesh> mesh;
        Quat rotation;
        Vec3 position;
        int pixelOffset;  // from the centre, to the right: the torus is hollow
    };
    // Each shape is placed so that the view axis hits it. The cylinder and cone rise from their
    // origin, so y = -0.5 centres their height of 1. The torus lies flat around Y, and 90 degrees
    // about X turns its hole towards the camera. A shape wound the wrong way would show sky or its
    // far side instead of a front face.
    const Case cases[] = {
        {"icosphere", Mesh::Icosphere(1, 1.0f), Identity(), Vec3(0, 0, 4), 0},
        {"box", Mesh::Box(Vec3(1.5f)), Euler(20, 30, 0), Vec3(0, 0, 4), 0},
        {"cylinder", Mesh::Cylinder(0.8f, 1.0f, 8), Identity(), Vec3(0, -0.5f, 4), 0},
        {"cone", Mesh::Cone(1.0f, 1.0f, 6), Identity(), Vec3(0, -0.5f, 4), 0},
        {"quad", Mesh::Quad(Vec2(2)), Identity(), Vec3(0, 0, 4), 0},
        {"plane", Mesh::Plane(Vec2(2)), Euler(-90, 0, 0), Vec3(0, 0, 4),
         0},  // turned to face the camera
        {"torus", Mesh::Torus(0.8f, 0.4f, 12, 6), Euler(90, 0, 0), Vec3(0, 0, 4), 20},
    };
    AddCamera();
    auto material = Material::Create(Vec4(0, 1, 0, 1));
    material->unlit = true;
    for (const Case& c : cases) {
        MeshRenderer& r = AddRenderer(c.mesh, material, c.position);
        r.GetTransform().SetRotation(c.rotation);
        Draw();
        ExpectColorNear(Vec3(Pixel(width / 2 + c.pixelOffset, height / 2)), Vec3(0, 1, 0), 0.02f,
                        c.name);
        // The torus must also leave its hole open: the exact centre shows sky while the pixel 20
        // to the right shows the tube.
        if (c.pixelOffset)
            ExpectColorNear(Vec3(Pixel(width / 2, height / 2)), SkyAt(height / 2), 0.02f, c.name);
        // All shapes share nearly the same spot, so each is switched off before the next is drawn;
        // otherwise an earlier one could supply the green pixel.
        r.SetEnabled(false);
    }
}

TEST_F(RenderTest, CameraTaggedMainCameraWinsOverTheFirstCamera) {
    SceneObject& first = world.CreateObject("Other camera");
    // Turned to look along -Z, away from the box at z = 3. If the renderer took the first camera
    // it found, the centre would show sky instead of yellow.
    first.GetTransform().SetRotation(AngleAxis(180.0f, Vec3(0, 1, 0)));
    first.AddComponent<Camera>();
    AddCamera();
    auto material = Material::Create(Vec4(1, 1, 0, 1));
    material->unlit = true;
    AddRenderer(Mesh::Box(Vec3(1)), material, Vec3(0, 0, 3));
    Draw();
    ExpectColorNear(Vec3(Pixel(width / 2, height / 2)), Vec3(1, 1, 0), 0.02f,
                    "tagged camera's view");
}

TEST_F(RenderTest, DrawCallsDoNotGrowWithTheNumberOfObjects) {
    // Stands 30 units back so that the whole grid, about 20 units wide and high, is in view;
    // culled objects would lower the instance counts checked below.
    AddCamera(Vec3(0, 0, -30));
    AddSun();
    auto rock = Mesh::Icosphere(1, 0.3f, 0.2f);
    auto grey = Material::Create(Vec4(0.5f, 0.5f, 0.5f, 1));
    auto brown = Material::Create(Vec4(0.5f, 0.3f, 0.1f, 1));
    auto tree = Mesh::Cone(0.3f, 1.0f, 5);
    auto place = [&](int n) {
        for (int i = 0; i < n; ++i) {
            // Fills a 20 by 20 grid, then starts another layer one unit deeper: i = 450 gives x =
            // 10 - 10 = 0, y = 2 - 10 = -8 and z = 1.
            const Vec3 p(static_cast<float>(i % 20) - 10.0f,
                         static_cast<float>(i / 20 % 20) - 10.0f, static_cast<float>(i / 400));
            // Rocks alternate between two materials that differ in colour, yet the expected count
            // of 3 allows them one draw call together.
            AddRenderer(rock, i % 2 ? grey : brown, p);
            AddRenderer(tree, brown, p + Vec3(0, 0.5f, 0));
        }
    };
    place(10);
    Draw();
    const RenderStats few = renderer->Stats();
    // Numbering restarts at 0, so the first ten places are filled twice. That is harmless here,
    // because the test counts instances rather than visible pixels: (10 + 990) * 2 = 2000.
    place(990);
    Draw();
    const RenderStats many = renderer->Stats();
    EXPECT_EQ(few.drawCalls, many.drawCalls);
    EXPECT_EQ(few.drawCalls, 3) << "sky, rocks, trees";
    EXPECT_EQ(many.instances, 2000);
    EXPECT_EQ(many.triangles,
              1000 * static_cast<int>(rock->TriangleCount() + tree->TriangleCount()));

    // Hidden renderers are not drawn: disabled, inactive objects, inactive parents.
    std::vector<MeshRenderer*> all;
    world.FindObjectsOfType(all);
    // Three different renderers are hidden in three ways, each on its own object, so the count
    // must fall by exactly 3, from 2000 to 1997.
    all[0]->SetEnabled(false);
    all[1]->Object().SetActive(false);
    SceneObject& parent = world.CreateObject("Parent");
    all[2]->Object().SetParent(&parent);
    parent.SetActive(false);
    Draw();
    EXPECT_EQ(renderer->Stats().instances, 1997);
}

TEST_F(RenderTest, OnlyWhatCanReachTheViewIsDrawn) {
    AddCamera();
    auto material = Material::Create(Vec4(1, 0, 0, 1));
    material->unlit = true;
    auto ball = Mesh::Icosphere(1, 1.0f);
    AddRenderer(ball, material, Vec3(0, 0, -5));    // behind the camera
    AddRenderer(ball, material, Vec3(60, 0, 5));    // far off to the right
    AddRenderer(ball, material, Vec3(0, 0, 2000));  // beyond the far plane
    Draw();
    // The counter proves that the objects were left out before drawing; a pixel check could not
    // tell that from being drawn outside the frame.
    EXPECT_EQ(renderer->Stats().instances, 0);
    // Centred off screen, but large enough to reach into it.
    MeshRenderer& big = AddRenderer(ball, material, Vec3(6, 0, 5));
    // Scaling the unit ball by 4 makes it span x = 2 to 10. Culling by the centre point, or by the
    // unscaled radius, would wrongly drop it.
    big.GetTransform().SetLocalScale(Vec3(4));
    Draw();
    EXPECT_EQ(renderer->Stats().instances, 1);
    ExpectColorNear(Vec3(Pixel(width - 1, height / 2)), Vec3(1, 0, 0), 0.02f, "right edge");
}

TEST_F(RenderTest, SharedMaterialChangesEveryRendererThatUsesIt) {
    AddCamera();
    auto shared = Material::Create(Vec4(1, 0, 0, 1));
    shared->unlit = true;
    AddRenderer(Mesh::Box(Vec3(1)), shared, Vec3(-1, 0, 4));
    AddRenderer(Mesh::Box(Vec3(1)), shared, Vec3(1, 0, 4));
    // Changed after both renderers were made. Both must turn blue, which holds only if they refer
    // to this one material instead of keeping its earlier colour.
    shared->color = Vec4(0, 0, 1, 1);
    Draw();
    Camera& cam = *world.FindObjectOfType<Camera>();
    for (float x : {-1.0f, 1.0f}) {
        // Aims at the middle of each front face: a box of size 1 centred at z = 4 begins at z =
        // 3.5.
        const Vec3 s = cam.WorldToScreenPoint(Vec3(x, 0, 3.5f));
        ExpectColorNear(Vec3(Pixel(static_cast<int>(s.x), static_cast<int>(s.y))), Vec3(0, 0, 1),
                        0.02f, "box");
    }
}

TEST_F(RenderTest, FogPullsAFarObjectTowardsTheFogColour) {
    AddCamera();
    auto white = Material::Create(Vec4(1));
    white->unlit = true;
    AddRenderer(Mesh::Box(Vec3(40)), white, Vec3(0, 0, 70));  // front face at 50
    Environment& env = world.GetEnvironment();
    env.fogColor = Vec3(0.2f, 0.4f, 0.6f);
    env.fogDensity = 0.03f;

    env.fog = false;
    Draw();
    ExpectColorNear(Vec3(Pixel(width / 2, height / 2)), Vec3(1), 0.02f, "fog off");
    env.fog = true;
    Draw();
    // The share of the object's own colour left at distance 50 is exp(-1.5), about 0.223. White
    // therefore becomes roughly (0.38, 0.53, 0.69), which also shows that fog applies to unlit
    // materials.
    const float keep = std::exp(-0.03f * 50.0f);
    ExpectColorNear(Vec3(Pixel(width / 2, height / 2)), glm::mix(env.fogColor, Vec3(1), keep),
                    0.02f, "fog on");
}

TEST_F(RenderTest, SunAndPointLightsLightWhatTheyFace) {
    AddCamera();
    Light& sun = AddSun();
    auto grey = Material::Create(Vec4(1));
    AddRenderer(Mesh::Quad(Vec2(4)), grey, Vec3(0, 0, 3));
    Environment& env = world.GetEnvironment();
    // With the surroundings black, the sun is the only light, so turning it to the back of the
    // quad must leave the front nearly black.
    env.skyTop = env.skyBottom = env.groundColor = Vec3(0);  // no light from sky or ground
    Draw();
    const float lit = Pixel(width / 2, height / 2).x;
    sun.GetTransform().SetRotation(AngleAxis(180.0f, Vec3(0, 1, 0)));  // now shining at the back
    Draw();
    const float unlit = Pixel(width / 2, height / 2).x;
    EXPECT_GT(lit, 0.9f);
    EXPECT_LT(unlit, 0.05f);

    SceneObject& lamp = world.CreateObject("Lamp");
    lamp.GetTransform().SetPosition(Vec3(0, 0, 2));
    Light& point = lamp.AddComponent<Light>(Light::Type::Point);
    // Green light separates the lamp from the sun: green must rise while red stays dark, since the
    // sun still shines at the back.
    point.color = Vec4(0, 1, 0, 1);
    point.range = 3.0f;
    point.intensity = 2.0f;
    Draw();
    EXPECT_GT(Pixel(width / 2, height / 2).y, 0.5f) << "lit by the lamp in front of it";
    EXPECT_LT(Pixel(width / 2, height / 2).x, 0.05f);
    // The lamp is 1 unit from the quad, so a range of 3 reaches it and 0.5 does not.
    point.range = 0.5f;  // out of reach
    Draw();
    EXPECT_LT(Pixel(width / 2, height / 2).y, 0.05f);
}

TEST_F(RenderTest, EdgesAreSmoothedWhereTheContextOffersSamplesAndNotInThePlainLook) {
    if (renderer->Samples() == 0)
        GTEST_SKIP() << "no multisampling in this context";
    AddCamera();
    auto red = Material::Create(Vec4(1, 0, 0, 1));
    red->unlit = true;
    // The 30 degree turn makes the sides cross the pixel row at a slant, so some pixels are only
    // partly covered.
    AddRenderer(Mesh::Quad(Vec2(2)), red, Vec3(0, 0, 3))
        .GetTransform()
        .SetRotation(AngleAxis(30, Vec3(0, 0, 1)));
    // Along one row the sky is one colour: a pixel between it and the red is a blended edge.
    auto blended = [&] {
        // Each call draws afresh, so the second count reflects the plain look that was switched on
        // in between.
        Draw();
        const int y = height / 2;
        const float sky = SkyAt(y).x;
        int count = 0;
        for (int x = 0; x < width; ++x)
            if (const float r = Pixel(x, y).x; r > sky + 0.1f && r < 0.9f)
                ++count;
        return count;
    };
    EXPECT_GT(blended(), 0);
    renderer->SetPlainLook(true);
    EXPECT_EQ(blended(), 0);
}

TEST_F(RenderTest, ASoftwareRendererDrawsWithoutSamples) {
    if (!IsSoftwareRenderer(window->ContextDescription()))
        GTEST_SKIP() << "drawn on a GPU: " << window->ContextDescription();
    EXPECT_EQ(renderer->Samples(), 0);
}

TEST_F(RenderTest, FrameSavesAsPng) {
    AddCamera();
    Draw();
    const auto path = std::filesystem::temp_directory_path() / "orbit_render_frame.png";
    std::string error;
    ASSERT_TRUE(window->SavePng(path.string(), error)) << error;
    std::ifstream in(path, std::ios::binary);
    char signature[8] = {};
    in.read(signature, 8);
    // A PNG file begins with one non-letter byte followed by the letters P, N, G, hence the offset
    // of 1.
    EXPECT_EQ(std::string(signature + 1, 3), "PNG");
    std::filesystem::remove(path);
    // A folder that does not exist makes the write fail, which must be reported through the return
    // value and the message.
    EXPECT_FALSE(window->SavePng("/nonexistent-dir/frame.png", error));
    EXPECT_NE(error.find("render:"), std::string::npos);
}

TEST(WindowDeathTest, FailureNamesWhatWasAskedAndWhatSdlSaid) {
    // In a fresh process: video, once started, stays started.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The threadsafe style runs the test again in a new process. The driver is forced with a final
    // 1, unlike in the fixture, and the child exits with 0 only when opening failed. The pattern
    // is matched against what the child prints to stderr.
    EXPECT_EXIT(
        {
            setenv("SDL_VIDEODRIVER", "no-such-driver", 1);
            std::string error;
            auto window = Window::Open(WindowSettings{}, error);
            std::fprintf(stderr, "%s\n", error.c_str());
            std::_Exit(window ? 1 : 0);
        },
        ::testing::ExitedWithCode(0),
        "render: cannot start SDL video \\(driver no-such-driver\\): ");
}

// After a context loss every mesh and texture is uploaded again into the new objects.
TEST_F(RenderTest, RebuildingAfterAContextLossDrawsTheSameFrame) {
    AddCamera();
    auto material = Material::Create(Vec4(1));
    material->unlit = true;
    material->mainTexture = std::make_shared<Texture>(1, 1, std::vector<uint8_t>{40, 200, 90, 255});
    AddRenderer(Mesh::Quad(Vec2(2)), material, Vec3(0, 0, 4));
    Draw();
    // A copy is needed because the next Draw overwrites the buffer.
    const std::vector<uint8_t> before = pixels;
    // Makes sure the first frame really shows the texture; otherwise two frames that both lack it
    // would compare equal.
    ExpectColorNear(Vec3(Pixel(width / 2, height / 2)), Vec3(40, 200, 90) / 255.0f, 0.02f,
                    "the textured quad");
    renderer->RebuildAfterContextLoss();
    Draw();
    // Compares every byte of the frame, with no tolerance, so any resource restored differently in
    // view would show.
    EXPECT_EQ(pixels, before);
}

}  // namespace
}  // namespace orbit
