/*
 * Checks the pull of a spherical planet on rigid bodies: its strength, how bodies are turned
 * upright, and the mode that pins them to the surface. The fixture sets up a planet of radius 10
 * at the origin, and each test adds a body and steps the world. Bodies reach the planet through
 * the attractor's shared instance, so clearing that instance switches the pull off.
 */
#include "core/FauxGravityAttractor.h"
#include "core/FauxGravityBody.h"
#include "platform/physics/Collider.h"
#include "platform/physics/RigidBody.h"
#include "tests/support/TestWorld.h"

namespace orbit {
namespace {

class GravityTest : public test::WorldTest {
protected:
    GravityTest() {
        SceneObject& planet = world.CreateObject("Planet");
        planet.AddComponent<SphereCollider>(10.0f);
        planet.AddComponent<FauxGravityAttractor>();
    }
    SceneObject& Body(Vec3 position, Quat rotation = Identity(), bool trigger = false) {
        SceneObject& o = world.CreateObject("body");
        o.GetTransform().SetPositionAndRotation(position, rotation);
        RigidBody::Settings s;
        // The engine's own gravity is off, or it would add to the planet's pull and spoil the
        // velocities measured below.
        s.useGravity = false;
        o.AddComponent<RigidBody>(s);
        o.AddComponent<BoxCollider>(Vec3(1.0f)).SetTrigger(trigger);
        o.AddComponent<FauxGravityBody>();
        return o;
    }
};

TEST_F(GravityTest, PullsTowardsTheCentreWithConstantForce) {
    SceneObject& o = Body(Vec3(0, 30, 0));
    world.Frame(0.02f);
    // One step of a force of 100 on mass 1: dv = 100 * 0.02 towards the centre.
    EXPECT_NEAR(o.GetComponent<RigidBody>()->Velocity().y, -2.0f, 1e-3f);
    EXPECT_NEAR(o.GetComponent<RigidBody>()->Velocity().x, 0.0f, 1e-5f);
}

TEST_F(GravityTest, BodyAtRestStaysOnTheSurfaceAndStandsUp) {
    const Vec3 dir = Normalize(Vec3(1, 1, 0));
    // 10.5 is the planet's radius 10 plus half the box edge of 1, so the body starts in touch with
    // the ground, tilted by 20 degrees.
    SceneObject& o = Body(dir * 10.5f, AngleAxis(20, Vec3(0, 0, 1)));
    world.Run(200, 0.02f);
    const Transform& t = o.GetTransform();
    EXPECT_NEAR(glm::length(t.Position()), 10.5f, 0.1f);
    EXPECT_GT(glm::dot(t.Up(), Normalize(t.Position())), 0.9999f);
}

TEST_F(GravityTest, TiltIsRemovedAlongTheShortestArc) {
    // A body tilted about X at the north pole: standing it up must not turn it about the outward
    // axis.
    SceneObject& o = Body(Vec3(0, 10.5f, 0), AngleAxis(30, Vec3(1, 0, 0)));
    o.GetComponent<FauxGravityBody>()->placeOnSurface = true;
    world.Frame(0.02f);
    const Transform& t = o.GetTransform();
    EXPECT_NEAR(glm::distance(t.Up(), Vec3(0, 1, 0)), 0.0f, 1e-4f);
    EXPECT_NEAR(glm::distance(t.Forward(), Vec3(0, 0, 1)), 0.0f, 1e-4f);
}

TEST_F(GravityTest, PinnedBodySitsAtScaledRadiusWhateverItsVelocity) {
    FauxGravityAttractor::instance()->GetTransform().SetLocalScale(Vec3(1.2f));
    // A trigger, so that the planet does not push it out; the step still carries it along its
    // velocity.
    SceneObject& o = Body(Normalize(Vec3(1, 2, 3)) * 15.0f, Identity(), true);
    auto* rb = o.GetComponent<RigidBody>();
    // One step at this speed moves the body 0.5 * 0.02 = 0.01, which the tolerance of 0.02 on the
    // radius allows for.
    rb->SetVelocity(Vec3(0.5f, 0, 0));
    o.GetComponent<FauxGravityBody>()->placeOnSurface = true;
    world.Frame(0.02f);
    const Vec3 p = o.GetTransform().Position();
    // The body started at 15 and is put at radius 10 times scale 1.2 = 12.
    EXPECT_NEAR(glm::length(p), 12.0f, 0.02f);
    o.GetComponent<FauxGravityBody>()->placeOnSurface = false;
    world.Frame(0.02f);
    EXPECT_LT(glm::dot(rb->Velocity(), Normalize(p)), 0.0f);  // pulled again
}

TEST_F(GravityTest, BodyWithoutPlanetIsLeftAlone) {
    // The planet object stays in the world; only the shared instance is emptied, and this happens
    // before the body exists.
    FauxGravityAttractor::instance().Reset();
    SceneObject& o = Body(Vec3(0, 30, 0));
    world.Run(5, 0.02f);
    EXPECT_NEAR(o.GetTransform().Position().y, 30.0f, 1e-4f);
}

}  // namespace
}  // namespace orbit
