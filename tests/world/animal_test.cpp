/*
 * Checks how animals wander, sound, stay on the planet and cost score when shot. One fixture puts
 * a lone sheep in empty space and records each frame from outside, so the cycle of pause, leg and
 * rest is rebuilt from positions, sound and animation. A second fixture builds a planet, a car and
 * the canvas as a scene, for the wandering of each animal template and for a rocket hit. The
 * sheep's speeds and waits are set right after instantiation, because its first frame already
 * starts the first pause.
 */
#include <string>
#include <vector>

#include "content/Content.h"
#include "content/Library.h"
#include "content/Ui.h"
#include "core/FauxGravityBody.h"
#include "core/Planet.h"
#include "core/PlayerCollision.h"
#include "core/PlayerController.h"
#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioSource.h"
#include "platform/audio/AudioSystem.h"
#include "platform/physics/Collider.h"
#include "platform/physics/RigidBody.h"
#include "platform/render/Animator.h"
#include "tests/support/TestWorld.h"
#include "world/Animal.h"
#include "world/AnimationControl.h"
#include "world/MeteorSpawner.h"
#include "world/Rocket.h"

namespace orbit {
namespace {

/// One frame of an animal's life as seen from outside.
struct Seen {
    double time;
    bool moved;
    bool sound;
    std::string animation;
};

/// The game's sheep in empty space: nothing holds or stops it, so every move is the animal's own.
class AnimalTest : public test::WorldTest {
protected:
    AnimalTest() { world.SetSystem(std::make_unique<AudioSystem>(world, AudioBackend::Silent)); }

