#include "platform/physics/Collider.h"
#include "tests/support/TestWorld.h"
#include "world/ChaseCamera.h"

namespace orbit {
namespace {

/// A target with a collider of its own facing +Z on flat ground, and the chase camera behind it.
class ChaseCameraTest : public test::WorldTest {
protected:
    ChaseCameraTest() {
        target.AddComponent<BoxCollider>(Vec3(1.8f, 1.2f, 4.0f));
        chase.target = target.Handle();
    }
    /// How far behind the target the camera stands.
    float Behind() { return -camera.GetTransform().Position().z; }
    void Wall(float behind) {
        SceneObject& wall = world.CreateObject("Wall");
        wall.GetTransform().SetPosition(Vec3(0, 2, -behind));
        wall.AddComponent<BoxCollider>(Vec3(20, 6, 0.4f));
    }

    SceneObject& target = world.CreateObject("Car");
    SceneObject& camera = world.CreateObject("Main Camera");
    ChaseCamera& chase = camera.AddComponent<ChaseCamera>();
};

TEST_F(ChaseCameraTest, StandsBehindThroughItsOwnTargetAndPullsInFrontOfAWall) {
    chase.Snap();
    EXPECT_NEAR(Behind(), chase.distance, 1e-3f) << "the target's own box is looked through";
    Wall(4.0f);
    chase.Snap();
    // In front of the wall's near face (3.8 behind), by the clearance along the line of sight.
    EXPECT_LT(Behind(), 3.8f - 0.2f);
    EXPECT_GT(Behind(), 3.0f);
    Seconds(1.0, 0.02f);
    EXPECT_LT(Behind(), 3.8f) << "easing after the car keeps it out of the wall";
}

}  // namespace
}  // namespace orbit
