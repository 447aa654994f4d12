/*
 * Steps particle systems through frames of a fixed length and compares counts, ages, velocities,
 * colours and sizes with values worked out by hand from rate, lifetime and speed. Several tests
 * take a system from Make, change its fields and let world.Run or world.Frame advance it;
 * particles age in those frames, while Play gives its burst at once. The last test uses the
 * rendering fixture instead and checks draw statistics and pixels.
 */
#include <gtest/gtest.h>

#include "platform/render/ParticleSystem.h"
#include "render_fixture.h"

namespace orbit {
namespace {

constexpr float kDt = 0.02f;

class ParticleTest : public ::testing::Test {
protected:
    // With these values a running system settles at 50 x 0.5 = 25 live particles. The fields are
    // set after AddComponent, so a test that needs a burst of its own size calls Play once they
    // are set.
    ParticleSystem& Make(SceneObject* parent = nullptr) {
        SceneObject& o = world.CreateObject("Effect", parent);
        ParticleSystem& p = o.AddComponent<ParticleSystem>();
        p.startLifetime = 0.5f;
        p.emissionRate = 50.0f;
        p.duration = 1.0f;
        return p;
    }
    World world;
};

TEST_F(ParticleTest, EmitsAtItsRateAndParticlesDieAfterTheirLifetime) {
    ParticleSystem& p = Make();
    // A burst would come on top of the 10 and 25 particles that the rate alone accounts for.
    p.burstCount = 0;
    world.Run(10, kDt);  // 0.2 s at 50 per second
    EXPECT_NEAR(p.ParticleCount(), 10, 1);
    world.Run(40, kDt);  // a steady state: rate x lifetime live at once
    EXPECT_NEAR(p.ParticleCount(), 25, 2);
    for (const ParticleSystem::Particle& q : p.Particles())
        EXPECT_LT(q.age, q.lifetime);
}

TEST_F(ParticleTest, StopEndsEmissionWhileLiveParticlesLiveOut) {
    ParticleSystem& p = Make();
    world.Run(30, kDt);
    const int live = p.ParticleCount();
    ASSERT_GT(live, 0);
    p.Stop();
    EXPECT_FALSE(p.IsEmitting());
    EXPECT_TRUE(p.IsAlive());
    int previous = p.ParticleCount();
    EXPECT_EQ(previous, live) << "stopping clears nothing";
    // 24 steps are 0.48 s, short of the 0.5 s lifetime, so a particle born in the last step before
    // Stop is still there. The two steps after the loop make it 0.52 s, and the system must be
    // empty.
    for (int i = 0; i < 24; ++i) {
        world.Frame(kDt);
        EXPECT_LE(p.ParticleCount(), previous);
        previous = p.ParticleCount();
    }
    EXPECT_GT(p.ParticleCount(), 0) << "the youngest still live just under their 0.5 s";
    world.Run(2, kDt);
    EXPECT_EQ(p.ParticleCount(), 0);
    EXPECT_FALSE(p.IsAlive());
}

TEST_F(ParticleTest, ChildSystemsStopWithTheirParentAndPlayWithIt) {
    ParticleSystem& trail = Make();
    ParticleSystem& sparks = Make(&trail.Object());
    world.Run(5, kDt);
    trail.Stop();
    EXPECT_FALSE(sparks.IsEmitting());
    // 0.6 s outlasts the 0.5 s lifetime, so the child's particles are gone although Stop was
    // called on the parent alone.
    world.Run(30, kDt);
    EXPECT_FALSE(sparks.IsAlive());
    trail.Play();
    EXPECT_TRUE(sparks.IsEmitting());
}

TEST_F(ParticleTest, BurstAndDurationWithoutLooping) {
    const Template effect("Burst", [](SceneObject& root) {
        ParticleSystem& p = root.AddComponent<ParticleSystem>();
        // Keeps the instance idle, so that it can be seen empty before Play and the burst counted
        // right after it.
        p.playOnAwake = false;
        p.looping = false;
        p.duration = 0.1f;
        p.emissionRate = 100.0f;
        p.burstCount = 12;
        p.startLifetime = 1.0f;
    });
    ParticleSystem& p =
        *world.Instantiate(effect, Vec3(0), Identity()).GetComponent<ParticleSystem>();
    EXPECT_FALSE(p.IsAlive());
    p.Play();
    EXPECT_EQ(p.ParticleCount(), 12) << "the burst comes at once";
    world.Run(10, kDt);  // 0.2 s: emission ended after 0.1 s
    EXPECT_FALSE(p.IsEmitting());
    // 12 from the burst plus 100 x 0.1 = 10 from the rate; with a lifetime of 1 s none has died
    // yet.
    EXPECT_NEAR(p.ParticleCount(), 22, 1);
    p.maxParticles = 0;
    p.Clear();
    EXPECT_EQ(p.ParticleCount(), 0);
}

TEST_F(ParticleTest, MotionFollowsSpeedConeGravityAndSpace) {
    ParticleSystem& p = Make();
    // With no rate the particles come from the burst in Play, and can be checked before a frame
    // has moved them.
    p.emissionRate = 0.0f;
    p.burstCount = 200;
    p.startSpeed = 2.0f;
    p.coneAngle = 10.0f;
    p.startLifetime = 10.0f;
    p.simulationSpace = ParticleSystem::Space::World;
    // A quarter turn about y takes +z to +x, so the cone opens along world x, the axis the dot
    // product below tests against.
    p.Object().GetTransform().SetPositionAndRotation(Vec3(5, 0, 0),
                                                     AngleAxis(90.0f, Vec3(0, 1, 0)));
    p.Play();
    for (const auto& q : p.Particles()) {
        EXPECT_NEAR(glm::length(q.velocity), 2.0f, 1e-4f);
        EXPECT_GT(glm::dot(Normalize(q.velocity), Vec3(1, 0, 0)),
                  std::cos(10.0f * kDegToRad) - 1e-4f);
        EXPECT_EQ(q.position, Vec3(5, 0, 0));
    }
    // A world-space particle stays where it was emitted when the emitter moves.
    p.gravityModifier = 1.0f;
    const float rising = p.Particles()[0].velocity.y;
    p.Object().GetTransform().SetPosition(Vec3(0, 50, 0));
    world.Run(50, kDt);  // one second
    const auto& q = p.Particles()[0];
    // One second at upward speed v gives v - 0.5 x 9.81. Summing in steps of 0.02 s can differ
    // from that by about 0.5 x 9.81 x 0.02 = 0.1, which the tolerance covers.
    EXPECT_NEAR(q.position.y, rising - 0.5f * 9.81f, 0.15f) << "fell under gravity from y = 0";
    EXPECT_GT(q.position.x, 5.0f + 1.5f);

    ParticleSystem& local = Make();
    local.emissionRate = 0.0f;
    local.burstCount = 1;
    local.startSpeed = 0.0f;
    local.Play();
    local.Object().GetTransform().SetPosition(Vec3(0, 7, 0));
    EXPECT_EQ(local.WorldPosition(local.Particles()[0]), Vec3(0, 7, 0))
        << "local particles move with the emitter";
}

TEST_F(ParticleTest, ColourAndSizeRunFromStartToEnd) {
    ParticleSystem& p = Make();
    p.startColor = Vec4(1, 0, 0, 1);
    p.endColor = Vec4(0, 0, 1, 0);
    p.startSize = 2.0f;
    p.endSizeScale = 0.5f;
    // A quarter of the way through its life: red 1 - 0.25 = 0.75, blue 0.25, alpha 0.75, and size
    // 2 x (1 - 0.25 x 0.5) = 1.75.
    ParticleSystem::Particle q{Vec3(0), Vec3(0), 0.25f, 1.0f, 2.0f};
    EXPECT_EQ(p.ColorOf(q), Vec4(0.75f, 0, 0.25f, 0.75f));
    EXPECT_FLOAT_EQ(p.SizeOf(q), 1.75f);
    p.startSize = 3.0f;  // changed at run time: new particles take it
    world.Run(5, kDt);
    EXPECT_FLOAT_EQ(p.Particles().back().size, 3.0f);
}

TEST_F(ParticleTest, SameSeedSameParticles) {
    // A run builds a world of its own, so the seed is all that differs between runs.
    auto run = [](uint64_t seed) {
        World w(nullptr, seed);
        SceneObject& o = w.CreateObject("Effect");
        ParticleSystem& p = o.AddComponent<ParticleSystem>();
        p.shape = ParticleSystem::Shape::Sphere;
        w.Run(20, kDt);
        return p.Particles().back().velocity;
    };
    EXPECT_EQ(run(3), run(3));
    EXPECT_NE(run(3), run(4));
}

TEST_F(RenderTest, AllParticleSystemsDrawInOneCall) {
    AddCamera();
    for (float x : {-1.0f, 1.0f}) {
        SceneObject& o = world.CreateObject("Effect");
        o.GetTransform().SetPosition(Vec3(x, 0, 5));
        ParticleSystem& p = o.AddComponent<ParticleSystem>();
        p.startSpeed = 0.0f;
        p.startSize = 1.0f;
        // Equal colours at both ends keep the pixel white whatever the particle's age.
        p.startColor = p.endColor = Vec4(1, 1, 1, 1);
        p.burstCount = 3;
        p.emissionRate = 0.0f;
        p.Play();  // created at run time: it started with the defaults
    }
    Draw();
    EXPECT_EQ(renderer->Stats().drawCalls, 2) << "sky and particles";
    EXPECT_EQ(renderer->Stats().instances, 6);
    Camera& cam = *world.FindObjectOfType<Camera>();
    const Vec3 s = cam.WorldToScreenPoint(Vec3(1, 0, 5));
    ExpectColorNear(Vec3(Pixel(static_cast<int>(s.x), static_cast<int>(s.y))), Vec3(1), 0.05f,
                    "particle centre");
    ExpectColorNear(Vec3(Pixel(width / 2, height / 2)), SkyAt(height / 2), 0.02f,
                    "between the two");
}

}  // namespace
}  // namespace orbit
