/*
 * Checks that CameraShake moves the picture through the camera's view offset and leaves its
 * transform alone, and that distance or the reduce-motion setting can keep a blast from shaking
 * it. The fixture sets a motionless player at the origin and a camera above it. A test then sets
 * off a blast with the static ShakeNear and samples the offset over the frames that follow.
 */
#include "core/PlayerController.h"
#include "meta/StoredKeys.h"
#include "platform/physics/Collider.h"
#include "platform/physics/RigidBody.h"
#include "platform/render/Camera.h"
#include "services/CameraShake.h"
#include "tests/support/TestWorld.h"

namespace orbit {
namespace {

/// A player at the origin and a camera above it that can shake.
class CameraShakeTest : public test::WorldTest {
protected:
    CameraShakeTest() {
        SceneObject& car = world.CreateObject("car");
        car.SetTag("Player");
        RigidBody::Settings s;
        // Without gravity or speed the car stays at the origin, so a blast's position is also its
        // distance from the player.
        s.useGravity = false;
        car.AddComponent<RigidBody>(s);
        car.AddComponent<BoxCollider>();
        car.AddComponent<PlayerController>().moveSpeed = 0.0f;
        SceneObject& o = world.CreateObject("Main Camera");
        o.GetTransform().SetPosition(Vec3(0, 10, -3));
        camera = &o.AddComponent<Camera>();
        shake = &o.AddComponent<CameraShake>();
        Frames(1);
    }
    /// The largest view offset over half a second.
    float Biggest() {
        float most = 0.0f;
        for (int i = 0; i < 30; ++i) {
            Frames(1);
            most = std::max(most, glm::length(camera->viewOffset));
        }
        return most;
    }
    Camera* camera = nullptr;
    CameraShake* shake = nullptr;
};

TEST_F(CameraShakeTest, ABlastNearThePlayerMovesTheViewOnlyAndSettles) {
    const glm::mat4 still = camera->ViewMatrix();
    CameraShake::ShakeNear(world, Vec3(1, 0, 0), 1.0f);
    Frames(2);
    EXPECT_NE(camera->ViewMatrix(), still);
    EXPECT_EQ(camera->GetTransform().Position(), Vec3(0, 10, -3)) << "the camera itself stays";
    EXPECT_LE(Biggest(), shake->maxOffset);
    Seconds(1.0);
    // Exact comparisons: the shake has to end at zero, not fade towards it, for the view matrix to
    // equal the saved one.
    EXPECT_EQ(shake->Strength(), 0.0f);
    EXPECT_EQ(camera->viewOffset, Vec3(0.0f));
    EXPECT_EQ(camera->ViewMatrix(), still);
}

TEST_F(CameraShakeTest, FarBlastsAndReduceMotionShakeNothing) {
    struct Case {
        const char* what;
        Vec3 at;
        int reduceMotion;
        bool shakes;
    };
    // At this strength the reach ends somewhere between 7 and 13 units.
    const Case cases[] = {
        {"beside the player", Vec3(2, 0, 0), 0, true},
        {"halfway out", Vec3(7, 0, 0), 0, true},
        {"beyond its reach", Vec3(13, 0, 0), 0, false},
        {"beside the player, reduce motion on", Vec3(2, 0, 0), 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        world.Store().SetInt(keys::kReduceMotion, c.reduceMotion);
        CameraShake::ShakeNear(world, c.at, 0.8f);
        EXPECT_EQ(Biggest() > 0.0f, c.shakes);
        // Lets this shake die down, or the next case would measure what is left of it.
        Seconds(1.0);
    }
}

}  // namespace
}  // namespace orbit
