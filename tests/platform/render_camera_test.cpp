/*
 * Checks that a camera's projection from world to screen and its rays from screen to world agree
 * with each other and with the engine's axes. Screen points are in pixels from the bottom left,
 * with the depth along the camera's forward in z. Each test gets a fresh world and sets the screen
 * size itself where exact pixels matter.
 */
#include <gtest/gtest.h>

#include "platform/loop/World.h"
#include "platform/render/Camera.h"
#include "platform/store/KeyValueStore.h"

namespace orbit {
namespace {

// No window: projection works on World::ScreenSize alone.
class CameraTest : public ::testing::Test {
protected:
    Camera& MakeCamera(Vec3 position, Quat rotation) {
        SceneObject& o = world.CreateObject("Camera");
        o.GetTransform().SetPositionAndRotation(position, rotation);
        Camera& c = o.AddComponent<Camera>();
        // Set explicitly because the edge test relies on a half angle of 30 degrees.
        c.fieldOfView = 60.0f;
        return c;
    }
    World world;
};

TEST_F(CameraTest, AxesFollowTheLeftHandedViewWithOriginBottomLeft) {
    world.SetScreenSize(Vec2(800, 600));
    Camera& cam = MakeCamera(Vec3(0), Identity());
    const Vec3 ahead = cam.WorldToScreenPoint(Vec3(0, 0, 10));
    EXPECT_NEAR(ahead.x, 400.0f, 1e-3f);
    EXPECT_NEAR(ahead.y, 300.0f, 1e-3f);
    EXPECT_NEAR(ahead.z, 10.0f, 1e-5f);
    const Vec3 right = cam.WorldToScreenPoint(Vec3(1, 0, 10));
    const Vec3 up = cam.WorldToScreenPoint(Vec3(0, 1, 10));
    EXPECT_GT(right.x, 400.0f);
    EXPECT_NEAR(right.y, 300.0f, 1e-3f);
    EXPECT_GT(up.y, 300.0f);
    // A point on the top edge of the vertical field of view lands on the top row.
    const float edge = 10.0f * std::tan(30.0f * kDegToRad);
    // At depth 10 the view reaches 10 * tan(30) = 5.77 units above its centre, which maps to the
    // screen's full height of 600.
    EXPECT_NEAR(cam.WorldToScreenPoint(Vec3(0, edge, 10)).y, 600.0f, 1e-2f);
    EXPECT_LT(cam.WorldToScreenPoint(Vec3(0, 0, -5)).z, 0.0f) << "behind the camera";
}

TEST_F(CameraTest, DepthIsMeasuredAlongTheCamerasForward) {
    // Yawed +90 degrees the camera looks along +X.
    Camera& cam = MakeCamera(Vec3(2, 0, 0), AngleAxis(90.0f, Vec3(0, 1, 0)));
    // The camera stands at x = 2 and the point at x = 12, so the depth is 10 and not the point's
    // own coordinate.
    const Vec3 p = cam.WorldToScreenPoint(Vec3(12, 0, 0));
    const Vec2 size = world.ScreenSize();
    EXPECT_NEAR(p.x, size.x / 2, 1e-2f);
    EXPECT_NEAR(p.y, size.y / 2, 1e-2f);
    EXPECT_NEAR(p.z, 10.0f, 1e-4f);
}

TEST_F(CameraTest, ScreenRayRoundTripsThroughWorldToScreen) {
    world.SetScreenSize(Vec2(1280, 720));
    const Quat rotations[] = {Identity(), Euler(20, 130, 0), Euler(-70, 10, 35),
                              LookRotation(Vec3(0, -1, 0.2f))};
    // The centre, two opposite corners and two points between, so errors that vanish on the view
    // axis still show.
    const Vec2 pixels[] = {{640, 360}, {0, 0}, {1279, 719}, {100, 600}, {1000, 50}};
    for (const Quat& rotation : rotations) {
        Camera& cam = MakeCamera(Vec3(3, -4, 7), rotation);
        for (Vec2 px : pixels) {
            const Ray ray = cam.ScreenPointToRay(px);
            EXPECT_NEAR(glm::length(ray.direction), 1.0f, 1e-5f);
            // The ray starts on the near plane.
            const Vec3 origin = cam.WorldToScreenPoint(ray.origin);
            EXPECT_NEAR(origin.z, cam.nearPlane, 1e-4f);
            for (float distance : {1.0f, 25.0f, 400.0f}) {
                const Vec3 back = cam.WorldToScreenPoint(ray.GetPoint(distance));
                EXPECT_NEAR(back.x, px.x, 0.05f) << "distance " << distance;
                EXPECT_NEAR(back.y, px.y, 0.05f) << "distance " << distance;
                // Off the centre, depth grows by less than the distance along the ray, so only its
                // increase is checked.
                EXPECT_GT(back.z, origin.z);
            }
        }
    }
}

}  // namespace
}  // namespace orbit
