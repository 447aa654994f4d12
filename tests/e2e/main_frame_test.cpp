#include "content/Content.h"
#include "platform/audio/AudioSystem.h"
#include "tests/platform/render_fixture.h"

namespace orbit {
namespace {

class MainFrameTest : public RenderTest {};

/// Average colour of the pixels within `r` of (x, y).
Vec3 Around(const std::vector<uint8_t>& rgba, int w, int h, int x, int y, int r) {
    Vec3 sum(0.0f);
    int n = 0;
    for (int py = std::max(0, y - r); py <= std::min(h - 1, y + r); ++py)
        for (int px = std::max(0, x - r); px <= std::min(w - 1, x + r); ++px) {
            const uint8_t* p = &rgba[(static_cast<size_t>(py) * w + px) * 4];
            sum += Vec3(p[0], p[1], p[2]);
            ++n;
        }
    return sum / static_cast<float>(n);
}

TEST_F(MainFrameTest, PlanetAtTheCentreAndTheVehicleInView) {
    world.SetSystem(std::make_unique<AudioSystem>(world, AudioBackend::Silent));
    RegisterScenes(world);
    world.LoadSceneNow("Main");
    world.Find("MeteorSpawner")->SetActive(false);  // nothing but the planet and the vehicle
    world.Run(120, 1.0f / 60);
    renderer->Render(world);
    std::vector<uint8_t> rgba;
    int w = 0, h = 0;
    ASSERT_TRUE(window->ReadPixels(rgba, w, h));

    // The middle of the screen, below the vehicle, is the green planet.
    const Vec3 ground = Around(rgba, w, h, w / 2, h / 4, 2);
    EXPECT_GT(ground.y, ground.x + 30.0f) << ground.x << " " << ground.y << " " << ground.z;
    EXPECT_GT(ground.y, ground.z + 30.0f);

    // The vehicle, where the camera projects it, is in front of the planet: red body or white cab.
    const Camera* cam = world.FindWithTag("MainCamera")->GetComponent<Camera>();
    // Its body (the chosen vehicle's first shape): the vehicle's origin is at its base, between
    // the wheels.
    const SceneObject* model = world.FindWithTag("Player")->FindDescendant("Body");
    ASSERT_NE(model, nullptr);
    const SceneObject* body = model->Child(size_t{0});
    ASSERT_NE(body, nullptr);
    const Vec3 p = cam->WorldToScreenPoint(body->GetTransform().Position());
    ASSERT_GT(p.z, 0.0f);
    ASSERT_GE(p.x, 0.0f);
    ASSERT_LT(p.x, static_cast<float>(w));
    const Vec3 car = Around(rgba, w, h, static_cast<int>(p.x), static_cast<int>(p.y), 1);
    const bool red = car.x > car.y + 60.0f;
    const bool white = car.x > 180.0f && car.y > 180.0f && car.z > 180.0f;
    EXPECT_TRUE(red || white) << car.x << " " << car.y << " " << car.z;
}

}  // namespace
}  // namespace orbit
