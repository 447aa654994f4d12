/*
 * Drives the car of the Sandbox scene through simulated input and checks its motion, gears,
 * readout and contact with balls, as well as the ways between the sandbox and the menu. The
 * fixture registers the game's scenes, loads the sandbox and finds the car; tests then set keys or
 * triggers, let frames pass and read the physics body or the interface. Input stays as set until a
 * test changes it, so one control is released before the next is pressed.
 */
#include "content/Content.h"
#include "meta/EnergyBars.h"
#include "platform/audio/AudioSystem.h"
#include "platform/input/Input.h"
#include "platform/physics/RigidBody.h"
#include "platform/physics/WheelCollider.h"
#include "platform/ui/Button.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "tests/support/TestWorld.h"
#include "world/Ball.h"
#include "world/CarDriver.h"
#include "world/MultiPlayerController.h"

namespace orbit {
namespace {

/// The game's own "Sandbox" scene, driven through the player's input.
class SandboxTest : public test::WorldTest {
protected:
    SandboxTest() {
        world.SetSystem(std::make_unique<AudioSystem>(world, AudioBackend::Silent));
        RegisterScenes(world);
        world.LoadSceneNow("Sandbox");
        world.Frame(1.0f / 60);
        car = world.FindObjectOfType<MultiPlayerController>();
    }
    Input& In() { return world.System<Input>(); }
    // Signed speed along the car's nose: negative while it backs up, and blind to sideways
    // sliding.
    float Forward() const {
        return glm::dot(car->Object().Body()->Velocity(), car->GetTransform().Forward());
    }

    // Belongs to the scene loaded by the constructor, so a test that loads another scene must
    // search for the car again.
    MultiPlayerController* car = nullptr;
};

TEST_F(SandboxTest, KeysDriveBrakeAndReverseTheCar) {
    ASSERT_NE(car, nullptr);
    Seconds(1.0);  // settled on its wheels
    for (const auto& w : car->m_WheelColliders)
        EXPECT_TRUE(w->IsGrounded());
    In().SetKey(Key::Up, true);
    Seconds(4.0);
    EXPECT_GT(Forward(), 12.0f);
    // GearNum counts from 0 while topGear counts from 1, so 2 here is the third and highest gear.
    EXPECT_EQ(car->GearNum(), 2);
    EXPECT_EQ(CarDriver::topGear(), 3) << "the top gear counts from 1";
    In().SetKey(Key::Up, false);
    In().SetKey(Key::Down, true);
    Seconds(3.0);
    EXPECT_LT(Forward(), -1.0f);  // braked to a stop, then backing up
    In().SetKey(Key::Down, false);
    In().SetKey(Key::Space, true);
    Seconds(2.0);
    EXPECT_NEAR(glm::length(car->Object().Body()->Velocity()), 0.0f, 0.3f);
}

TEST_F(SandboxTest, TheReadoutShowsSpeedGearAndRevs) {
    In().SetTriggers(Vec2(0, 1));
    Seconds(3.0);
    const Text* label = world.Find("Readout")->Child("Text")->GetComponent<Text>();
    // The car's state after three seconds of full throttle from rest; gears count from 1.
    EXPECT_EQ(label->text, "26 mph   gear 2");
    EXPECT_EQ(car->GearNum(), 1);
    const float width =
        world.Find("Readout")->Child("Revs")->GetComponent<RectTransform>()->sizeDelta.x;
    EXPECT_GT(width, 0.0f);
    // The bar is 380 wide at full revs, so Revs of 0.5 would give 190; the tolerance is 19.
    EXPECT_NEAR(width, 380.0f * car->Revs(), 380.0f * 0.05f);
}

TEST_F(SandboxTest, BallsBounceOffTheCarAtLeastAtTheirMinimumSpeed) {
    // A ball dropped in front of the car, which drives into it.
    const Transform& t = car->GetTransform();
    std::vector<Ball*> balls;
    world.FindObjectsOfType(balls);
    ASSERT_FALSE(balls.empty());
    SceneObject& ball = balls[0]->Object();
    ball.GetTransform().SetPosition(t.Position() + t.Forward() * 12.0f + Vec3(0, 1.0f, 0));
    ball.Body()->SetVelocity(Vec3(0.0f));
    // The hit counter is static and may already hold earlier hits, so only its change counts.
    const int before = CarDriver::ballHits();
    In().SetKey(Key::Up, true);
    // Gives the car up to ten seconds to reach the ball.
    for (int i = 0; i < 600 && CarDriver::ballHits() == before; ++i)
        world.Frame(1.0f / 60);
    ASSERT_GT(CarDriver::ballHits(), before);
    world.Frame(1.0f / 60);
    EXPECT_EQ(balls[0]->minVelocity, 6.0f) << "the sandbox's balls";
    // Read one frame after the hit, so the check allows half a unit below the minimum of 6.
    EXPECT_GE(glm::length(ball.Body()->Velocity()), 5.5f);
}

TEST_F(SandboxTest, TheMenusSandboxControlOpensItWithoutSpendingABar) {
    world.LoadSceneNow("Menu 1");
    Frames(1);
    world.Find("Sandbox")->GetComponent<Button>()->onClick();
    Frames(2);
    EXPECT_EQ(world.ActiveSceneName(), "Sandbox");
    // Searched for anew, because the fixture's pointer refers to the car of the scene that was
    // replaced.
    EXPECT_NE(world.FindObjectOfType<MultiPlayerController>(), nullptr);
    EXPECT_EQ(energy::BarsLeft(world.Store()), 5);
}

TEST_F(SandboxTest, EscapeAndTheMenuControlReturnToTheMenu) {
    In().SetKey(Key::Escape, true);
    Frames(2);
    EXPECT_EQ(world.ActiveSceneName(), "Menu 1");
    // Loading builds the scene afresh, so its Menu button is looked up after the load.
    world.LoadSceneNow("Sandbox");
    Frames(1);
    world.Find("Menu")->GetComponent<Button>()->onClick();
    Frames(1);
    EXPECT_EQ(world.ActiveSceneName(), "Menu 1");
}

}  // namespace
}  // namespace orbit
