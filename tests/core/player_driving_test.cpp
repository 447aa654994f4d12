/*
 * Checks how the vehicle is steered and moved over the planet, and how the camera follows it. The
 * driving tests store a control scheme, load a scene, set raw input and then read the steering
 * value, the wheel angles or the vehicle's transform after fixed steps. The scheme has to be
 * stored before the load, because the scene keeps just the matching on-screen control. The camera
 * tests need no scene: they place a target by hand and watch the camera close in step by step.
 */
#include "core/FauxGravityAttractor.h"
#include "core/FauxGravityBody.h"
#include "core/PlayerController.h"
#include "core/SmoothFollow.h"
#include "platform/input/Input.h"
#include "platform/physics/Collider.h"
#include "platform/physics/RigidBody.h"
#include "platform/render/Camera.h"
#include "platform/store/KeyValueStore.h"
#include "platform/ui/ArrowButtons.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/FixedJoystick.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/SteeringWheel.h"
#include "tests/support/TestScene.h"
#include "tests/support/TestWorld.h"

namespace orbit {
namespace {

/// A planet, a vehicle with four wheels, a camera and the three on-screen controls.
class DrivingTest : public test::WorldTest {
protected:
    DrivingTest() {
        world.RegisterScene("Game", [this](World& w) { Build(w); });
        // Both names use the same builder, so a difference in behaviour between them can come only
        // from the scene's name.
        world.RegisterScene("Menu 1", [this](World& w) { Build(w); });
    }
    void Build(World& w) {
        test::AddPlanet(w);
        SceneObject& car = test::AddVehicle(w, Vec3(1.0f, 1.0f, 2.0f));
        auto& pc = car.AddComponent<PlayerController>();
        pc.rotationSpeed = 50.0f;
        for (const char* tag : {"Wheel", "Wheel", "BWheel", "BWheel"})
            car.AddChild(tag).SetTag(tag);
        SceneObject& cam = w.CreateObject("Main Camera");
        cam.SetTag("MainCamera");
        cam.AddComponent<Camera>();
        SceneObject& canvas = w.CreateObject("Canvas");
        canvas.AddComponent<Canvas>();
        auto control = [&](const char* name) -> SceneObject& {
            SceneObject& o = canvas.AddChild(name);
            o.SetTag("Control");
            o.AddComponent<RectTransform>();
            return o;
        };
        control("Fixed Joystick").AddComponent<FixedJoystick>();
        control("Arrows").AddComponent<ArrowButtons>();
        control("SteeringWheel").AddComponent<SteeringWheel>();
    }
    void Start(const char* scene, int scheme) {
        // kAbsent leaves the store as it is and does not remove the key, so the value counts as
        // absent only if nothing was stored before.
        if (scheme != kAbsent)
            world.Store().SetInt("ControlsHSelectorValue", scheme);
        world.LoadSceneNow(scene);
        world.Frame(0.02f);
    }
    // World lookup by name does not return a control that the chosen scheme has put away, so null
    // stands for not visible.
    bool Visible(const char* name) { return world.Find(name) != nullptr; }
    PlayerController& Player() { return *PlayerController::instance(); }
    Input& In() { return world.System<Input>(); }
    // Far from the schemes under test, since -1 is itself tried as a stored value.
    static constexpr int kAbsent = -1000;
};

TEST_F(DrivingTest, SchemesKeepTheirControlAndSteer) {
    struct Case {
        int stored;
        const char* visible;  // nullptr: none
        float fullRight;      // steering value with the control at full right
    };
    // The absent case has to come first: later rounds write the key and nothing removes it. The
    // values 4 and -1 match no scheme, so no control is left and the steering stays 0.
    for (const Case c : {Case{kAbsent, "Fixed Joystick", 1.5f}, Case{0, "Fixed Joystick", 1.5f},
                         Case{1, "Arrows", 1.5f}, Case{2, "SteeringWheel", 2.5f},
                         Case{3, nullptr, 3.0f}, Case{4, nullptr, 0.0f}, Case{-1, nullptr, 0.0f}}) {
        Start("Game", c.stored);
        for (const char* name : {"Fixed Joystick", "Arrows", "SteeringWheel"})
            EXPECT_EQ(Visible(name), c.visible && std::string(name) == c.visible)
                << c.stored << name;
        // Key and tilt are both set to full right, so one loop body serves the schemes whichever
        // input they read.
        In().SetKey(Key::Right, true);
        In().SetAcceleration(Vec3(1.0f, 0.0f, 0.0f));
        Seconds(1.0);  // the wheel eases towards full turn
        EXPECT_NEAR(Player().Steering(), c.fullRight, 1e-4f) << c.stored;
        // Input outlives the scene, so it is put back to rest before the next scheme is loaded.
        In().SetKey(Key::Right, false);
        In().SetAcceleration(Vec3(0.0f, 0.0f, -1.0f));
        world.Store().SetInt("ControlsHSelectorValue", 0);
    }
}

TEST_F(DrivingTest, MenuSceneDrivesStraight) {
    Start("Menu 1", 0);
    In().SetKey(Key::Right, true);
    Frames(30);
    // The same stored scheme and key give 1.5 in "Game"; here the key must have no effect.
    EXPECT_EQ(Player().Steering(), 0.0f);
}

TEST_F(DrivingTest, WheelAnglesFollowSteering) {
    Start("Game", 0);
    In().SetKey(Key::Left, true);
    Frames(3, 0.02f);
    std::vector<SceneObject*> front = world.FindAllWithTag("Wheel");
    ASSERT_EQ(front.size(), 2u);
    for (SceneObject* w : front) {
        const Vec3 e = w->GetTransform().LocalEulerAngles();
        // Steering -1.5 at 0.02 s and 50 deg/s: 20 * -1.5 = -30 degrees of yaw.
        EXPECT_NEAR(e.y, 330.0f, 0.01f);
        EXPECT_GE(e.x, 0.0f);
        EXPECT_LT(e.x, 50.0f);
        EXPECT_FLOAT_EQ(e.x, std::round(e.x));  // whole degrees 0..49
    }
    SceneObject* rear = world.FindAllWithTag("BWheel")[0];
    const float before = rear->GetTransform().LocalEulerAngles().x;
    world.Frame(0.02f);
    // The rear wheels roll 5 degrees per frame. Adding 360 before fmod covers the wrap: from 358
    // to 3 gives 3 - 358 + 360 = 5.
    EXPECT_NEAR(std::fmod(rear->GetTransform().LocalEulerAngles().x - before + 360.0f, 360.0f),
                5.0f, 0.01f);
}

TEST_F(DrivingTest, MovesForwardAndYawsPerStep) {
    Start("Game", 0);
    Frames(50, 0.02f);  // settle on the surface
    SceneObject& car = *world.FindWithTag("Player");
    const Vec3 p0 = car.GetTransform().Position();
    const Vec3 f0 = car.GetTransform().Forward();
    world.Frame(0.02f);
    const Vec3 p1 = car.GetTransform().Position();
    // 10 units per second for 0.02 s along the heading (the pull bends it a little).
    EXPECT_NEAR(glm::dot(p1 - p0, f0), 0.2f, 0.01f);

    In().SetKey(Key::Right, true);
    // This first frame with the key down is not measured. The axes are taken after it, so the
    // measured step begins with the steering already applied.
    world.Frame(0.02f);
    const Vec3 forward = car.GetTransform().Forward();
    const Vec3 right = car.GetTransform().Right();
    world.Frame(0.02f);
    // 1.5 * 50 * 0.02 = 1.5 degrees to the right; standing up on the curved surface only pitches.
    const Vec3 turned = car.GetTransform().Forward();
    // Measures the new heading against the old right and forward axes. The pitch from the curved
    // ground lies mostly along the old up axis, which is left out here.
    const float yaw = std::atan2(glm::dot(turned, right), glm::dot(turned, forward)) * kRadToDeg;
    EXPECT_NEAR(yaw, 1.5f, 0.02f);
}

TEST_F(DrivingTest, AtRestFollowsAGreatCircle) {
    Start("Game", 0);
    SceneObject& car = *world.FindWithTag("Player");
    // The right axis is the normal of the plane through the heading and the planet's centre. A
    // drive along a great circle stays in that plane, so the dot product stays near 0. In 4 s at
    // 10 units per second the car covers about 40 of the 66 units round.
    const Vec3 planeNormal = car.GetTransform().Right();
    Seconds(4.0, 0.02f);
    const Vec3 p = car.GetTransform().Position();
    EXPECT_NEAR(glm::dot(Normalize(p), planeNormal), 0.0f, 0.01f);
    EXPECT_NEAR(glm::length(p), 10.5f, 0.15f);
}

class FollowTest : public test::WorldTest {};

TEST_F(FollowTest, ConvergesOnOffsetAndFacesCentre) {
    SceneObject& target = world.CreateObject("car");
    target.GetTransform().SetPositionAndRotation(
        Normalize(Vec3(1, 1, 0)) * 10.0f, FromToRotation(Vec3(0, 1, 0), Normalize(Vec3(1, 1, 0))));
    SceneObject& cam = world.CreateObject("cam");
    auto& f = cam.AddComponent<SmoothFollow>();
    f.offset = Vec3(0, 20, -6);
    f.rotationSmoothness = 0.1f;
    world.Frame(0.02f);
    EXPECT_EQ(cam.GetTransform().Position(), Vec3(0.0f)) << "no target: stays";
    f.target = target.Handle();
    // The offset is turned by the target's rotation but not added to its position: the camera's
    // goal is measured from the planet's centre. It therefore lies 20 units up from the centre,
    // not from the car.
    const Vec3 desired = target.GetTransform().Rotation() * f.offset;
    float lastDistance = glm::distance(cam.GetTransform().Position(), desired);
    for (int i = 0; i < 2000; ++i) {
        world.Frame(0.02f);
        const float d = glm::distance(cam.GetTransform().Position(), desired);
        // The distance may never grow beyond rounding error, so a follow that swings past the goal
        // fails at once.
        ASSERT_LE(d, lastDistance + 1e-4f);  // approaches without overshoot
        lastDistance = d;
    }
    EXPECT_LT(lastDistance, 0.01f);
    const Vec3 towardsCentre = -Normalize(cam.GetTransform().Position());
    EXPECT_GT(glm::dot(cam.GetTransform().Forward(), towardsCentre), 0.999f);
}

TEST_F(FollowTest, EachStepClosesAFixedFractionOfTheTurn) {
    SceneObject& target = world.CreateObject("car");
    target.GetTransform().SetPosition(Vec3(0, 10, 0));
    SceneObject& cam = world.CreateObject("cam");
    auto& f = cam.AddComponent<SmoothFollow>();
    f.target = target.Handle();
    f.offset = Vec3(0, 20, 0);
    f.smoothness = 0.0001f;
    const Quat aim = LookRotation(Vec3(0, -1, 0), Vec3(0, 1, 0));
    // The camera already stands at its goal, so only the 10 degrees of turn are left to close.
    cam.GetTransform().SetPositionAndRotation(Vec3(0, 20, 0), aim * AngleAxis(10, Vec3(1, 0, 0)));
    world.Frame(0.02f);
    const float a0 = Angle(cam.GetTransform().Rotation(), aim);
    world.Frame(0.02f);
    const float a1 = Angle(cam.GetTransform().Rotation(), aim);
    // The ratio of two successive angles is compared, so the result does not depend on how the
    // first frame went.
    EXPECT_NEAR(a1 / a0, 0.998f, 2e-4f);  // 0.2 % of the remaining turn per step
}

}  // namespace
}  // namespace orbit
