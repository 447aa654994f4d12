#include <cmath>
#include <vector>

#include "content/Content.h"
#include "content/Library.h"
#include "content/Ui.h"
#include "core/FauxGravityBody.h"
#include "core/Planet.h"
#include "core/PlayerCollision.h"
#include "core/PlayerController.h"
#include "platform/audio/AudioSystem.h"
#include "platform/physics/Collider.h"
#include "platform/physics/RigidBody.h"
#include "platform/scene/NavigationAgent.h"
#include "tests/support/TestWorld.h"
#include "world/Enemy.h"
#include "world/Rocket.h"

namespace orbit {
namespace {

/// An enemy and a player's stand-in on flat, empty ground: only the enemy moves anything.
class EnemyTest : public test::WorldTest {
protected:
    EnemyTest() {
        world.SetSystem(std::make_unique<AudioSystem>(world, AudioBackend::Silent));
        player.SetTag("Player");
        RigidBody::Settings s;
        s.isKinematic = true;
        s.useGravity = false;
        enemyObject.AddComponent<RigidBody>(s);
        agent = &enemyObject.AddComponent<NavigationAgent>();
        enemy = &enemyObject.AddComponent<Enemy>();
    }
    /// Still: neither driving nor turning.
    void Park() {
        enemy->moveSpeed = 0.0f;
        enemy->rotationSpeed = 0.0f;
    }
    /// The enemy's turn about its own up axis in the next frame, degrees.
    float TurnInOneFrame(float dt) {
        const Quat before = enemyObject.GetTransform().Rotation();
        world.Frame(dt);
        // The new rotation is `before * d`, so `d` is the turn in the enemy's own axes. A pure
        // turn about up has no x or z part, which makes |y| equal to the length of the vector
        // part; `atan2` then keeps the sign of the turn.
        const Quat d = glm::inverse(before) * enemyObject.GetTransform().Rotation();
        EXPECT_NEAR(std::fabs(d.y), glm::length(Vec3(d.x, d.y, d.z)), 1e-6f) << "not about up";
        return 2.0f * std::atan2(d.y, d.w) * kRadToDeg;
    }
    /// Every game time at which the attack clock re-armed during `seconds`.
    std::vector<double> ReArms(double seconds) {
        std::vector<double> at;
        // Starts from the present value, so a re-arm from before this call is not counted; `last`
        // then follows the clock, so each change is noted once, at the time of the frame it came
        // in.
        float last = enemy->NextAttackTime();
        const double end = world.GetTime().time + seconds - 1e-9;
        while (world.GetTime().time < end) {
            world.Frame(1.0f / 60);
            if (enemy->NextAttackTime() != last)
                at.push_back(world.GetTime().time);
            last = enemy->NextAttackTime();
        }
        return at;
    }

