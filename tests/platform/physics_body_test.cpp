/*
 * Runs rigid bodies through fixed physics steps and compares their motion with results worked out
 * by hand. Poses travel both ways: Steps moves the body and the object's transform follows, while
 * writing the transform or calling a Move method reaches the other side without a step. Many
 * expected values depend on the order of integration and on kStep, so a change to either shows up
 * here. Further tests cover how bodies and colliders find each other, scaling, templates, inactive
 * objects, scene changes and an offset centre of mass.
 */
#include <cmath>

#include "tests/platform/physics_fixture.h"

namespace orbit::test {
namespace {

class RigidBodyTest : public PhysicsTest {};

// The tolerance bounds each axis by itself, not the length of the difference. Failures are
// reported at these lines, so the caller has to be found from the values or the test name.
void ExpectNear(Vec3 actual, Vec3 expected, float tolerance) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

TEST_F(RigidBodyTest, FallsUnderWorldGravityAndTheObjectFollows) {
    SceneObject& ball = Ball(Vec3(0, 100, 0));
    RigidBody& rb = *ball.Body();
    Steps(50);
    // Speed is exactly gravity times elapsed time, which also shows that the default settings add
    // no drag.
    EXPECT_NEAR(rb.Velocity().y, -9.81f * 50 * kStep, 1e-3f);
    EXPECT_NEAR(rb.Velocity().x, 0.0f, 1e-6f);
    // Velocity first, then position, every step: the drop is g dt^2 n(n+1)/2.
    EXPECT_NEAR(ball.GetTransform().Position().y, 100.0f - 9.81f * kStep * kStep * 50 * 51 / 2,
                1e-3f);
    ExpectNear(rb.Position(), ball.GetTransform().Position(), 1e-5f);
}

TEST_F(RigidBodyTest, WithoutGravityABodyStaysPut) {
    SceneObject& ball = Ball(Vec3(1, 2, 3), Weightless());
    Steps(20);
    ExpectNear(ball.GetTransform().Position(), Vec3(1, 2, 3), 1e-6f);
    EXPECT_EQ(ball.Body()->Velocity(), Vec3(0.0f));
}

TEST_F(RigidBodyTest, ForceActsForOneStepOnly) {
    RigidBody::Settings s = Weightless();
    s.mass = 2.0f;
    RigidBody& rb = *Ball(Vec3(0), s).Body();
    // Forces within a step add up, and a step turns them into F / m * dt = (10, 0, -4) * kStep /
    // 2. The three further steps must leave that speed alone, as the forces are cleared once used.
    rb.AddForce(Vec3(10, 0, 0));
    rb.AddForce(Vec3(0, 0, -4));
    Steps(1);
    ExpectNear(rb.Velocity(), Vec3(10, 0, -4) * kStep / 2.0f, 1e-6f);
    Steps(3);
    ExpectNear(rb.Velocity(), Vec3(10, 0, -4) * kStep / 2.0f, 1e-6f);
}

TEST_F(RigidBodyTest, ImpulseChangesVelocityAtOnce) {
    RigidBody::Settings s = Weightless();
    s.mass = 4.0f;
    RigidBody& rb = *Ball(Vec3(0), s).Body();
    // No step follows: the change is impulse over mass, 8 / 4 = 2, and is readable at once.
    rb.AddImpulse(Vec3(0, 8, 0));
    ExpectNear(rb.Velocity(), Vec3(0, 2, 0), 1e-6f);
}

TEST_F(RigidBodyTest, DragSlowsByOneOverOnePlusDragTimesStep) {
    for (float drag : {0.0f, 0.5f, 3.0f}) {
        SCOPED_TRACE(drag);
        RigidBody::Settings s = Weightless();
        s.drag = drag;
        // Balls from earlier rounds are still in the world, so the drag also sets the height, 0, 5
        // and 30, to keep them from touching.
        RigidBody& rb = *Ball(Vec3(0, drag * 10, 0), s).Body();
        rb.SetVelocity(Vec3(10, 0, 0));
        Steps(5);
        // Dividing by 1 + drag * step, once per step, keeps the speed positive however large the
        // drag; multiplying by 1 - drag * step could reverse it.
        EXPECT_NEAR(rb.Velocity().x, 10.0f * std::pow(1.0f / (1.0f + drag * kStep), 5.0f), 1e-4f);
    }
}

TEST_F(RigidBodyTest, DragChangedAtRunTimeTakesEffect) {
    RigidBody& rb = *Ball(Vec3(0), Weightless()).Body();
    rb.SetVelocity(Vec3(0, 0, 5));
    rb.SetDrag(1.0f);
    Steps(1);
    EXPECT_NEAR(rb.Velocity().z, 5.0f / (1.0f + kStep), 1e-5f);
}

TEST_F(RigidBodyTest, MovePositionAndRotationApplyAtOnceAndKeepVelocity) {
    SceneObject& ball = Ball(Vec3(0), Weightless());
    RigidBody& rb = *ball.Body();
    rb.SetVelocity(Vec3(1, 0, 0));
    rb.MovePosition(Vec3(5, 6, 7));
    ExpectNear(ball.GetTransform().Position(), Vec3(5, 6, 7), 1e-6f);
    ExpectNear(rb.Position(), Vec3(5, 6, 7), 1e-6f);

    const Quat turn = AngleAxis(90.0f, Vec3(0, 1, 0));
    rb.MoveRotation(turn);
    EXPECT_LT(Angle(ball.GetTransform().Rotation(), turn), 0.01f);
    EXPECT_LT(Angle(rb.Rotation(), turn), 0.01f);
    // The second move built on the first.
    ExpectNear(rb.Position(), Vec3(5, 6, 7), 1e-6f);

    // The speed of 1 set before both moves is still there, so one step adds kStep to x and nothing
    // else.
    Steps(1);
    ExpectNear(rb.Velocity(), Vec3(1, 0, 0), 1e-6f);
    ExpectNear(ball.GetTransform().Position(), Vec3(5 + kStep, 6, 7), 1e-5f);
}

TEST_F(RigidBodyTest, WritingTheTransformMovesTheBody) {
    SceneObject& ball = Ball(Vec3(0), Weightless());
    RigidBody& rb = *ball.Body();
    rb.SetVelocity(Vec3(0, 0, 2));
    // No step lies between this write and the check, so the transform has to pass its pose on to
    // the body directly.
    ball.GetTransform().SetPosition(Vec3(-3, 1, 0));
    ExpectNear(rb.Position(), Vec3(-3, 1, 0), 1e-6f);
    ball.GetTransform().SetLocalEulerAngles(Vec3(0, 45, 0));
    EXPECT_LT(Angle(rb.Rotation(), Euler(0, 45, 0)), 0.01f);
    Steps(1);
    ExpectNear(ball.GetTransform().Position(), Vec3(-3, 1, 2 * kStep), 1e-5f);
}

TEST_F(RigidBodyTest, ABodyUnderAParentFollowsItsWorldPose) {
    SceneObject& parent = world.CreateObject("Parent");
    parent.GetTransform().SetPosition(Vec3(10, 0, 0));
    // Turned by 90 degrees about Y, the parent's local Z points along world X, so the child's
    // offset (0, 0, 1) lands at (10 + 1, 0, 0).
    parent.GetTransform().SetLocalEulerAngles(Vec3(0, 90, 0));
    SceneObject& child = world.CreateObject("Child", &parent);
    child.GetTransform().SetLocalPosition(Vec3(0, 0, 1));
    RigidBody& rb = child.AddComponent<RigidBody>(Weightless());
    child.AddComponent<SphereCollider>();
    ExpectNear(rb.Position(), Vec3(11, 0, 0), 1e-5f);
    rb.SetVelocity(Vec3(0, 1, 0));
    Steps(1);
    ExpectNear(child.GetTransform().Position(), Vec3(11, kStep, 0), 1e-5f);
    // The body moves in world space and the local position is worked back from it; the parent's
    // turn leaves the upward part unchanged.
    ExpectNear(child.GetTransform().LocalPosition(), Vec3(0, kStep, 1), 1e-5f);
}

TEST_F(RigidBodyTest, KinematicBodyIgnoresGravityAndPushesDynamicOnes) {
    RigidBody::Settings k;
    k.isKinematic = true;
    SceneObject& pusher = Ball(Vec3(0, 0, 0), k);
    // The balls have radius 0.5, so a gap of 0.2 separates them. The pusher covers 20 * 0.05 = 1,
    // and touching it there puts the other ball at x = 2 or beyond.
    SceneObject& ball = Ball(Vec3(1.2f, 0, 0), Weightless());
    for (int i = 0; i < 20; ++i) {
        pusher.Body()->MovePosition(pusher.Body()->Position() + Vec3(0.05f, 0, 0));
        Steps(1);
    }
    // The contact does not push back: a kinematic body ends exactly where it was told to go.
    ExpectNear(pusher.GetTransform().Position(), Vec3(1.0f, 0, 0), 1e-5f);
    EXPECT_GT(ball.GetTransform().Position().x, 2.0f);
    EXPECT_GT(ball.Body()->Velocity().x, 0.5f);
}

TEST_F(RigidBodyTest, SwitchingKinematicOffLetsItFall) {
    RigidBody::Settings k;
    k.isKinematic = true;
    RigidBody& rb = *Ball(Vec3(0, 5, 0), k).Body();
    Steps(10);
    EXPECT_FLOAT_EQ(rb.Position().y, 5.0f);
    rb.SetKinematic(false);
    Steps(10);
    EXPECT_LT(rb.Position().y, 5.0f);
    // Just the ten steps after the switch count; the time spent kinematic has built up no speed.
    EXPECT_NEAR(rb.Velocity().y, -9.81f * 10 * kStep, 1e-3f);
}

TEST_F(RigidBodyTest, FreezeRotationKeepsATiltedBoxFromToppling) {
    // Centred at -0.5 and 1 high, the floor has its top at y = 0, which the resting heights in
    // these tests rely on.
    StaticBox(Vec3(0, -0.5f, 0), Vec3(20, 1, 20));
    for (bool frozen : {false, true}) {
        SCOPED_TRACE(frozen);
        RigidBody::Settings s;
        s.freezeRotation = frozen;
        SceneObject& box = world.CreateObject("Box");
        // Both boxes share the world, so they stand 10 apart. Tilted by 30 degrees, a unit box
        // reaches about 0.68 below its centre, so from y = 1 it drops a little and lands on an
        // edge.
        box.GetTransform().SetPosition(Vec3(frozen ? 5.0f : -5.0f, 1.0f, 0));
        const Quat tilt = AngleAxis(30.0f, Vec3(0, 0, 1));
        box.GetTransform().SetRotation(tilt);
        box.AddComponent<RigidBody>(s);
        box.AddComponent<BoxCollider>(Vec3(1.0f));
        Steps(100);
        if (frozen)
            EXPECT_LT(Angle(box.GetTransform().Rotation(), tilt), 0.01f);
        else
            EXPECT_GT(Angle(box.GetTransform().Rotation(), tilt), 10.0f);
    }
}

TEST_F(RigidBodyTest, BodyAndColliderJoinInEitherOrder) {
    StaticBox(Vec3(0, -0.5f, 0), Vec3(20, 1, 20));
    // Collider first, body first, and a collider on a child of the body's object.
    SceneObject& a = world.CreateObject("ColliderFirst");
    a.GetTransform().SetPosition(Vec3(-3, 2, 0));
    Collider& ca = a.AddComponent<SphereCollider>();
    a.AddComponent<RigidBody>();

    SceneObject& b = world.CreateObject("BodyFirst");
    b.GetTransform().SetPosition(Vec3(0, 2, 0));
    b.AddComponent<RigidBody>();
    Collider& cb = b.AddComponent<SphereCollider>();

    SceneObject& c = world.CreateObject("ChildCollider");
    c.GetTransform().SetPosition(Vec3(3, 2, 0));
    SceneObject& part = world.CreateObject("Part", &c);
    // The sphere hangs 0.5 below its parent, so the part rests at 0.5 and the object that owns the
    // body at 1.
    part.GetTransform().SetLocalPosition(Vec3(0, -0.5f, 0));
    Collider& cc = part.AddComponent<SphereCollider>();
    c.AddComponent<RigidBody>();

    // The links must be in place before the first step, whichever component was added first.
    EXPECT_EQ(ca.AttachedBody(), a.Body());
    EXPECT_EQ(cb.AttachedBody(), b.Body());
    EXPECT_EQ(cc.AttachedBody(), c.Body());
    Steps(100);
    EXPECT_NEAR(a.GetTransform().Position().y, 0.5f, 0.02f);
    EXPECT_NEAR(b.GetTransform().Position().y, 0.5f, 0.02f);
    EXPECT_NEAR(c.GetTransform().Position().y, 1.0f, 0.02f);
}

TEST_F(RigidBodyTest, ScalingTheObjectResizesItsColliders) {
    StaticBox(Vec3(0, -0.5f, 0), Vec3(20, 1, 20));
    SceneObject& ball = Ball(Vec3(-2, 1, 0));
    SceneObject& crate = world.CreateObject("Crate");
    crate.GetTransform().SetPosition(Vec3(2, 1, 0));
    crate.AddComponent<RigidBody>();
    // The box centre sits half a unit above the object's origin, so the origin itself comes to
    // rest on the floor at 0.
    crate.AddComponent<BoxCollider>(Vec3(1.0f)).SetCenter(Vec3(0, 0.5f, 0));
    Steps(50);
    EXPECT_NEAR(ball.GetTransform().Position().y, 0.5f, 0.02f);
    EXPECT_NEAR(crate.GetTransform().Position().y, 0.0f, 0.02f);
    // Shrinking as a crater does: the sphere takes the largest axis, the box each axis.
    ball.GetTransform().SetLocalScale(Vec3(0.5f, 0.2f, 0.1f));
    // The collider's centre scales with its size: it moves to 1.5 and the box spans 0 to 3. The
    // origin therefore stays on the floor and the ray from above hits at 3. The ball's largest
    // axis, 0.5, gives it a radius of 0.25.
    crate.GetTransform().SetLocalScale(Vec3(1.0f, 3.0f, 1.0f));
    Steps(50);
    EXPECT_NEAR(ball.GetTransform().Position().y, 0.25f, 0.02f);
    EXPECT_NEAR(crate.GetTransform().Position().y, 0.0f, 0.02f);
    RayHit hit;
    ASSERT_TRUE(world.Physics().Raycast(Vec3(2, 10, 0), Vec3(0, -1, 0), 20.0f, hit));
    EXPECT_NEAR(hit.point.y, 3.0f, 0.03f);
}

TEST_F(RigidBodyTest, TemplateBodiesJoinAsOneAfterConstruction) {
    StaticBox(Vec3(0, -0.5f, 0), Vec3(20, 1, 20));
    // The builder adds the collider before the body, so an instance has to link the two once both
    // exist.
    Template t("Crate", [](SceneObject& root) {
        root.AddComponent<BoxCollider>(Vec3(1.0f));
        root.AddComponent<RigidBody>();
    });
    const SceneObject& proto = t.Prototype();
    // The prototype was given a RigidBody, yet reports none: a pattern takes no part in the
    // simulation, and its instances do.
    EXPECT_EQ(proto.Body(), nullptr);
    EXPECT_EQ(proto.GetComponent<BoxCollider>()->AttachedBody(), nullptr);

    SceneObject& crate = world.Instantiate(t, Vec3(0, 3, 0), Identity());
    ASSERT_NE(crate.Body(), nullptr);
    EXPECT_EQ(crate.GetComponent<BoxCollider>()->AttachedBody(), crate.Body());
    Steps(100);
    EXPECT_NEAR(crate.GetTransform().Position().y, 0.5f, 0.02f);
}

TEST_F(RigidBodyTest, BodyOfAnInactiveObjectHoldsStill) {
    SceneObject& ball = Ball(Vec3(0, 5, 0));
    // The object keeps its body while inactive; it merely stops falling and carries on once active
    // again.
    ball.SetActive(false);
    Steps(10);
    EXPECT_FLOAT_EQ(ball.GetTransform().Position().y, 5.0f);
    ball.SetActive(true);
    Steps(10);
    EXPECT_LT(ball.GetTransform().Position().y, 5.0f);
}

TEST_F(RigidBodyTest, KeptBodyGoesOnInTheNextScene) {
    world.RegisterScene("A", [](World&) {});
    world.RegisterScene("B", [](World&) {});
    ASSERT_TRUE(world.LoadSceneNow("A"));
    SceneObject& ball = Ball(Vec3(0, 50, 0));
    world.KeepAcrossScenes(ball);
    SceneObject& gone = Ball(Vec3(5, 50, 0));
    // Loading scene B destroys this object, after which the plain reference may not be used; the
    // handle can still be asked and then tests false.
    Ref<SceneObject> goneRef = gone.Handle();
    Steps(10);
    const float y = ball.GetTransform().Position().y;
    ASSERT_TRUE(world.LoadSceneNow("B"));
    EXPECT_FALSE(goneRef);
    ASSERT_NE(ball.Body(), nullptr);
    // The scene change neither moves nor recreates the body at its starting height, so the fall
    // goes on from where it was.
    EXPECT_FLOAT_EQ(ball.Body()->Position().y, y);
    Steps(10);
    EXPECT_LT(ball.GetTransform().Position().y, y);
}

TEST_F(RigidBodyTest, AnOffsetCentreOfMassLeavesTheObjectInPlaceAndIsWhatItTurnsAbout) {
    SceneObject& o = world.CreateObject("Bar");
    RigidBody::Settings s = Weightless();
    // Angular drag would slow the spin, and the half turn below needs the full rate of pi per
    // second for all 50 steps.
    s.angularDrag = 0.0f;
    RigidBody& rb = o.AddComponent<RigidBody>(s);
    o.AddComponent<BoxCollider>(Vec3(4, 0.2f, 0.2f));
    Steps(1);
    // Moving the centre of mass of a body already in the simulation must not shift the object,
    // although the point the body turns about changes.
    rb.SetCenterOfMass(Vec3(1, 0, 0));
    EXPECT_EQ(rb.CenterOfMass(), Vec3(1, 0, 0));
    ExpectNear(rb.Position(), Vec3(0.0f), 1e-6f);
    rb.SetAngularVelocity(Vec3(0, kPi, 0));
    Steps(50);
    // Half a turn about the centre of mass at (1, 0, 0) takes the object's origin to (2, 0, 0).
    ExpectNear(o.GetTransform().Position(), Vec3(2, 0, 0), 1e-3f);
    ExpectNear(rb.Position(), o.GetTransform().Position(), 1e-5f);
    // Placing the object moves the body with its centre of mass.
    o.GetTransform().SetPosition(Vec3(0, 5, 0));
    // The bar is still spinning, so its origin, one unit from the centre of mass, travels about
    // 0.06 in this step; hence the wide tolerance of 0.1.
    Steps(1);
    ExpectNear(o.GetTransform().Position(), Vec3(0, 5, 0), 0.1f);
}

}  // namespace
}  // namespace orbit::test
