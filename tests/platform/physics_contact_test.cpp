/*
 * Checks when two colliders report that they have met, what each side is told, and which pairs
 * stay silent. The tests build small scenes from the fixture's helpers, run fixed steps, then read
 * the lists that ContactRecorder filled on the objects involved. A recorder gains an entry when a
 * contact or overlap begins, so the size of its list after many steps shows whether a touch was
 * kept or begun again. An object needs a ContactRecorder before Recorder() is called on it,
 * because that helper dereferences the component it looks up; Ball() adds one, StaticBox() does
 * not.
 */
#include "tests/platform/physics_fixture.h"

namespace orbit::test {
namespace {

class ContactTest : public PhysicsTest {
protected:
    /// Static ground whose top face is at y = 0, recording its contacts.
    SceneObject& Ground() {
        // The box is 1 high and centred at y = -0.5, so it spans -1 to 0, and a ball of radius 0.5
        // rests on it with its centre at y = 0.5.
        SceneObject& g = StaticBox(Vec3(0, -0.5f, 0), Vec3(20, 1, 20));
        g.AddComponent<ContactRecorder>();
        return g;
    }
};

TEST_F(ContactTest, BallLandingOnTheGroundBeginsOneContactForBoth) {
    SceneObject& ground = Ground();
    SceneObject& ball = Ball(Vec3(0, 3, 0));
    // The ball falls 2.5 units and then lies on the ground for the remaining steps, so a report
    // per step instead of per beginning would show as a larger count below.
    Steps(250);
    EXPECT_NEAR(ball.GetTransform().Position().y, 0.5f, 0.02f);

    // ASSERT ends the test on a wrong count, so the index below never reads an empty list.
    ASSERT_EQ(Recorder(ball).contacts.size(), 1u);
    const Contact& onBall = Recorder(ball).contacts[0];
    EXPECT_EQ(onBall.other, ground.GetComponent<BoxCollider>());
    // The normal points from the other collider towards the receiver.
    EXPECT_NEAR(onBall.normal.y, 1.0f, 1e-3f);
    // Where the surfaces meet in the step of the impact, which may be a little deep.
    EXPECT_NEAR(onBall.point.y, 0.0f, 0.1f);
    EXPECT_NEAR(onBall.point.x, 0.0f, 0.05f);

    ASSERT_EQ(Recorder(ground).contacts.size(), 1u);
    const Contact& onGround = Recorder(ground).contacts[0];
    EXPECT_EQ(onGround.other, ball.GetComponent<SphereCollider>());
    // The same touch seen from the other side: the ground is now the receiver, so the normal is
    // reversed.
    EXPECT_NEAR(onGround.normal.y, -1.0f, 1e-3f);
    EXPECT_TRUE(Recorder(ball).triggers.empty());
}

TEST_F(ContactTest, SeparatingAndTouchingAgainBeginsAgain) {
    Ground();
    SceneObject& ball = Ball(Vec3(0, 2, 0));
    Steps(100);
    ASSERT_EQ(Recorder(ball).contacts.size(), 1u);
    // Lifting the ball 1.5 units clear of the ground ends the first contact, and zeroing its
    // velocity lets the second fall start from rest like the first.
    ball.GetTransform().SetPosition(Vec3(0, 2, 0));
    ball.Body()->SetVelocity(Vec3(0.0f));
    Steps(100);
    EXPECT_EQ(Recorder(ball).contacts.size(), 2u);
}

TEST_F(ContactTest, RestingOnThePlanetBeginsOnce) {
    SceneObject& planet = world.CreateObject("Planet");
    // Scale 10 times radius 1 puts the surface 10 from the centre. Ball and box both start at 11
    // and extend 0.5 towards it, which leaves a gap of 0.5 to close.
    planet.GetTransform().SetLocalScale(Vec3(10.0f));
    planet.AddComponent<SphereCollider>(1.0f);
    RigidBody::Settings s = PhysicsTest::Weightless();
    SceneObject& ball = Ball(Vec3(0, 0, 11), s);
    SceneObject& box = world.CreateObject("Box");
    box.GetTransform().SetPosition(Vec3(11, 0, 0));
    box.AddComponent<RigidBody>(s);
    box.AddComponent<BoxCollider>(Vec3(1.0f));
    box.AddComponent<ContactRecorder>();
    for (int i = 0; i < 300; ++i) {
        // World gravity is off for both bodies, so this pull towards the origin replaces it. It is
        // worked out anew before each step because its direction depends on where the body is now.
        ball.Body()->AddForce(-Normalize(ball.Body()->Position()) * 100.0f);
        box.Body()->AddForce(-Normalize(box.Body()->Position()) * 100.0f);
        Steps(1);
    }
    EXPECT_NEAR(glm::length(ball.GetTransform().Position()), 10.5f, 0.05f);
    EXPECT_EQ(Recorder(ball).contacts.size(), 1u);
    EXPECT_EQ(Recorder(box).contacts.size(), 1u);
}

TEST_F(ContactTest, TriggerOverlapBeginsForBothAndLetsTheBallThrough) {
    SceneObject& gate = StaticBox(Vec3(0, 0, 0), Vec3(4, 1, 4), "Gate");
    Collider& gateCollider = *gate.GetComponent<BoxCollider>();
    // The gate spans y = -0.5 to 0.5, straight below the ball. As a trigger it must report the
    // overlap without stopping the fall.
    gateCollider.SetTrigger(true);
    gate.AddComponent<ContactRecorder>();
    SceneObject& ball = Ball(Vec3(0, 3, 0));
    Steps(60);
    EXPECT_LT(ball.GetTransform().Position().y, -3.0f);
    ASSERT_EQ(Recorder(ball).triggers.size(), 1u);
    EXPECT_EQ(Recorder(ball).triggers[0], &gateCollider);
    ASSERT_EQ(Recorder(gate).triggers.size(), 1u);
    EXPECT_EQ(Recorder(gate).triggers[0], ball.GetComponent<SphereCollider>());
    EXPECT_TRUE(Recorder(ball).contacts.empty());
    EXPECT_TRUE(Recorder(gate).contacts.empty());
}

TEST_F(ContactTest, BodyColliderTurnedTriggerSinksThroughAndTurnedBackLandsAgain) {
    // Ten units thick with its top at y = 0, so the ball is still inside after sinking for 30
    // steps and the overlap has a single beginning.
    SceneObject& ground = StaticBox(Vec3(0, -5, 0), Vec3(20, 10, 20));
    SceneObject& ball = Ball(Vec3(0, 1, 0));
    Collider& col = *ball.GetComponent<SphereCollider>();
    Steps(50);
    ASSERT_EQ(Recorder(ball).contacts.size(), 1u);

    col.SetTrigger(true);
    Steps(30);
    EXPECT_LT(ball.GetTransform().Position().y, -1.0f);
    // Overlapping as a trigger is a new beginning, of the other kind.
    ASSERT_EQ(Recorder(ball).triggers.size(), 1u);
    EXPECT_EQ(Recorder(ball).triggers[0], ground.GetComponent<BoxCollider>());

    col.SetTrigger(false);
    // The ball is lifted out before the next step runs, so that its second contact comes from
    // landing on top and not from being solid again deep inside the block.
    ball.GetTransform().SetPosition(Vec3(0, 1, 0));
    ball.Body()->SetVelocity(Vec3(0.0f));
    Steps(50);
    EXPECT_NEAR(ball.GetTransform().Position().y, 0.5f, 0.02f);
    EXPECT_EQ(Recorder(ball).contacts.size(), 2u);
}

TEST_F(ContactTest, DisabledColliderTouchesNothingUntilEnabled) {
    Ground();
    SceneObject& target = StaticBox(Vec3(0, 1, 0), Vec3(1.0f), "Target");
    target.AddComponent<ContactRecorder>();
    // A weightless ball placed inside the target, its collider off (a rocket at launch).
    SceneObject& ball = Ball(Vec3(0, 1.2f, 0), PhysicsTest::Weightless());
    Collider& col = *ball.GetComponent<SphereCollider>();
    col.SetEnabled(false);
    // Ten steps at speed 1 take the ball from y = 1.2 to 1.0. Its lowest point stays at 0.5 or
    // above, clear of the ground, so the contact reported after enabling can only be with the
    // target.
    ball.Body()->SetVelocity(Vec3(0, -1, 0));
    Steps(10);
    EXPECT_TRUE(Recorder(ball).contacts.empty());
    EXPECT_TRUE(Recorder(target).contacts.empty());
    // It still moves, through the target.
    EXPECT_NEAR(ball.GetTransform().Position().y, 1.0f, 1e-4f);

    col.SetEnabled(true);
    // One step is enough: a collider enabled while it overlaps another begins its contact there,
    // with no approach needed.
    Steps(1);
    ASSERT_EQ(Recorder(ball).contacts.size(), 1u);
    EXPECT_EQ(Recorder(ball).contacts[0].other, target.GetComponent<BoxCollider>());
    EXPECT_EQ(Recorder(target).contacts.size(), 1u);
}

TEST_F(ContactTest, DisabledOrInactiveGroundLetsTheBallFallThrough) {
    // Both ways of switching the ground off go through the same sequence in one world: first its
    // collider disabled, then the whole object inactive.
    for (bool deactivate : {false, true}) {
        SCOPED_TRACE(deactivate);
        SceneObject& ground = Ground();
        SceneObject& ball = Ball(Vec3(0, 1, 0));
        if (deactivate)
            ground.SetActive(false);
        else
            ground.GetComponent<BoxCollider>()->SetEnabled(false);
        Steps(50);
        EXPECT_LT(ball.GetTransform().Position().y, -1.0f);
        EXPECT_TRUE(Recorder(ball).contacts.empty());
        EXPECT_TRUE(Recorder(ground).contacts.empty());

        // Back on, the ground catches a ball dropped from above it again.
        if (deactivate)
            ground.SetActive(true);
        else
            ground.GetComponent<BoxCollider>()->SetEnabled(true);
        ball.GetTransform().SetPosition(Vec3(0, 1, 0));
        ball.Body()->SetVelocity(Vec3(0.0f));
        Steps(50);
        EXPECT_NEAR(ball.GetTransform().Position().y, 0.5f, 0.02f);
        EXPECT_EQ(Recorder(ball).contacts.size(), 1u);
        world.Destroy(ground);
        world.Destroy(ball);
        // Destroyed objects stay until the end of a frame, so this step clears them before the
        // next round builds its own ground and ball.
        Steps(1);
    }
}

TEST_F(ContactTest, ColliderOnAnInactiveChildOfABodyTouchesNothing) {
    Ground();
    SceneObject& root = world.CreateObject("Root");
    root.GetTransform().SetPosition(Vec3(0, 3, 0));
    root.AddComponent<RigidBody>();
    // The recorder sits on the root because the contacts of a body's child colliders reach the
    // body's object too; an entry here would mean the inactive child still collides.
    root.AddComponent<ContactRecorder>();
    SceneObject& part = world.CreateObject("Part", &root);
    part.AddComponent<SphereCollider>();
    part.SetActive(false);
    Steps(60);
    EXPECT_LT(root.GetTransform().Position().y, 0.0f);
    EXPECT_TRUE(Recorder(root).contacts.empty());
}

// One row of the pair table: what moves, what it meets, and how many beginnings are expected. The
// mover's own collider is solid in every row.
struct PairCase {
    const char* name;
    bool kinematic;     // the moving ball is kinematic (otherwise static: no body at all)
    bool otherDynamic;  // the thing it meets has a dynamic body (otherwise static)
    bool otherTrigger;
    // This count and the next hold for each side: the mover's recorder and the other's are
    // compared with the same numbers.
    size_t contacts;
    size_t triggers;
};

class PairRulesTest : public ContactTest, public ::testing::WithParamInterface<PairCase> {};

TEST_P(PairRulesTest, OnlyPairsWithSomethingMovingOrArrivingReport) {
    const PairCase& p = GetParam();
    SceneObject& mover = world.CreateObject("Mover");
    mover.GetTransform().SetPosition(Vec3(-3, 0, 0));
    if (p.kinematic) {
        RigidBody::Settings k;
        k.isKinematic = true;
        mover.AddComponent<RigidBody>(k);
    }
    mover.AddComponent<SphereCollider>();
    mover.AddComponent<ContactRecorder>();

    SceneObject& other = world.CreateObject("Other");
    if (p.otherDynamic)
        other.AddComponent<RigidBody>(PhysicsTest::Weightless());
    other.AddComponent<BoxCollider>(Vec3(1.0f)).SetTrigger(p.otherTrigger);
    other.AddComponent<ContactRecorder>();

    // Sixty moves of 0.1 carry the mover from x = -3 to 3, through the box at the origin and out
    // again, so a pair that reports has one beginning. A kinematic mover is driven through its
    // body, a static one through its transform.
    for (int i = 0; i < 60; ++i) {
        const Vec3 next = mover.GetTransform().Position() + Vec3(0.1f, 0, 0);
        if (p.kinematic)
            mover.Body()->MovePosition(next);
        else
            mover.GetTransform().SetPosition(next);
        Steps(1);
    }
    EXPECT_EQ(Recorder(mover).contacts.size(), p.contacts);
    EXPECT_EQ(Recorder(other).contacts.size(), p.contacts);
    EXPECT_EQ(Recorder(mover).triggers.size(), p.triggers);
    EXPECT_EQ(Recorder(other).triggers.size(), p.triggers);
}

// Two solids report unless a kinematic body meets a static collider. A trigger reports only if one
// side has a body: StaticStaticTrigger expects 0, KinematicStaticTrigger 1. The lambda names each
// test after its row, so row names must be unique and without spaces.
INSTANTIATE_TEST_SUITE_P(
    Pairs, PairRulesTest,
    ::testing::Values(PairCase{"StaticStatic", false, false, false, 1, 0},
                      PairCase{"StaticStaticTrigger", false, false, true, 0, 0},
                      PairCase{"KinematicStatic", true, false, false, 0, 0},
                      PairCase{"KinematicStaticTrigger", true, false, true, 0, 1},
                      PairCase{"KinematicDynamic", true, true, false, 1, 0},
                      PairCase{"StaticDynamic", false, true, false, 1, 0},
                      PairCase{"StaticDynamicTrigger", false, true, true, 0, 1}),
    [](const auto& c) { return std::string(c.param.name); });

TEST_F(ContactTest, ChildColliderOfABodyReportsItselfAndReachesTheBodyObject) {
    SceneObject& ground = Ground();
    SceneObject& root = world.CreateObject("Root");
    root.GetTransform().SetPosition(Vec3(0, 2, 0));
    root.AddComponent<RigidBody>();
    root.AddComponent<ContactRecorder>();
    SceneObject& left = world.CreateObject("Left", &root);
    left.GetTransform().SetLocalPosition(Vec3(-1, 0, 0));
    left.AddComponent<SphereCollider>();
    SceneObject& right = world.CreateObject("Right", &root);
    right.GetTransform().SetLocalPosition(Vec3(1, 0.5f, 0));
    Collider& high = right.AddComponent<SphereCollider>();
    high.SetTrigger(true);
    left.AddComponent<ContactRecorder>();
    right.AddComponent<ContactRecorder>();
    Steps(100);

    // The low sphere lands (the trigger one never reaches the ground).
    ASSERT_EQ(Recorder(left).contacts.size(), 1u);
    // One landing gives one entry to the collider's own object and one to the object that holds
    // the body. The ground gets a single entry, which names the child collider.
    ASSERT_EQ(Recorder(root).contacts.size(), 1u);
    EXPECT_EQ(Recorder(root).contacts[0].other, ground.GetComponent<BoxCollider>());
    EXPECT_TRUE(Recorder(right).contacts.empty());
    ASSERT_EQ(Recorder(ground).contacts.size(), 1u);
    EXPECT_EQ(Recorder(ground).contacts[0].other, left.GetComponent<SphereCollider>());
}

TEST_F(ContactTest, DestroyedColliderReportsNothingMore) {
    SceneObject& ground = Ground();
    SceneObject& ball = Ball(Vec3(0, 1, 0));
    Steps(50);
    ASSERT_EQ(Recorder(ball).contacts.size(), 1u);
    world.Destroy(ground);
    Steps(50);
    EXPECT_LT(ball.GetTransform().Position().y, -1.0f);
    // A new ground in the ball's way is a new contact, never the old one.
    SceneObject& floor = StaticBox(Vec3(0, -5, 0), Vec3(20, 1, 20), "Floor");
    Steps(100);
    ASSERT_EQ(Recorder(ball).contacts.size(), 2u);
    // Only the newest entry is compared: contacts[0] still holds the address of the destroyed
    // ground's collider and must not be dereferenced.
    EXPECT_EQ(Recorder(ball).contacts[1].other, floor.GetComponent<BoxCollider>());
}

TEST_F(ContactTest, DestroyedBallLeavesTheGroundInPeace) {
    SceneObject& ground = Ground();
    SceneObject& ball = Ball(Vec3(0, 1, 0));
    Steps(50);
    world.Destroy(ball);
    Steps(5);
    std::vector<ContactEvent> events;
    // Stepping the physics directly returns the events themselves, so one left over from the
    // destroyed ball would show even if no recorder received it.
    world.Physics().Step(kStep, events);
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(Recorder(ground).contacts.size(), 1u);
}

}  // namespace
}  // namespace orbit::test

