#include <array>
#include <cmath>

#include "platform/physics/WheelCollider.h"
#include "tests/platform/physics_fixture.h"

namespace orbit::test {
namespace {

constexpr float kG = 9.81f;

/// A box car of `mass` kg on four wheels at (+-0.8, 0, +-1.3) of its object, over a flat ground
/// whose top is at y = 0.
class WheelColliderTest : public PhysicsTest {
protected:
    WheelColliderTest() { StaticBox(Vec3(0, -0.5f, 0), Vec3(200, 1, 200)); }

    SceneObject& Car(Vec3 position, WheelCollider::Settings s = Wheel(), float mass = 1000.0f) {
        SceneObject& car = world.CreateObject("Car");
        car.GetTransform().SetPosition(position);
        RigidBody::Settings body;
        body.mass = mass;
        car.AddComponent<RigidBody>(body);
        // The chassis sits high enough never to touch the ground itself.
        car.AddComponent<BoxCollider>(Vec3(1.6f, 0.2f, 3.0f)).SetCenter(Vec3(0, 0.3f, 0));
        const Vec3 mounts[] = {
            {-0.8f, 0, 1.3f}, {0.8f, 0, 1.3f}, {-0.8f, 0, -1.3f}, {0.8f, 0, -1.3f}};
        for (size_t i = 0; i < 4; ++i) {
            SceneObject& w = car.AddChild("Wheel" + std::to_string(i));
            w.GetTransform().SetLocalPosition(mounts[i]);
            wheels[i] = &w.AddComponent<WheelCollider>(s);
        }
        return car;
    }

    static WheelCollider::Settings Wheel() {
        WheelCollider::Settings s;
        s.radius = 0.35f;
        s.suspensionDistance = 0.3f;
        s.spring = 30000.0f;
        s.damper = 4000.0f;
        s.grip = 1.0f;
        return s;
    }

    void Drive(float motor, float brake, int first = 2) {
        for (int i = first; i < 4; ++i) {
            wheels[i]->SetMotorTorque(motor);
            wheels[i]->SetBrakeTorque(brake);
        }
    }

