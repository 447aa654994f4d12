/*
 * Checks timed changes to three kinds of world object: a meteor that falls and is replaced by an
 * impact, a crater that shrinks until it vanishes, and an obstacle whose box becomes solid late.
 * Each test builds its objects by hand, steps the world and looks on both sides of the moment of
 * change. Handles are used to see whether an object has been destroyed, since a plain reference
 * cannot tell.
 */
#include "world/Meteor.h"
#include "core/FauxGravityAttractor.h"
#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioSource.h"
#include "platform/audio/AudioSystem.h"
#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/RigidBody.h"
#include "platform/render/Animator.h"
#include "platform/render/ParticleSystem.h"
#include "tests/support/TestWorld.h"
#include "world/Crater.h"
#include "world/Obstacle.h"

namespace orbit {
namespace {

class MeteorTest : public test::WorldTest {
protected:
    MeteorTest() {
        world.SetSystem(std::make_unique<AudioSystem>(world, AudioBackend::Silent));
        SceneObject& planet = world.CreateObject("Planet");
        planet.AddComponent<SphereCollider>(10.0f);
        planet.AddComponent<FauxGravityAttractor>();
    }
    SceneObject& MakeMeteor(Vec3 at) {
        SceneObject& m = world.CreateObject("Meteor");
        m.SetTag("Meteor");
        m.GetTransform().SetPosition(at);
        RigidBody::Settings s;
        s.useGravity = false;
        m.AddComponent<RigidBody>(s);
        auto& col = m.AddComponent<SphereCollider>(0.5f);
        auto& trail = m.AddChild("Trail").AddComponent<ParticleSystem>();
        trail.emissionRate = 50.0f;
        auto& source = m.AddComponent<AudioSource>();
        source.clip = std::make_shared<AudioClip>("fall", std::vector<float>(22050, 0.1f), 22050);
        // Looped so that the sound cannot run out by itself during the fall; otherwise finding it
        // silent after landing would prove nothing.
        source.loop = true;
        source.Play();
        auto& meteor = m.AddComponent<Meteor>();
        meteor.explosion = &impact;
        meteor.sphereCol = m.HandleTo(&col);
        meteor.trail = trail.Object().HandleTo(&trail);
        return m;
    }
    // Finds the impact by the name its template's copies carry, and gives null until a meteor has
    // landed, so the tests use it as their landing signal.
    SceneObject* Impact() {
        for (const auto& o : world.Objects())
            if (o->Name() == "Impact(Clone)")
                return o.get();
        return nullptr;
    }
    Template impact{"Impact", [](SceneObject&) {}};
};

TEST_F(MeteorTest, FallsAndLeavesAnUprightImpactAtTheContact) {
    // Off every axis, so an impact left at the world's own up would fail the upright check.
    const Vec3 dir = Normalize(Vec3(1, 2, -1));
    SceneObject& m = MakeMeteor(dir * 20.0f);
    Ref<SceneObject> meteor = m.Handle();
    int frames = 0;
    while (!Impact() && frames++ < 600)
        world.Frame(1.0f / 60);
    SceneObject* hit = Impact();
    ASSERT_NE(hit, nullptr) << "never landed";
    const Transform& t = hit->GetTransform();
    EXPECT_NEAR(glm::length(t.Position()), 10.0f, 0.2f);  // the contact point on the ground
    EXPECT_GT(glm::dot(t.Up(), dir), 0.999f);             // standing up, away from the centre
    // Landing switches the meteor's parts off at once, but the object itself stays for about 4 s:
    // still there after 3.9, gone after 4.05.
    EXPECT_FALSE(m.GetComponent<SphereCollider>()->Enabled());
    EXPECT_FALSE(m.GetComponent<Meteor>()->Enabled());
    EXPECT_FALSE(m.GetComponent<AudioSource>()->IsPlaying());
    EXPECT_FALSE(m.Child("Trail")->GetComponent<ParticleSystem>()->IsEmitting());
    Seconds(3.9);
    EXPECT_TRUE(meteor);
    Seconds(0.15);
    EXPECT_FALSE(meteor);
}

TEST_F(MeteorTest, HitsWhatItTouchesFirst) {
    SceneObject& tree = world.CreateObject("Tree");
    tree.SetTag("Tree");
    // The box is 3 high and centred at 11.5, so it spans 10 to 13, from the ground to the height
    // expected below.
    tree.GetTransform().SetPosition(Vec3(0, 11.5f, 0));
    tree.AddComponent<BoxCollider>(Vec3(1, 3, 1));
    MakeMeteor(Vec3(0, 20, 0));
    for (int i = 0; i < 600 && !Impact(); ++i)
        world.Frame(1.0f / 60);
    ASSERT_NE(Impact(), nullptr);
    EXPECT_NEAR(Impact()->GetTransform().Position().y, 13.0f, 0.2f);  // the top of the tree
}

class CraterTest : public test::WorldTest {
protected:
    Crater& Make(float scale, float speed) {
        SceneObject& c = world.CreateObject("Crater");
        c.GetTransform().SetLocalScale(Vec3(scale));
        auto& crater = c.AddComponent<Crater>();
        crater.shrinkSpeed = speed;
        auto& a = c.AddComponent<Animator>();
        a.AddState("Idle");
        a.AddState("Vanish");
        // The trigger is the one way into this state, so being in it shows that the crater fired
        // the trigger.
        a.AddTransition("Idle", "Vanish").WhenTrigger("Vanish");
        return crater;
    }
};

TEST_F(CraterTest, ShrinksUniformlyThenVanishesOnce) {
    Crater& c = Make(1.0f, 0.05f);
    Ref<SceneObject> h = c.Object().Handle();
    world.Frame(0.1f);
    // Each frame multiplies the scale by 1 - 0.05 x 0.1 = 0.995. It takes 139 such frames to get
    // from 1 to 0.5 or less, which gives the 13.9 s expected below.
    EXPECT_NEAR(c.GetTransform().LocalScale().x, 0.995f, 1e-5f);
    EXPECT_EQ(c.GetTransform().LocalScale().x, c.GetTransform().LocalScale().z);
    for (int i = 0; i < 300 && !c.IsVanishing(); ++i)  // half a minute at the most
        world.Frame(0.1f);
    ASSERT_TRUE(c.IsVanishing());
    EXPECT_NEAR(world.GetTime().time, 13.9, 0.15);  // about ln 2 / 0.05 seconds
    EXPECT_LE(c.GetTransform().LocalScale().x, 0.5f);
    EXPECT_TRUE(c.Object().GetComponent<Animator>()->IsInState("Vanish"));
    // Once vanishing has begun the scale must stay put, so the shrinking does not go on under the
    // animation.
    const Vec3 frozen = c.GetTransform().LocalScale();
    world.Frame(0.1f);
    EXPECT_EQ(c.GetTransform().LocalScale(), frozen);
    Seconds(0.1, 0.1f);
    EXPECT_TRUE(h);
    Seconds(0.1, 0.1f);
    EXPECT_FALSE(h);  // 0.3 s after the trigger
}

TEST_F(CraterTest, EdgeCases) {
    Crater& still = Make(1.0f, 0.0f);
    Crater& small = Make(0.5f, 0.05f);
    world.Frame(1.0f / 60);
    EXPECT_TRUE(small.IsVanishing());  // vanishes in its first frame
    // The small crater is destroyed during this minute, so its reference must not be used from
    // here on.
    Seconds(60.0, 0.5f);
    EXPECT_FALSE(still.IsVanishing());
    EXPECT_EQ(still.GetTransform().LocalScale(), Vec3(1.0f));
}

TEST_F(CraterTest, OnlyTheXScaleCounts) {
    Crater& c = Make(1.0f, 0.05f);
    c.GetTransform().SetLocalScale(Vec3(0.52f, 5.0f, 5.0f));
    // One second takes x from 0.52 to 0.494, just under the limit of 0.5, while y and z are still
    // far above it.
    world.Frame(1.0f);
    EXPECT_TRUE(c.IsVanishing());
}

class ObstacleTest : public test::WorldTest {};

TEST_F(ObstacleTest, BoxColliderOffForItsFirstSecondsOnly) {
    SceneObject& o = world.CreateObject("Rock");
    auto& box = o.AddComponent<BoxCollider>();
    auto& sphere = o.AddComponent<SphereCollider>();
    o.AddComponent<Obstacle>();
    world.Frame(1.0f / 60);
    EXPECT_FALSE(box.Enabled());
    EXPECT_TRUE(sphere.Enabled());
    // With the first frame this makes about 1.27 s, and the next step about 1.37 s, so the box
    // must switch on between the two.
    Seconds(1.25);
    EXPECT_FALSE(box.Enabled());
    Seconds(0.1);
    EXPECT_TRUE(box.Enabled());
}

TEST_F(ObstacleTest, RisingObstacleDoesNotBlock) {
    // A body dropped onto a fresh obstacle falls through it, and lands on it once it is solid.
    SceneObject& o = world.CreateObject("Rock");
    o.AddComponent<BoxCollider>(Vec3(4, 1, 4));
    o.AddComponent<Obstacle>();
    SceneObject& ball = world.CreateObject("ball");
    ball.GetTransform().SetPosition(Vec3(0, 2, 0));
    ball.AddComponent<RigidBody>();
    ball.AddComponent<SphereCollider>(0.4f);
    Seconds(1.0, 0.02f);
    EXPECT_LT(ball.GetTransform().Position().y, 0.0f);
    ball.GetTransform().SetPosition(Vec3(0, 2, 0));
    // Without this the ball would keep the speed of its first fall and could pass the obstacle
    // before the box is solid. From rest it arrives after that moment.
    ball.GetComponent<RigidBody>()->SetVelocity(Vec3(0));
    Seconds(1.5, 0.02f);
    // The top of the box is at 0.5 and the ball's radius is 0.4, so it rests at 0.9.
    EXPECT_NEAR(ball.GetTransform().Position().y, 0.9f, 0.05f);
}

}  // namespace
}  // namespace orbit