    SceneObject& player = world.CreateObject("Player");
    SceneObject& enemyObject = world.CreateObject("Enemy");
    NavigationAgent* agent;
    Enemy* enemy;
};

TEST_F(EnemyTest, TurnsByTheWorldXOfThePlayerWhateverItsHeading) {
    enemy->moveSpeed = 0.0f;
    world.Frame(1.0f / 60);
    struct Case {
        float playerX;
        float sign;
    };
    const Quat headings[] = {Identity(), AngleAxis(90, Vec3(0, 1, 0)),
                             AngleAxis(200, Vec3(0, 1, 0)), Euler(30, 60, 170)};
    for (const Quat heading : headings) {
        for (const Case c : {Case{-2.0f, -1.0f}, Case{0.0f, 1.0f}, Case{3.0f, 1.0f}}) {
            enemyObject.GetTransform().SetPositionAndRotation(Vec3(0), heading);
            player.GetTransform().SetPosition(Vec3(c.playerX, 1.0f, -4.0f));
            // Through the body with a share of 50 x frame time, then as much again directly;
            // both by the fixed step, not the frame: 10 degrees a second x 0.02.
            EXPECT_NEAR(TurnInOneFrame(1.0f / 60), c.sign * (50.0f / 60 + 1.0f) * 0.2f, 1e-3f)
                << c.playerX;
            // The share is cut off at 1: 50 / 30 = 1.67 counts as 1, so both turns are a full 0.2
            // degrees and add up to 0.4. At 1/60 s the share is 0.83 and the sum 0.37 degrees.
            EXPECT_NEAR(TurnInOneFrame(1.0f / 30), c.sign * 2.0f * 0.2f, 1e-3f) << c.playerX;
        }
    }
}

TEST_F(EnemyTest, DrivesTenUnitsASecondWhateverTheAgentsSpeed) {
    enemy->rotationSpeed = 0.0f;
    player.GetTransform().SetPosition(Vec3(0, 0, 100));
    // Facing 30 degrees off the player shows that the enemy drives along its own heading, not
    // straight at its target. The player is 100 units away, out of attack range.
    enemyObject.GetTransform().SetRotation(AngleAxis(30, Vec3(0, 1, 0)));
    const Vec3 forward = enemyObject.GetTransform().Forward();
    for (const float speed : {0.0f, 3.5f, 100.0f}) {
        agent->speed = speed;
        const Vec3 start = enemyObject.GetTransform().Position();
        Seconds(1.0);
        EXPECT_NEAR(glm::distance(enemyObject.GetTransform().Position(), start + forward * 10.0f),
                    0.0f, 1e-3f)
            << speed;
    }
}

TEST_F(EnemyTest, TheAttackClockReArmsOnlyInRangeAndAtMostEveryAttackRate) {
    Park();
    struct Case {
        float distance;
        bool inRange;
    };
    // The limit lies between 3.005 and 3.02; the pair around it pins it down without depending on
    // float rounding at the exact value.
    for (const Case c :
         {Case{1.0f, true}, Case{3.005f, true}, Case{3.02f, false}, Case{8.0f, false}}) {
        player.GetTransform().SetPosition(Vec3(0, 0, c.distance));
        const std::vector<double> at = ReArms(3.0);
        if (!c.inRange) {
            EXPECT_TRUE(at.empty()) << c.distance;
            continue;
        }
        ASSERT_GE(at.size(), 5u) << c.distance;
        for (size_t i = 1; i < at.size(); ++i) {
            EXPECT_GE(at[i] - at[i - 1], 0.5 - 1e-6) << c.distance;
            EXPECT_LT(at[i] - at[i - 1], 0.5 + 1.5 / 60) << c.distance;
        }
    }
}

TEST_F(EnemyTest, EachReArmLaunchesARocketFromTheFirePointWhenItHasOne) {
    Park();
    player.GetTransform().SetPosition(Vec3(0, 0, 2));
    ReArms(1.2);
    EXPECT_TRUE(world.FindAllWithTag("Rocket").empty()) << "no rocket template, no rocket";

    enemy->rocketPrefab = &Library::Get().rocket;
    SceneObject& firePoint = enemyObject.AddChild("FirePoint");
    firePoint.GetTransform().SetLocalPosition(Vec3(0, 1, 1.5f));
    enemy->firePoint = firePoint.Handle();
    enemyObject.GetTransform().SetRotation(AngleAxis(90, Vec3(0, 1, 0)));
    // Turned by 90 degrees, the enemy faces +X, which puts the fire point at (1.5, 1, 0). The
    // player moves with the heading to stay 2 units ahead, in range.
    player.GetTransform().SetPosition(enemyObject.GetTransform().Forward() * 2.0f);
    const std::vector<double> at = ReArms(1.0);
    std::vector<SceneObject*> rockets = world.FindAllWithTag("Rocket");
    ASSERT_EQ(rockets.size(), at.size());
    ASSERT_GE(rockets.size(), 1u);
    const SceneObject& r = *rockets.back();
    const double age = world.GetTime().time - at.back();
    // Launched at the fire point with no turn, pushed once with 5000 along the enemy's heading.
    EXPECT_EQ(r.GetTransform().Rotation(), Identity());
    const RigidBody& body = *r.GetComponent<RigidBody>();
    // One step of the push, less the rocket's drag since.
    const float pushed = 5000.0f * 0.02f / body.Mass();
    EXPECT_GT(glm::dot(Normalize(body.Velocity()), Vec3(1, 0, 0)), 0.9999f);
    // A push of 5000 acting for one step of 0.02 s adds 100 / mass to the speed, which is the
    // ceiling; drag only takes away from it, and the next check leaves 15 percent for that.
    EXPECT_LE(glm::length(body.Velocity()), pushed + 1e-3f);
    EXPECT_GT(glm::length(body.Velocity()), 0.85f * pushed);
    EXPECT_NEAR(
        glm::distance(r.GetTransform().Position(), firePoint.GetTransform().Position() +
                                                       body.Velocity() * static_cast<float>(age)),
        0.0f, 0.5f);
    // The last rocket may be older or younger than 0.2 s when the second ends, so the expected
    // state is computed from its age; after 0.21 s more it must be solid either way.
    EXPECT_EQ(r.GetComponent<SphereCollider>()->Enabled(), age >= 0.2);
    Seconds(0.21);
    EXPECT_TRUE(r.GetComponent<SphereCollider>()->Enabled());
}

// A rocket's timers are its own: fired just before its enemy is blown up, it still turns solid
// 0.2 s after launch, and it is removed 20 s after launch like the player's.
TEST_F(EnemyTest, ARocketOutlivesItsEnemyAndIsGoneTwentySecondsAfterLaunch) {
    Park();
    enemy->rocketPrefab = &Library::Get().rocket;
    player.GetTransform().SetPosition(Vec3(0, 0, 2));
    while (world.FindAllWithTag("Rocket").empty())
        world.Frame(1.0f / 60);
    const double launched = world.GetTime().time;
    const Ref<SceneObject> rocket = world.FindAllWithTag("Rocket").front()->Handle();
    // The enemy goes right after the launch, while the rocket's collider is still off. A timer run
    // by the enemy would die with it and leave the rocket without a solid collider.
    world.Destroy(enemyObject);
    world.Frame(1.0f / 60);
    ASSERT_FALSE(world.FindObjectOfType<Enemy>());
    ASSERT_TRUE(rocket);
    EXPECT_FALSE(rocket->GetComponent<SphereCollider>()->Enabled());
    Seconds(0.2);
    ASSERT_TRUE(rocket);
    EXPECT_TRUE(rocket->GetComponent<SphereCollider>()->Enabled());
    // Runs to 19.9 s after launch, counted from the launch itself so that the steps in between do
    // not matter; 0.2 s more lead to 20.1 s, so the two checks bracket the 20 s.
    Seconds(launched + 19.9 - world.GetTime().time);
    EXPECT_TRUE(rocket) << "alive until its 20 s are out";
    Seconds(0.2);
    EXPECT_FALSE(rocket) << "removed 20 s after launch";
}

/// The game's Main scene: the enemy as the content places it.
class EnemyInMainTest : public test::WorldTest {
protected:
    EnemyInMainTest() {
        world.SetSystem(std::make_unique<AudioSystem>(world, AudioBackend::Silent));
        RegisterScenes(world);
        world.LoadSceneNow("Main");
        world.Find("MeteorSpawner")->SetActive(false);  // nothing in the way
        world.Frame(1.0f / 60);
    }
    Enemy& TheEnemy() { return *world.FindObjectOfType<Enemy>(); }
    PlayerController& Player() { return *PlayerController::instance(); }
    /// Puts the enemy on the ground `forward` units ahead of the car, facing it.
    void AheadFacingThePlayer(float forward) {
        const Transform& car = Player().GetTransform();
        const Vec3 up = Normalize(car.Position() + car.Forward() * forward);
        // The facing is the car's heading reversed, with its part along `up` taken out. What
        // remains lies at right angles to `up`, so the enemy looks along the ground and stands
        // upright. A negative `forward` puts it behind the car with the same facing.
        TheEnemy().GetTransform().SetPositionAndRotation(
            up * 10.0f, LookRotation(-car.Forward() + up * glm::dot(car.Forward(), up), up));
    }
};

TEST_F(EnemyInMainTest, ItChasesOnTheGroundAndTouchingItEndsTheRun) {
    Enemy& e = TheEnemy();
    SceneObject& o = e.Object();
    EXPECT_EQ(o.Tag(), "Obstacle");
    EXPECT_NE(o.GetComponent<PlayerCollision>(), nullptr);
    ASSERT_NE(o.GetComponent<NavigationAgent>(), nullptr);
    EXPECT_EQ(o.GetComponent<NavigationAgent>()->surface.radius, Planet::Size());
    // Ten seconds of the chase: on the ground, upright, heading for the player.
    Player().moveSpeed = 0.0f;
    // A running count, so only the difference is compared at the end.
    const int crashes = PlayerCollision::crashes();
    AheadFacingThePlayer(-8.0f);  // behind the car, out of reach
    Player().GetTransform().SetPosition(Vec3(0, -10.5f, 0));
    for (int i = 0; i < 10 * 60; ++i) {
        world.Frame(1.0f / 60);
        const Transform& t = o.GetTransform();
        ASSERT_NEAR(glm::length(t.Position()), 10.0f, 0.01f) << i;
        ASSERT_GT(glm::dot(t.Up(), Normalize(t.Position())), 0.999f) << i;
    }
    EXPECT_TRUE(o.GetComponent<NavigationAgent>()->HasDestination());

    // The car goes back on top before the enemy is placed, because `AheadFacingThePlayer` reads
    // the car's position and heading.
    Player().GetTransform().SetPosition(Vec3(0, 10.5f, 0));
    Player().GetTransform().SetRotation(Identity());
    world.Frame(0.02f);
    AheadFacingThePlayer(3.0f);
    Seconds(0.5);
    EXPECT_EQ(PlayerCollision::crashes(), crashes + 1);
    EXPECT_TRUE(o.GetComponent<Enemy>()) << "the enemy drives on";
}

TEST_F(EnemyInMainTest, ARocketBlowsItUpForObstaclePoints) {
    Player().moveSpeed = 0.0f;
    Enemy& e = TheEnemy();
    e.moveSpeed = 0.0f;
    e.rotationSpeed = 0.0f;
    AheadFacingThePlayer(5.0f);
    // The loop below tests this handle and not `e`, which refers to a component that is gone after
    // the hit.
    Ref<SceneObject> enemy = e.Object().Handle();
    world.Frame(1.0f / 60);
    const float before = Planet::Score();
    Player().addRocket();
    for (int i = 0; i < 60 && enemy; ++i)
        world.Frame(1.0f / 60);
    EXPECT_FALSE(enemy) << "the rocket missed";
    EXPECT_GE(Planet::Score() - before, 1000.0f);
    // The 100 points of room take in what the score clock adds during at most 60 frames, while a
    // second award of 1000 would fail.
    EXPECT_LT(Planet::Score() - before, 1100.0f);
}

}  // namespace
}  // namespace orbit
