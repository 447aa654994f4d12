/*
 * Checks what a ray cast into the physics world hits: the closest solid collider, with its point,
 * normal and distance. The tests place colliders and cast through the fixture's Cast(), which
 * leaves its result in the shared member hit. Many cast without running a step first, because a
 * query must already see changes to transforms, colliders and bodies. Destruction is the exception
 * and shows only once a frame has ended.
 */
#include "tests/platform/physics_fixture.h"

namespace orbit::test {
namespace {

class RaycastTest : public PhysicsTest {
protected:
    bool Cast(Vec3 origin, Vec3 direction, float reach) {
        // Cleared before each cast, so a miss cannot leave the previous result behind to satisfy a
        // later check.
        hit = RayHit{};
        return world.Physics().Raycast(origin, direction, reach, hit);
    }

    RayHit hit;
};

// The tolerance applies to each axis separately, not to the distance between the points.
void ExpectNear(Vec3 actual, Vec3 expected, float tolerance) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// One ray against a planet centred at the origin. In each row radius times scale is 10, so the
// surface is the same however it is made up.
struct PlanetRay {
    const char* name;
    float radius;
    float scale;
    Vec3 origin;
    Vec3 direction;
    Vec3 point;
    Vec3 normal;
    // In world units, whatever the length of direction: ScaledUp casts along (0, 0, 3) from z =
    // -25 to the surface at -10 and expects 15, not 5.
    float distance;
};

class PlanetRayTest : public RaycastTest, public ::testing::WithParamInterface<PlanetRay> {};

TEST_P(PlanetRayTest, HitsTheScaledPlanetSurface) {
    const PlanetRay& r = GetParam();
    SceneObject& planet = world.CreateObject("Planet");
    planet.GetTransform().SetLocalScale(Vec3(r.scale));
    Collider& col = planet.AddComponent<SphereCollider>(r.radius);
    ASSERT_TRUE(Cast(r.origin, r.direction, 100.0f));
    EXPECT_EQ(hit.collider, &col);
    ExpectNear(hit.point, r.point, 1e-3f);
    ExpectNear(hit.normal, r.normal, 1e-3f);
    EXPECT_NEAR(hit.distance, r.distance, 1e-3f);
}

// Glancing runs down the line x = 6 and meets the sphere at y = sqrt(100 - 36) = 8. The normal is
// that point divided by the radius, (0.6, 0.8, 0), and the distance is 20 - 8 = 12.
INSTANTIATE_TEST_SUITE_P(
    Rays, PlanetRayTest,
    ::testing::Values(PlanetRay{"Down", 10.0f, 1.0f, Vec3(0, 30, 0), Vec3(0, -1, 0), Vec3(0, 10, 0),
                                Vec3(0, 1, 0), 20.0f},
                      PlanetRay{"ScaledUp", 1.0f, 10.0f, Vec3(0, 0, -25), Vec3(0, 0, 3),
                                Vec3(0, 0, -10), Vec3(0, 0, -1), 15.0f},
                      PlanetRay{"Glancing", 10.0f, 1.0f, Vec3(6, 20, 0), Vec3(0, -1, 0),
                                Vec3(6, 8, 0), Vec3(0.6f, 0.8f, 0), 12.0f}),
    [](const auto& c) { return std::string(c.param.name); });

TEST_F(RaycastTest, ReachAndDirectionLimitTheHit) {
    // The near face is at z = 9, between the two reaches tried below, 9.5 and 8.5.
    StaticBox(Vec3(0, 0, 10), Vec3(2.0f));
    EXPECT_TRUE(Cast(Vec3(0), Vec3(0, 0, 1), 9.5f));
    EXPECT_NEAR(hit.distance, 9.0f, 1e-3f);
    EXPECT_FALSE(Cast(Vec3(0), Vec3(0, 0, 1), 8.5f));
    EXPECT_FALSE(Cast(Vec3(0), Vec3(0, 0, -1), 100.0f));
    // A zero direction gives no ray to follow, so the cast must report a miss.
    EXPECT_FALSE(Cast(Vec3(0), Vec3(0.0f), 100.0f));
}

TEST_F(RaycastTest, ClosestSolidHitPassesTriggersAndDisabledColliders) {
    SceneObject& trigger = StaticBox(Vec3(0, 0, 3), Vec3(2.0f), "Trigger");
    trigger.GetComponent<BoxCollider>()->SetTrigger(true);
    SceneObject& off = StaticBox(Vec3(0, 0, 6), Vec3(2.0f), "Off");
    off.GetComponent<BoxCollider>()->SetEnabled(false);
    // Far is created before Near, so a cast that returned the first solid collider in creation
    // order would fail.
    SceneObject& far = StaticBox(Vec3(0, 0, 12), Vec3(2.0f), "Far");
    SceneObject& near = StaticBox(Vec3(0, 0, 9), Vec3(2.0f), "Near");
    ASSERT_TRUE(Cast(Vec3(0), Vec3(0, 0, 1), 50.0f));
    EXPECT_EQ(hit.collider, near.GetComponent<BoxCollider>());
    EXPECT_NEAR(hit.distance, 8.0f, 1e-3f);
    ExpectNear(hit.normal, Vec3(0, 0, -1), 1e-4f);

    near.SetActive(false);
    ASSERT_TRUE(Cast(Vec3(0), Vec3(0, 0, 1), 50.0f));
    EXPECT_EQ(hit.collider, far.GetComponent<BoxCollider>());
}

TEST_F(RaycastTest, StaticColliderMovedByItsTransformIsHitAtItsNewPlace) {
    SceneObject& planet = world.CreateObject("Planet");
    SceneObject& rock = world.CreateObject("Rock", &planet);
    rock.AddComponent<BoxCollider>(Vec3(1.0f));
    // Raised from the centre, as the spawner does: hit at once, and after steps.
    rock.GetTransform().SetPosition(Vec3(0, 10, 0));
    ASSERT_TRUE(Cast(Vec3(0, 20, 0), Vec3(0, -1, 0), 50.0f));
    EXPECT_NEAR(hit.point.y, 10.5f, 1e-3f);
    // The box's top is half a unit above its centre, so raising the centre to 11, 12 and 13 moves
    // the hit to 11.5, 12.5 and 13.5.
    for (int i = 1; i <= 3; ++i) {
        rock.GetTransform().SetPosition(Vec3(0, 10 + i, 0));
        Steps(1);
        ASSERT_TRUE(Cast(Vec3(0, 20, 0), Vec3(0, -1, 0), 50.0f));
        EXPECT_NEAR(hit.point.y, 10.5f + i, 1e-3f);
    }
    // Scale and centre follow too.
    rock.GetTransform().SetLocalScale(Vec3(4.0f));
    rock.GetComponent<BoxCollider>()->SetCenter(Vec3(0, 0.5f, 0));
    ASSERT_TRUE(Cast(Vec3(0, 30, 0), Vec3(0, -1, 0), 50.0f));
    // The rock was left at y = 13. Scale 4 turns the centre offset of 0.5 into 2 and the half
    // height of 0.5 into 2, so the top is at 17.
    EXPECT_NEAR(hit.point.y, 13.0f + 2.0f + 2.0f, 1e-3f);
}

TEST_F(RaycastTest, BodyIsHitWhereItIsNow) {
    SceneObject& ball = Ball(Vec3(0, 5, 0), PhysicsTest::Weightless());
    ball.Body()->MovePosition(Vec3(3, 0, 0));
    // No step runs between the move and the cast: the query must use the body's new position.
    ASSERT_TRUE(Cast(Vec3(3, 10, 0), Vec3(0, -1, 0), 50.0f));
    EXPECT_EQ(hit.collider, ball.GetComponent<SphereCollider>());
    EXPECT_NEAR(hit.point.y, 0.5f, 1e-3f);
}

TEST_F(RaycastTest, DestroyedColliderIsNoLongerHit) {
    SceneObject& wall = StaticBox(Vec3(0, 0, 5), Vec3(2.0f), "Wall");
    SceneObject& ball = Ball(Vec3(0, 0, 10), PhysicsTest::Weightless());
    ASSERT_TRUE(Cast(Vec3(0), Vec3(0, 0, 1), 50.0f));
    world.Destroy(wall);
    // Still there until the end of the frame.
    ASSERT_TRUE(Cast(Vec3(0), Vec3(0, 0, 1), 50.0f));
    EXPECT_EQ(hit.collider, wall.GetComponent<BoxCollider>());
    Steps(1);
    ASSERT_TRUE(Cast(Vec3(0), Vec3(0, 0, 1), 50.0f));
    EXPECT_EQ(hit.collider, ball.GetComponent<SphereCollider>());
    world.Destroy(ball);
    Steps(1);
    EXPECT_FALSE(Cast(Vec3(0), Vec3(0, 0, 1), 50.0f));
}

}  // namespace
}  // namespace orbit::test