namespace orbit::test {
namespace {

TEST_F(ContactTest, AShrinkingCraterKeepsItsOverlapAndItsPlaceInTheSimulation) {
    // A crater: a trigger sphere on a body, pinned where it lies, shrinking every frame.
    SceneObject& rock = StaticBox(Vec3(0.8f, 0, 0), Vec3(1.0f), "Rock");
    rock.AddComponent<ContactRecorder>();
    RigidBody::Settings pinned = PhysicsTest::Weightless();
    pinned.isKinematic = true;
    SceneObject& crater = Ball(Vec3(0.0f), pinned, 1.0f);
    crater.GetComponent<SphereCollider>()->SetTrigger(true);
    Steps(2);
    ASSERT_EQ(Recorder(crater).triggers.size(), 1u);
    // Copied after two steps, so the work of setting up the scene is left out, and compared before
    // the later scale changes add to the counters.
    const PhysicsStats before = world.Physics().Stats();
    for (int i = 1; i <= 40; ++i) {
        crater.GetTransform().SetLocalScale(Vec3(1.0f - 0.01f * static_cast<float>(i)));
        Steps(1);
    }
    EXPECT_EQ(Recorder(crater).triggers.size(), 1u) << "still overlapping: nothing begins again";
    EXPECT_EQ(Recorder(rock).triggers.size(), 1u);
    EXPECT_EQ(world.Physics().Stats().bodyRebuilds, before.bodyRebuilds);
    EXPECT_EQ(world.Physics().Stats().bodyRescales, before.bodyRescales + 40);

    // Shrunk clear of the rock, then grown back into it: a new overlap.
    crater.GetTransform().SetLocalScale(Vec3(0.1f));
    // At scale 0.1 the crater reaches only x = 0.1, short of the rock's face at 0.3. The overlap
    // must end in these steps for growing back to count as new.
    Steps(2);
    crater.GetTransform().SetLocalScale(Vec3(1.0f));
    Steps(2);
    EXPECT_EQ(Recorder(crater).triggers.size(), 2u);
}

TEST_F(ContactTest, AScaledBodyRestingOnTheGroundStaysInContact) {
    Ground();
    SceneObject& ball = Ball(Vec3(0, 1, 0));
    Steps(150);
    ASSERT_EQ(Recorder(ball).contacts.size(), 1u);
    for (int i = 1; i <= 30; ++i) {
        // The scale climbs to 1.3 in steps of 0.01, taking the radius from 0.5 to 0.65, which is
        // also the height at which the centre must come to rest.
        ball.GetTransform().SetLocalScale(Vec3(1.0f + 0.01f * static_cast<float>(i)));
        Steps(1);
    }
    Steps(50);
    EXPECT_EQ(Recorder(ball).contacts.size(), 1u);
    EXPECT_NEAR(ball.GetTransform().Position().y, 0.65f, 0.03f) << "rests on its new size";
}

}  // namespace
}  // namespace orbit::test
