/*
 * Launches rockets from the player's car on a planet of radius ten and checks their life from the
 * push and the arming of the collider, through target choice and homing, to the screen marker and
 * removal. The fixture builds a small Game scene from the library's templates; tests then place
 * scenery relative to the car, launch through the PlayerController and let time pass frame by
 * frame. Objects expected to vanish are held by Ref, which turns false once they are gone. The
 * last test builds a bare car in its own world to time the player's effects.
 */
#include "world/Rocket.h"
#include "content/Library.h"
#include "content/Ui.h"
#include "core/Planet.h"
#include "core/PlayerController.h"
#include "platform/audio/AudioSource.h"
#include "platform/audio/AudioSystem.h"
#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/RigidBody.h"
#include "platform/render/Camera.h"
#include "platform/render/ParticleSystem.h"
#include "platform/services/RecordingHaptics.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/RawImage.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "tests/support/TestWorld.h"

namespace orbit {
namespace {

/// The game's own planet, car, canvas and rocket templates, without the spawner.
class RocketTest : public test::WorldTest {
protected:
    // The audio and haptics systems go in before the scene loads, so its objects find them from
    // the start. The car begins 10.5 from the centre, half a unit above the surface that Place
    // uses. The camera's view direction is its own position negated, so it looks straight at the
    // planet's centre.
    RocketTest() {
        world.SetSystem(std::make_unique<AudioSystem>(world, AudioBackend::Silent));
        haptics = &RecordingHaptics::Install(world);
        world.RegisterScene("Game", [](World& w) {
            const Library& lib = Library::Get();
            w.Instantiate(lib.planet, Vec3(0), Identity());
            SceneObject& car = w.Instantiate(lib.playerCar, Vec3(0, 10.5f, 0), Identity());
            car.SetName("Player");
            SceneObject& cam = w.CreateObject("Main Camera");
            cam.SetTag("MainCamera");
            cam.AddComponent<Camera>();
            cam.GetTransform().SetPositionAndRotation(Vec3(0, 25, -8),
                                                      LookRotation(Vec3(0, -25, 8)));
            BuildGameCanvas(w);
        });
        world.LoadSceneNow("Game");
        world.Frame(0.02f);  // one physics step: the car has found its planet
    }
    // Looked up on every call, because loading the scene again replaces the player and a reference
    // kept across the load would dangle.
    PlayerController& Player() { return *PlayerController::instance(); }
    SceneObject& Car() { return Player().Object(); }
    /// Scenery placed on the surface at `forward` units ahead and `side` units to the right.
    SceneObject& Place(const Template& t, float forward, float side = 0.0f) {
        const Transform& car = Car().GetTransform();
        // The offset point lies on the flat plane through the car, and normalising it projects it
        // onto the sphere. With forward = 5 and the car at 10.5, the length is 11.63, so the
        // object lands 9.03 up and 4.30 along: distances on the ground come out shorter than the
        // arguments.
        const Vec3 dir = Normalize(car.Position() + car.Forward() * forward + car.Right() * side);
        SceneObject& o = world.Instantiate(t, dir * 10.0f, FromToRotation(Vec3(0, 1, 0), dir));
        return o;
    }
    /// Takes the rocket out of the flight: only the homing moves it.
    static void Still(SceneObject& rocket) {
        auto* body = rocket.GetComponent<RigidBody>();
        body->SetKinematic(true);
        body->SetVelocity(Vec3(0.0f));
    }
    // Tests take back() as the newest rocket, so they rely on the tag search listing objects in
    // creation order.
    std::vector<Rocket*> Rockets() {
        std::vector<Rocket*> out;
        for (SceneObject* o : world.FindAllWithTag("Rocket"))
            out.push_back(o->GetComponent<Rocket>());
        return out;
    }
    RecordingHaptics* haptics;
};

TEST_F(RocketTest, LaunchCreatesPushesAndArmsTheRocket) {
    // A parked car keeps the launch point and the heading fixed for the comparisons below.
    Player().moveSpeed = 0.0f;
    Player().addRocket();
    auto rockets = Rockets();
    ASSERT_EQ(rockets.size(), 1u);
    SceneObject& r = rockets[0]->Object();
    EXPECT_EQ(r.Name(), "Rocket(Clone)");
    EXPECT_EQ(r.Parent(), world.FindWithTag("Planet"));
    EXPECT_NEAR(glm::distance(r.GetTransform().Position(),
                              Car().GetTransform().Position() + Vec3(0, 0.5f, 0)),
                0, 1e-3f);
    EXPECT_EQ(haptics->popCount, 1);
    EXPECT_FALSE(r.GetComponent<SphereCollider>()->Enabled());
    world.Frame(0.02f);
    // The push: 5100 along the heading for one step, on a rocket of the template's mass.
    const float mass = r.GetComponent<RigidBody>()->Mass();
    EXPECT_NEAR(glm::dot(r.GetComponent<RigidBody>()->Velocity(), Car().GetTransform().Forward()),
                5100.0f * 0.02f / mass, 0.5f);
    // Together with the 0.02 frame above, about 0.21 seconds have passed since the launch, and the
    // collider that started disabled must be on by now.
    Seconds(0.19);
    EXPECT_TRUE(r.GetComponent<SphereCollider>()->Enabled());
    // The notifier exists under the canvas from the start.
    ASSERT_TRUE(rockets[0]->rocketNotifier);
    EXPECT_EQ(rockets[0]->rocketNotifier->Object().Parent(), world.Find("Canvas"));
}

TEST_F(RocketTest, TwoLaunchesTwoRocketsEachWithItsOwnTimers) {
    // No frame runs between the two calls, so a launch must neither replace nor wait for an
    // earlier one.
    Player().addRocket();
    Player().addRocket();
    EXPECT_EQ(Rockets().size(), 2u);
    EXPECT_EQ(haptics->popCount, 2);
}

TEST_F(RocketTest, NoVibrationWhenSwitchedOff) {
    // A stored 1 means vibration is off. The scene is loaded again afterwards so that the player
    // under test is created with the setting already in place.
    world.Store().SetInt("Vibration", 1);
    world.LoadSceneNow("Game");
    world.Frame(1.0f / 60);
    const int pops = haptics->popCount;
    Player().addRocket();
    EXPECT_EQ(haptics->popCount, pops);
}

TEST_F(RocketTest, SpecialTemplateWhileTheEffectLasts) {
    Player().fixedRocketPrefab = &Library::Get().homingRocket;
    Player().playerFixedRocket(2.0f);
    Player().addRocket();
    EXPECT_EQ(world.FindWithTag("Rocket")->Name(), "HomingRocket(Clone)");
    // Just past the two seconds of the effect, whose end clears the template pointer; the next
    // launch then falls back to the normal rocket.
    Seconds(2.05);
    EXPECT_EQ(Player().fixedRocketPrefab, nullptr);
    Player().addRocket();
    EXPECT_EQ(Rockets().back()->Object().Name(), "Rocket(Clone)");
}

// The comments beside the placements give the reason each one passes or fails. For the piece
// beside the car, the unit direction towards it has a forward part of only about 0.07, well under
// the 0.2 limit.
TEST_F(RocketTest, TargetChoice) {
    Player().moveSpeed = 0.0f;
    const Library& lib = Library::Get();
    Place(lib.rock, 3.0f);                                 // ahead, near: passes
    SceneObject& lastRock = Place(lib.crate, 4.0f, 1.0f);  // ahead, near: passes, later in order
    Place(lib.rock, 8.0f);                                 // too far from the launch point
    Place(lib.crate, -3.0f);                               // behind
    Place(lib.rock, 0.3f, 4.0f);                           // beside: dot product below 0.2
    world.Frame(1.0f / 60);
    Player().fixedRocketPrefab = &lib.homingRocket;
    Player().addRocket();
    // The nearest piece does not win: the rock is about 3.1 from the launch point and the chosen
    // crate about 4.0.
    EXPECT_EQ(Rockets().back()->Target(), &lastRock);

    SceneObject& tree = Place(lib.pineTree, 5.0f, -1.0f);  // a tree wins whatever the distance
    world.Frame(1.0f / 60);
    Player().addRocket();
    EXPECT_EQ(Rockets().back()->Target(), &tree);

    // The tree still stands in range, so the missing target comes from the template alone.
    Player().fixedRocketPrefab = nullptr;
    Player().addRocket();
    EXPECT_EQ(Rockets().back()->Target(), nullptr);  // the normal rocket never homes
}

TEST_F(RocketTest, HomingMovesAtMostFifteenPerSecondWithoutOvershoot) {
    Player().moveSpeed = 0.0f;
    world.Frame(0.02f);  // the parked car settles upright
    // Placed only after the car has settled, because Place works from the car's current pose.
    SceneObject& tree = Place(Library::Get().pineTree, 5.0f);
    world.Frame(1.0f / 60);
    Player().fixedRocketPrefab = &Library::Get().homingRocket;
    Player().addRocket();
    Rocket& r = *Rockets().back();
    // Isolate the homing move: no flight, and the launcher never arms the collider.
    Still(r.Object());
    Player().StopAllRoutines();
    // The rocket moves to a point half a unit above the tree along the player's up, but it faces
    // the tree's own position. The loop therefore checks distance against one point and heading
    // against the other.
    const Vec3 aim = tree.GetTransform().Position() + Car().GetTransform().Up() * 0.5f;
    float last = glm::distance(r.GetTransform().Position(), aim);
    // The start is about 4.5 from the aim and a frame covers at most 15 / 60 = 0.25, so the rocket
    // arrives after roughly 19 frames. The remaining ones check that it stays there.
    for (int i = 0; i < 60; ++i) {
        const Vec3 before = r.GetTransform().Position();
        world.Frame(1.0f / 60);
        const Vec3 after = r.GetTransform().Position();
        ASSERT_LE(glm::distance(before, after), 15.0f / 60 + 1e-3f);
        const float d = glm::distance(after, aim);
        ASSERT_LE(d, last + 1e-4f);
        last = d;
        // Turned first, from where it stood, then moved.
        ASSERT_GT(glm::dot(r.GetTransform().Forward(),
                           Normalize(tree.GetTransform().Position() - before)),
                  0.999f);
    }
    EXPECT_LT(last, 1e-3f);
}

TEST_F(RocketTest, NoHomingMoveBelowTheHeightLimit) {
    Player().moveSpeed = 0.0f;
    Place(Library::Get().pineTree, 4.0f);
    world.Frame(1.0f / 60);
    Player().fixedRocketPrefab = &Library::Get().homingRocket;
    Player().addRocket();
    Rocket& r = *Rockets().back();
    // Without a target the rocket would stay put anyway, and the final check would prove nothing.
    ASSERT_NE(r.Target(), nullptr);
    Still(r.Object());
    world.Frame(0.02f);  // the parked car settles upright
    // Put it just below the plane one unit above the centre, perpendicular to the player's up.
    const Transform& car = Car().GetTransform();
    // The planet's centre is the origin, so this point has a height of 0.9 along the car's up,
    // under the limit of 1. Ten units forward keeps it about 10.04 from the centre, just outside
    // the ground.
    const Vec3 low = car.Up() * 0.9f + car.Forward() * 10.0f;
    r.GetTransform().SetPosition(low);
    world.Frame(1.0f / 60);
    EXPECT_NEAR(glm::distance(r.GetTransform().Position(), low), 0.0f, 1e-4f);
}

TEST_F(RocketTest, MarkersForRocketsBehind) {
    Player().moveSpeed = 0.0f;
    Player().addRocket();
    Rocket& r = *Rockets().back();
    Still(r.Object());
    const Transform& car = Car().GetTransform();
    struct Case {
        float behind;
        float scale;
    };
    // The visible sizes fit 2 / distance: 2 / 4 = 0.5 and 2 / 2 = 1. At 20 behind, at 1 behind and
    // in front of the car, the marker is scaled to zero instead.
    for (const Case c : {Case{4.0f, 0.5f}, Case{2.0f, 1.0f}, Case{20.0f, 0.0f}, Case{1.0f, 0.0f},
                         Case{-4.0f, 0.0f}}) {
        r.GetTransform().SetPosition(car.Position() - car.Forward() * c.behind);
        world.Frame(0.02f);
        SceneObject& marker = r.rocketNotifier->Object();
        EXPECT_NEAR(marker.GetTransform().LocalScale().x, c.scale, 1e-3f) << c.behind;
        if (c.scale > 0.0f) {
            // A visible marker follows the rocket's horizontal screen position but stays on the
            // bottom edge, y = 0.
            const Vec2 screen = marker.GetComponent<RectTransform>()->ScreenPosition();
            const Camera* cam = world.FindWithTag("MainCamera")->GetComponent<Camera>();
            EXPECT_NEAR(screen.x, cam->WorldToScreenPoint(r.GetTransform().Position()).x, 0.5f);
            EXPECT_NEAR(screen.y, 0.0f, 0.5f);
        }
    }
}

TEST_F(RocketTest, ContactStopsTheRocketAndRemovesItWithItsNotifier) {
    Player().addRocket();
    Rocket& r = *Rockets().back();
    // Handles are taken now because r dangles once the rocket is destroyed; r itself is used only
    // until the waits below.
    Ref<SceneObject> rocket = r.Object().Handle();
    Ref<RawImage> notifier = r.rocketNotifier;
    Seconds(0.25);
    r.OnContact(
        Contact{world.FindWithTag("Planet")->GetComponent<SphereCollider>(), Vec3(0), Vec3(0)});
    EXPECT_FALSE(r.sphereCol->Enabled());
    EXPECT_FALSE(r.Enabled());
    EXPECT_FALSE(r.trail->IsEmitting());
    EXPECT_FALSE(r.Object().GetComponent<AudioSource>()->IsPlaying());
    // The two waits bracket the removal delay: the rocket still exists 0.08 seconds after the
    // contact and is gone by 0.13.
    Seconds(0.08);
    EXPECT_TRUE(rocket);
    Seconds(0.05);
    EXPECT_FALSE(rocket);
    EXPECT_FALSE(notifier);
}

TEST_F(RocketTest, NotifierGoesWhateverRemovesTheRocket) {
    Player().addRocket();
    Ref<RawImage> first = Rockets().back()->rocketNotifier;
    // Destroyed directly, with no contact, so the notifier cannot depend on the contact path for
    // its removal.
    world.Destroy(Rockets().back()->Object());
    world.Frame(1.0f / 60);
    EXPECT_FALSE(first);
    Player().addRocket();
    Ref<RawImage> second = Rockets().back()->rocketNotifier;
    Ref<SceneObject> rocket = Rockets().back()->Object().Handle();
    Player().moveSpeed = 0.0f;
    Seconds(20.3);  // the launcher's time limit
    EXPECT_FALSE(rocket);
    EXPECT_FALSE(second);
}

TEST_F(RocketTest, HomingRocketHitsATreeAheadForPoints) {
    // The whole path: launch control, homing, the tree's contact rules, the pop-up, removal.
    Player().moveSpeed = 0.0f;
    SceneObject& tree = Place(Library::Get().pineTree, 5.0f);
    Ref<SceneObject> treeRef = tree.Handle();
    // Holds extraPts at 1 for longer than the three seconds the loop can last, so the expected
    // score is fixed.
    Player().SetPts(1, 60.0f);
    world.Frame(1.0f / 60);
    Player().fixedRocketPrefab = &Library::Get().homingRocket;
    const float before = Planet::Score();
    Player().addRocket();
    Ref<SceneObject> rocket = Rockets().back()->Object().Handle();
    Ref<RawImage> notifier = Rockets().back()->rocketNotifier;
    std::string popup;
    // Ends early once the tree is gone. The text is read after each frame, including the one that
    // removes the tree, and the last one seen is kept.
    for (int i = 0; i < 180 && treeRef; ++i) {
        world.Frame(1.0f / 60);
        for (SceneObject* c : world.Find("Score")->Children())
            if (auto* t = c->GetComponent<Text>())
                popup = t->text;
    }
    EXPECT_FALSE(treeRef) << "the tree was never hit";
    // 10000 points, plus one per frame of the clock.
    EXPECT_GE(Planet::Score() - before, 10000.0f);
    // At most 180 frames add one point each, so the gain cannot pass 10180.
    EXPECT_LT(Planet::Score() - before, 10200.0f);
    EXPECT_EQ(popup, "+ 10,000");
    Seconds(0.2);
    EXPECT_FALSE(rocket);
    EXPECT_FALSE(notifier);
}

TEST(PlayerEffectsTest, TimedEffectsAndReset) {
    World world;
    world.GetLog().SetEcho(false);
    SceneObject& car = world.CreateObject("car");
    car.SetTag("Player");
    RigidBody::Settings s;
    s.useGravity = false;
    car.AddComponent<RigidBody>(s);
    auto& box = car.AddComponent<BoxCollider>();
    auto& body = car.AddComponent<FauxGravityBody>();
    auto& pc = car.AddComponent<PlayerController>();
    pc.moveSpeed = 0.0f;
    world.Frame(0.02f);
    auto run = [&](double seconds) {
        const double end = world.GetTime().time + seconds;
        // The small margin keeps rounding in the summed clock from adding an extra frame.
        while (world.GetTime().time < end - 1e-9)
            world.Frame(1.0f / 60);
    };

    pc.SetPts(2, 15.0f);
    EXPECT_EQ(pc.extraPts, 2);
    // Stops at 14.9 and then at 15.1 seconds, on either side of the fifteen-second limit.
    run(14.9);
    EXPECT_EQ(pc.extraPts, 2);
    run(0.2);
    EXPECT_EQ(pc.extraPts, 1);

    pc.playerInvisible(3.0f);
    EXPECT_TRUE(box.IsTrigger());
    EXPECT_TRUE(body.placeOnSurface);
    run(3.05);
    EXPECT_FALSE(box.IsTrigger());
    EXPECT_FALSE(body.placeOnSurface);

    // The gauge restarting: routines stopped, then everything reset at once; the old routine
    // never finishes.
    pc.playerInvisible(3.0f);
    pc.SetPts(2, 3.0f);
    pc.StopAllRoutines();
    pc.resetPlayer();
    EXPECT_FALSE(box.IsTrigger());
    EXPECT_FALSE(body.placeOnSurface);
    EXPECT_EQ(pc.extraPts, 1);
    // Set by hand as a probe: a routine still alive from the three-second invisibility would
    // switch the trigger off again within the 3.5 seconds that follow.
    box.SetTrigger(true);
    run(3.5);
    EXPECT_TRUE(box.IsTrigger());
}

}  // namespace
}  // namespace orbit