    std::array<WheelCollider*, 4> wheels{};
};

TEST_F(WheelColliderTest, ACarAtRestSettlesOnItsSuspensionAtTheExpectedHeight) {
    for (float spring : {20000.0f, 40000.0f}) {
        SCOPED_TRACE(spring);
        WheelCollider::Settings s = Wheel();
        s.spring = spring;
        SceneObject& car = Car(Vec3(spring / 1000.0f, 0.6f, 0), s);
        Steps(200);
        // Each spring carries a quarter of the weight.
        const float compression = 1000.0f * kG / 4.0f / spring;
        EXPECT_NEAR(car.GetTransform().Position().y, s.radius + s.suspensionDistance - compression,
                    2e-3f);
        EXPECT_NEAR(glm::length(car.Body()->Velocity()), 0.0f, 2e-3f);
        EXPECT_NEAR(car.GetTransform().Position().z, 0.0f, 0.01f);
        for (WheelCollider* w : wheels) {
            WheelHit hit;
            ASSERT_TRUE(w->GetGroundHit(hit));
            EXPECT_NEAR(hit.point.y, 0.0f, 1e-3f);
            EXPECT_NEAR(hit.normal.y, 1.0f, 1e-5f);
            EXPECT_EQ(hit.forwardSlip, 0.0f);
            // The mesh's place: the wheel's centre a radius above the ground, its axle across.
            Vec3 p;
            Quat q;
            w->GetWorldPose(p, q);
            EXPECT_NEAR(p.y, s.radius, 2e-3f);
            EXPECT_GT((q * Vec3(1, 0, 0)).x, 0.9999f);
        }
        world.Destroy(car);
        Steps(1);
    }
}

TEST_F(WheelColliderTest, ASuspensionExtendingFastNeverPullsTheCarDown) {
    // A rebound: the car leaps up off its settled springs, its wheels still on the ground.
    SceneObject& car = Car(Vec3(0, 0.6f, 0));
    Steps(200);
    ASSERT_TRUE(wheels[0]->IsGrounded());
    const float up = 3.0f;
    car.Body()->SetVelocity(Vec3(0, up, 0));
    Steps(1);
    ASSERT_TRUE(wheels[0]->IsGrounded()) << "the step should start on the ground";
    // Gravity slows it; the springs may push it on, but the damper must not hold it back.
    EXPECT_GE(car.Body()->Velocity().y, up - kG * kStep - 1e-3f);
}

TEST_F(WheelColliderTest, AWheelOffTheGroundReportsNoContact) {
    SceneObject& car = Car(Vec3(0, 5, 0));
    car.Body()->SetUseGravity(false);
    Steps(3);
    for (WheelCollider* w : wheels) {
        WheelHit hit;
        hit.normal = Vec3(1);
        EXPECT_FALSE(w->GetGroundHit(hit));
        EXPECT_FALSE(w->IsGrounded());
        EXPECT_EQ(hit.normal, Vec3(0.0f));
        EXPECT_EQ(hit.forwardSlip, 0.0f);
        // Hanging at full extension.
        Vec3 p;
        Quat q;
        w->GetWorldPose(p, q);
        EXPECT_NEAR(p.y, 5.0f - Wheel().suspensionDistance, 1e-4f);
    }
    EXPECT_EQ(car.Body()->Velocity(), Vec3(0.0f));

    // Just out of reach of the ground, a disabled wheel, or one on an inactive object: no contact.
    car.GetTransform().SetPosition(Vec3(0, Wheel().radius + Wheel().suspensionDistance + 0.01f, 0));
    Steps(1);
    EXPECT_FALSE(wheels[0]->IsGrounded());
    car.GetTransform().SetPosition(Vec3(0, 0.6f, 0));
    wheels[1]->SetEnabled(false);
    wheels[2]->Object().SetActive(false);
    Steps(1);
    EXPECT_TRUE(wheels[0]->IsGrounded());
    EXPECT_FALSE(wheels[1]->IsGrounded());
    EXPECT_FALSE(wheels[2]->IsGrounded());
}

TEST_F(WheelColliderTest, RaysSeeThroughTriggersAndTheCarsOwnColliders) {
    SceneObject& zone = StaticBox(Vec3(0, 0.3f, 0), Vec3(10, 0.2f, 10), "Zone");
    zone.GetComponent<BoxCollider>()->SetTrigger(true);
    SceneObject& car = Car(Vec3(0, 0.6f, 0));
    // A collider of the car's own hanging below a wheel's mount.
    car.AddChild("Skirt")
        .AddComponent<BoxCollider>(Vec3(0.2f))
        .SetCenter(Vec3(-0.8f, -0.25f, 1.3f));
    Steps(100);
    WheelHit hit;
    ASSERT_TRUE(wheels[0]->GetGroundHit(hit));
    EXPECT_NEAR(hit.point.y, 0.0f, 1e-3f);
}

TEST_F(WheelColliderTest, MotorTorquePushesWithinGripAndSpinsBeyondIt) {
    SceneObject& car = Car(Vec3(0, 0.6f, 0));
    Steps(100);
    // 2 x 175 N m on 0.35 m wheels: 1000 N on a tonne, less the rolling resistance.
    Drive(175.0f, 0.0f);
    Steps(50);
    const Vec3 v = car.Body()->Velocity();
    const float pull = 1000.0f - Wheel().rollingResistance * 1000.0f * kG;
    EXPECT_NEAR(v.z, pull / 1000.0f * 50 * kStep, 0.02f);
    EXPECT_NEAR(v.x, 0.0f, 5e-3f);
    WheelHit hit;
    ASSERT_TRUE(wheels[3]->GetGroundHit(hit));
    EXPECT_EQ(hit.forwardSlip, 0.0f);

    // Ten times the grip: the rear wheels spin, the push stays at what the grip gives.
    Drive(10 * 1000.0f * kG / 4.0f * 0.35f, 0.0f);
    const float before = car.Body()->Velocity().z;
    Steps(25);
    ASSERT_TRUE(wheels[3]->GetGroundHit(hit));
    EXPECT_GT(hit.forwardSlip, 0.8f);
    const float accel = (car.Body()->Velocity().z - before) / (25 * kStep);
    EXPECT_GT(accel, 0.3f * kG);
    EXPECT_LT(accel, 0.6f * kG);
    ASSERT_TRUE(wheels[0]->GetGroundHit(hit));
    EXPECT_EQ(hit.forwardSlip, 0.0f);
}

TEST_F(WheelColliderTest, BrakesStopTheCarAndHoldItAgainstTheMotor) {
    SceneObject& car = Car(Vec3(0, 0.6f, 0));
    Steps(100);
    car.Body()->SetVelocity(Vec3(0, 0, 10));
    // A locked wheel skids: its slip shows against the direction of travel.
    Drive(0.0f, 1e9f, 0);
    Steps(2);
    WheelHit hit;
    ASSERT_TRUE(wheels[0]->GetGroundHit(hit));
    EXPECT_LT(hit.forwardSlip, -0.5f);
    Steps(150);
    EXPECT_NEAR(glm::length(car.Body()->Velocity()), 0.0f, 0.05f);

    // A brake stronger than the motor holds the car where it is.
    Drive(0.0f, 0.0f, 0);
    const float z = car.GetTransform().Position().z;
    Drive(300.0f, 600.0f);
    Steps(100);
    EXPECT_NEAR(car.GetTransform().Position().z, z, 0.02f);
    // The motor alone moves it.
    Drive(300.0f, 0.0f);
    Steps(50);
    EXPECT_GT(car.GetTransform().Position().z, z + 0.5f);
}

TEST_F(WheelColliderTest, SteeredFrontWheelsTurnTheCarToTheRight) {
    SceneObject& car = Car(Vec3(0, 0.6f, 0));
    Steps(100);
    car.Body()->SetVelocity(Vec3(0, 0, 8));
    wheels[0]->SetSteerAngle(15.0f);
    wheels[1]->SetSteerAngle(15.0f);
    Steps(50);
    // Heading and path both bend towards +x; the body stays upright.
    const Vec3 forward = car.GetTransform().Forward();
    EXPECT_GT(forward.x, 0.3f);
    EXPECT_GT(car.GetTransform().Position().x, 1.0f);
    EXPECT_GT(car.GetTransform().Up().y, 0.99f);
    Vec3 p;
    Quat q;
    wheels[0]->GetWorldPose(p, q);
    // The mesh turns with the steer angle about the car's up axis (rolling leaves its axle be).
    const Vec3 axle = q * Vec3(1, 0, 0);
    const Transform& t = car.GetTransform();
    EXPECT_NEAR(std::atan2(-glm::dot(axle, t.Forward()), glm::dot(axle, t.Right())) * kRadToDeg,
                15.0f, 0.5f);
}

}  // namespace
}  // namespace orbit::test
