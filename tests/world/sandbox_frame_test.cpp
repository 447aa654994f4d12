#include "content/Content.h"
#include "platform/audio/AudioSystem.h"
#include "tests/platform/render_fixture.h"
#include "world/MultiPlayerController.h"

namespace orbit {
namespace {

class SandboxFrameTest : public RenderTest {};

TEST_F(SandboxFrameTest, TheCarOnTheTrackWithTheGroundAroundAndTheSkyAbove) {
    world.SetSystem(std::make_unique<AudioSystem>(world, AudioBackend::Silent));
    RegisterScenes(world);
    world.LoadSceneNow("Sandbox");
    world.Run(60, 1.0f / 60);
    Draw();

    // The car, where the camera projects the middle of its body: blue.
    const Camera* cam = world.FindWithTag("MainCamera")->GetComponent<Camera>();
    const MultiPlayerController* car = world.FindObjectOfType<MultiPlayerController>();
    const Vec3 p =
        cam->WorldToScreenPoint(car->GetTransform().TransformPoint(Vec3(0, 0.25f, -1.5f)));
    ASSERT_GT(p.z, 0.0f);
    const Vec4 body = Pixel(static_cast<int>(p.x), static_cast<int>(p.y));
    EXPECT_GT(body.z, body.x + 0.3f) << body.x << " " << body.y << " " << body.z;
    // Grey track below the car, green grass at the side, the sky at the top.
    const Vec4 track = Pixel(width / 2, height / 8);
    EXPECT_NEAR(track.x, track.z, 0.1f);
    EXPECT_LT(track.y, 0.5f);
    const Vec4 grass = Pixel(width - 3, height / 2);
    EXPECT_GT(grass.y, grass.x + 0.1f) << grass.x << " " << grass.y << " " << grass.z;
    const Vec4 sky = Pixel(width / 2, height - 30);
    EXPECT_GT(sky.z, sky.x + 0.1f);
}

}  // namespace
}  // namespace orbit
