#include "world/Ball.h"

#include "platform/physics/Collider.h"
#include "platform/physics/RigidBody.h"
#include "tests/support/TestWorld.h"

namespace orbit {
namespace {

/// A weightless ball of radius 0.5 in front of a static wall whose face is the plane x = 0.
class BallTest : public test::WorldTest {
protected:
    BallTest() {
        SceneObject& wall = world.CreateObject("Wall");
        wall.GetTransform().SetPosition(Vec3(0.5f, 0, 0));
        wall.AddComponent<BoxCollider>(Vec3(1, 20, 20));
        SceneObject& o = world.CreateObject("Ball");
        o.GetTransform().SetPosition(Vec3(-3, 0, 0));
        RigidBody::Settings s;
        s.useGravity = false;
        body = &o.AddComponent<RigidBody>(s);
        o.AddComponent<SphereCollider>(0.5f);
        ball = &o.AddComponent<Ball>();
        world.Frame(0.02f);
    }

    /// Sends the ball off at `v` and runs frames of one physics step until the wall has turned it.
    void Throw(Vec3 v) {
        body->SetVelocity(v);
        for (int i = 0; i < 200 && glm::dot(body->Velocity(), v) > 0.0f; ++i)
            world.Frame(0.02f);
    }

    RigidBody* body;
    Ball* ball;
};

TEST_F(BallTest, StartsAtRest) {
    EXPECT_EQ(body->Velocity(), Vec3(0.0f));
}

TEST_F(BallTest, LeavesAlongTheMirroredDirectionAtTheLastFramesSpeedOrTheMinimum) {
    struct Case {
        Vec3 in;
        Vec3 out;
    };
    const Case cases[] = {
        {{12, 0, 0}, {-12, 0, 0}},  // head-on: straight back at the same speed
        {{3, 0, 0}, {-10, 0, 0}},   // slower than the minimum: at the minimum
        {{6, 0, 8}, {-6, 0, 8}},    // at an angle: mirrored about the wall
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in.x);
        body->GetTransform().SetPosition(Vec3(-3, 0, 0));
        world.Frame(0.02f);
        world.GetLog().Clear();
        Throw(c.in);
        EXPECT_NEAR(body->Velocity().x, c.out.x, 1e-3f);
        EXPECT_NEAR(body->Velocity().y, c.out.y, 1e-3f);
        EXPECT_NEAR(body->Velocity().z, c.out.z, 1e-3f);
        EXPECT_EQ(world.GetLog().Count(LogLevel::Info, "Out Direction: ("), 1);
    }
    EXPECT_TRUE(world.GetLog().Has(LogLevel::Info, "Out Direction: (-0.60, 0.00, 0.80)"));
}

TEST_F(BallTest, TheSpeedIsTheLastFramesNotTheEnginesResponse) {
    // Slowed down inside the frame that reaches the wall: the bounce keeps last frame's 12. (A
    // contact shows in the step after the one that brought the ball in: two steps in one frame.)
    body->GetTransform().SetPosition(Vec3(-0.55f, 0, 0));
    body->SetVelocity(Vec3(12, 0, 0));
    world.Frame(0.001f);  // no physics step: the frame remembers 12
    body->SetVelocity(Vec3(9, 0, 0));
    world.Frame(0.04f);
    EXPECT_NEAR(body->Velocity().x, -12.0f, 1e-3f);
}

TEST_F(BallTest, ATouchWhileTheRememberedVelocityIsZeroLeavesItStill) {
    // Pushed into the wall inside one frame: the frame before, it was at rest.
    body->GetTransform().SetPosition(Vec3(-0.55f, 0, 0));
    world.Frame(0.001f);
    body->SetVelocity(Vec3(5, 0, 0));
    world.Frame(0.04f);
    EXPECT_EQ(body->Velocity(), Vec3(0.0f));
    EXPECT_TRUE(world.GetLog().Has(LogLevel::Info, "Out Direction: (0.00, 0.00, 0.00)"));
}

}  // namespace
}  // namespace orbit