    Animal& Make(float minSpeed, float maxSpeed, float minWait = 0.5f, float maxWait = 0.5f) {
        SceneObject& o = world.Instantiate(Library::Get().sheep, Vec3(0), Identity());
        auto& a = *o.GetComponent<Animal>();
        a.minSpeed = minSpeed;
        a.maxSpeed = maxSpeed;
        a.minWaitTime = minWait;
        a.maxWaitTime = maxWait;
        return a;
    }
    /// Steps frames for `seconds`, noting what the animal does in each.
    std::vector<Seen> Watch(Animal& a, double seconds, float dt = 1.0f / 60) {
        std::vector<Seen> seen;
        const double end = world.GetTime().time + seconds - 1e-9;
        while (world.GetTime().time < end) {
            // At rate 40 a frame moves 0.8 units and at rate 0.5 still 0.01, far above the 1e-6
            // that filters out float noise.
            const Vec3 before = a.GetTransform().Position();
            world.Frame(dt);
            seen.push_back({world.GetTime().time,
                            glm::distance(before, a.GetTransform().Position()) > 1e-6f,
                            a.Object().GetComponent<AudioSource>()->IsPlaying(),
                            a.Object().GetComponent<AnimationControl>()->Current()});
        }
        return seen;
    }
};

TEST_F(AnimalTest, LegsFollowOneSecondPausesAndEndInARestOrTheNextLeg) {
    // At rate 40 a leg is 60 frames; a rest is exactly 0.5 s (equal bounds).
    Animal& a = Make(40.0f, 40.0f);
    world.Frame(1.0f / 60);  // the animal's first frame: its first pause begins
    const double start = world.GetTime().time;
    const std::vector<Seen> seen = Watch(a, 40.0);

    struct Leg {
        size_t first, last;
    };
    // Runs of consecutive moving frames, both ends included: movement in frames 60 to 119 and 180
    // to 239 gives {60, 119} and {180, 239}. The empty check comes first, so `i - 1` is not
    // evaluated for frame 0.
    std::vector<Leg> legs;
    for (size_t i = 0; i < seen.size(); ++i) {
        if (!seen[i].moved)
            continue;
        if (legs.empty() || legs.back().last != i - 1)
            legs.push_back({i, i});
        else
            legs.back().last = i;
    }
    // A leg of 1 s and a gap of at most 1.5 s make a cycle of 2.5 s or less, so 40 s hold some 16
    // legs even if each one ends in a rest.
    ASSERT_GE(legs.size(), 10u);
    EXPECT_NEAR(seen[legs[0].first].time - start, 1.0, 1.5 / 60);
    int rests = 0, straightOn = 0;
    for (size_t k = 0; k < legs.size(); ++k) {
        const Leg& leg = legs[k];
        EXPECT_NEAR(static_cast<double>(leg.last - leg.first + 1), 60.0, 1.0);
        for (size_t i = leg.first; i <= leg.last; ++i) {
            ASSERT_TRUE(seen[i].sound) << "leg " << k;
            ASSERT_EQ(seen[i].animation, "isRunning") << "leg " << k;
        }
        if (k + 1 == legs.size())
            break;
        const double gap = seen[legs[k + 1].first].time - seen[leg.last].time;
        // A straight-on gap is the 1 s pause alone; a rest puts 0.5 s in front of it. 1.25 is the
        // midpoint, so frame rounding cannot turn one into the other.
        const bool rested = gap > 1.25;
        EXPECT_NEAR(gap, rested ? 1.5 : 1.0, 1.5 / 60) << "after leg " << k;
        for (size_t i = leg.last + 1; i < legs[k + 1].first; ++i) {
            const double since = seen[i].time - seen[leg.last].time;
            // Only the rest's own half second is checked, less a frame and a half, because near
            // its end the next pause may already have changed the animation and sound.
            if (rested && since < 0.5 - 1.5 / 60) {
                ASSERT_EQ(seen[i].animation, "Idle") << "rest after leg " << k;
                ASSERT_FALSE(seen[i].sound) << "rest after leg " << k;
            }
            if (!rested) {
                // The pause keeps the leg's animation and sound going.
                ASSERT_EQ(seen[i].animation, "isRunning") << "pause after leg " << k;
                ASSERT_TRUE(seen[i].sound) << "pause after leg " << k;
            }
        }
        (rested ? rests : straightOn)++;
    }
    // The animal takes either course after a leg, so both must turn up; otherwise one of the
    // branches above would have checked nothing.
    EXPECT_GT(rests, 0);
    EXPECT_GT(straightOn, 0);
}

TEST_F(AnimalTest, RateAboveTwoRunsAndUpToTwoWalks) {
    struct Case {
        float rate;
        const char* on;
        const char* off;
    };
    for (const Case c :
         {Case{2.0f, "isWalking", "isRunning"}, Case{2.01f, "isRunning", "isWalking"},
          Case{0.5f, "isWalking", "isRunning"}}) {
        Animal& a = Make(c.rate, c.rate);
        // The 1.2 s outlast the one-second pause, so the animator is read inside the first leg.
        Watch(a, 1.2);
        const auto* animator = a.Object().GetComponent<Animator>();
        EXPECT_TRUE(animator->GetBool(c.on)) << c.rate;
        EXPECT_FALSE(animator->GetBool(c.off)) << c.rate;
        EXPECT_FALSE(animator->GetBool("Idle")) << c.rate;
        EXPECT_EQ(animator->CurrentStateName(), c.on == std::string("isRunning") ? "Run" : "Walk");
        world.Destroy(a.Object());
    }
}

TEST_F(AnimalTest, RateZeroNeverEndsItsLeg) {
    Animal& a = Make(0.0f, 0.0f);
    const std::vector<Seen> seen = Watch(a, 60.0);
    // Skips the first 66 frames, which hold the opening pause. Standing still is a given at rate
    // 0; the walking animation and the sound are what show that the leg is still running almost a
    // minute later.
    for (size_t i = static_cast<size_t>(1.1 * 60); i < seen.size(); ++i) {
        ASSERT_FALSE(seen[i].moved) << seen[i].time;
        ASSERT_EQ(seen[i].animation, "isWalking") << seen[i].time;
        ASSERT_TRUE(seen[i].sound) << seen[i].time;
    }
}

TEST_F(AnimalTest, EachFrameMovesByTheFixedStepAndTurnsOnlyAboutItsUpAxis) {
    // At 30 frames a second a frame still moves rate x 0.02: the leg is shorter in distance.
    Animal& a = Make(3.0f, 3.0f);
    // With the body tilted, a turn about the world's Y would swing its up vector, so a constant
    // `Up()` shows that the turn is about its own axis.
    a.GetTransform().SetRotation(Euler(20, 30, 10));
    const Vec3 up = a.GetTransform().Up();
    // Thirty frames of 1/30 s use up the opening pause, so the 20 frames below belong to a leg.
    Watch(a, 1.0, 1.0f / 30);
    for (int i = 0; i < 20; ++i) {
        const Transform& t = a.GetTransform();
        const Vec3 p = t.Position();
        const Quat r = t.Rotation();
        world.Frame(1.0f / 30);
        // The step follows the heading held before the frame's turn. Its length is 3 x 0.02 =
        // 0.06; scaled by the frame time it would be 3 / 30 = 0.1.
        EXPECT_NEAR(glm::distance(p + r * Vec3(0, 0, 1) * 0.06f, t.Position()), 0.0f, 1e-5f);
        EXPECT_NEAR(glm::distance(t.Up(), up), 0.0f, 1e-4f);
        EXPECT_LE(Angle(r, t.Rotation()), 10.0f * 0.02f + 1e-3f);
    }
}

/// The game's planet, player and canvas, for the animals as they live in a run.
class AnimalOnPlanetTest : public test::WorldTest {
protected:
    AnimalOnPlanetTest() {
        world.SetSystem(std::make_unique<AudioSystem>(world, AudioBackend::Silent));
        world.RegisterScene("Game", [](World& w) {
            const Library& lib = Library::Get();
            w.Instantiate(lib.planet, Vec3(0), Identity());
            w.Instantiate(lib.playerCar, Vec3(0, 10.5f, 0), Identity()).SetName("Player");
            BuildGameCanvas(w);
        });
        world.LoadSceneNow("Game");
        world.Frame(0.02f);
    }
    PlayerController& Player() { return *PlayerController::instance(); }
    /// `t` on the surface `forward` units ahead of the car.
    SceneObject& Ahead(const Template& t, float forward) {
        const Transform& car = Player().GetTransform();
        // The point ahead is brought back to the surface along its radius: from a car at (0, 10.5,
        // 0) heading +Z, 4 units give the direction (0, 0.93, 0.36), which is then scaled to the
        // ground's radius of 10.
        const Vec3 up = Normalize(car.Position() + car.Forward() * forward);
        return world.Instantiate(t, up * 10.0f, FromToRotation(Vec3(0, 1, 0), up));
    }
};

TEST_F(AnimalOnPlanetTest, EveryTemplateWandersOnTheSurfaceWithMovingLegs) {
    Player().moveSpeed = 0.0f;
    for (const Template* t : Library::Get().Animals()) {
        SceneObject& o = world.Instantiate(*t, Vec3(0, -10, 0), AngleAxis(180, Vec3(1, 0, 0)));
        EXPECT_EQ(o.Tag(), "Animal") << t->Name();
        ASSERT_NE(o.GetComponent<RigidBody>(), nullptr) << t->Name();
        ASSERT_NE(o.GetComponent<FauxGravityBody>(), nullptr) << t->Name();
        const auto* collision = o.GetComponent<PlayerCollision>();
        ASSERT_NE(collision, nullptr) << t->Name();
        ASSERT_NE(collision->deathEffect, nullptr) << t->Name();
        EXPECT_EQ(collision->deathEffect->Name(), "AnimalExplosion");
        const auto* sound = o.GetComponent<AudioSource>();
        ASSERT_TRUE(sound && sound->clip && sound->loop) << t->Name();
        const auto* animal = o.GetComponent<Animal>();
        EXPECT_GT(animal->minSpeed, 0.0f) << t->Name() << ": every leg must end";

        // Idle at first: the head grazes. Then the legs swing through the leg.
        const SceneObject& head = *o.FindDescendant("Head");
        const SceneObject& leg = *o.Child("LegFL");
        const Quat headBefore = head.GetTransform().LocalRotation();
        // 0.8 s still lie in the first one-second pause; the 0.5 s after the check lead into the
        // first leg.
        Seconds(0.8);
        EXPECT_GT(Angle(headBefore, head.GetTransform().LocalRotation()), 10.0f) << t->Name();
        Seconds(0.5);
        std::vector<float> angles;
        for (int i = 0; i < 30; ++i) {
            world.Frame(1.0f / 60);
            angles.push_back(Angle(Identity(), leg.GetTransform().LocalRotation()));
        }
        const auto [low, high] = std::minmax_element(angles.begin(), angles.end());
        EXPECT_GT(*high - *low, 10.0f) << t->Name() << ": the legs stand still";

        // Ten seconds on, it is still on the ground, upright.
        Seconds(10.0);
        const Transform& tr = o.GetTransform();
        EXPECT_NEAR(glm::length(tr.Position()), 10.0f, 0.1f) << t->Name();
        EXPECT_GT(glm::dot(tr.Up(), Normalize(tr.Position())), 0.999f) << t->Name();
        world.Destroy(o);
    }
}

TEST_F(AnimalOnPlanetTest, ARocketThatHitsAnAnimalCostsFiveThousand) {
    Player().moveSpeed = 0.0f;
    SceneObject& pig = Ahead(Library::Get().pig, 4.0f);
    Ref<SceneObject> pigRef = pig.Handle();
    world.Frame(1.0f / 60);
    // The player's rocket flying in low from behind the pig, armed.
    const Transform& p = pig.GetTransform();
    SceneObject& rocket =
        world.Instantiate(Library::Get().rocket, p.Position() + p.Up() * 0.4f - p.Forward() * 1.5f,
                          LookRotation(p.Forward(), p.Up()));
    rocket.GetComponent<Rocket>()->shooter = Player().Object().Handle();
    // A launched rocket is not solid for 0.2 s, in which it would cover about 3 units at this
    // speed. Starting 1.5 units away, it must be solid at once or it would fly through the pig.
    rocket.GetComponent<SphereCollider>()->SetEnabled(true);
    rocket.GetComponent<RigidBody>()->SetVelocity(p.Forward() * 15.0f);
    const float before = Planet::Score();
    // 1.5 units at 15 a second take about 6 frames, so 30 are ample. The handle turns false when
    // the pig is destroyed, which ends the loop early.
    for (int i = 0; i < 30 && pigRef; ++i)
        world.Frame(1.0f / 60);
    ASSERT_FALSE(pigRef) << "the rocket missed";
    // Minus 5000, and at most a point for every frame of the score clock.
    EXPECT_LT(Planet::Score() - before, -4950.0f);
    EXPECT_GE(Planet::Score() - before, -5000.0f);
}

TEST(AnimalContentTest, TheGameSceneSpawnsTheAnimals) {
    World world;
    world.GetLog().SetEcho(false);
    world.SetSystem(std::make_unique<AudioSystem>(world, AudioBackend::Silent));
    RegisterScenes(world);
    world.LoadSceneNow("Main");
    const auto* spawner = world.Find("MeteorSpawner")->GetComponent<MeteorSpawner>();
    EXPECT_EQ(spawner->animalsPrefab, Library::Get().Animals());
    // Two empty lists would also be equal, so the size is checked as well.
    EXPECT_GE(spawner->animalsPrefab.size(), 2u);
}

}  // namespace
}  // namespace orbit
