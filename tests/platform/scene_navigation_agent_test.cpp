#include <cmath>
#include <string>

#include "platform/scene/NavigationAgent.h"
#include "tests/support/TestWorld.h"

namespace orbit {
namespace {

constexpr float kPiF = 3.14159265f;

TEST(NavigationSurfaceTest, GreatCircleDistanceAtThePlanetsRadius) {
    struct Case {
        const char* what;
        NavigationSurface surface;
        Vec3 a, b;
        float distance;
    };
    const NavigationSurface planet = NavigationSurface::Sphere(Vec3(0), 10.0f);
    const Case cases[] = {
        {"same point", planet, Vec3(0, 10, 0), Vec3(0, 10, 0), 0.0f},
        {"quarter turn", planet, Vec3(10, 0, 0), Vec3(0, 10, 0), 5.0f * kPiF},
        {"antipodal", planet, Vec3(0, 10, 0), Vec3(0, -10, 0), 10.0f * kPiF},
        {"antipodal off the axes", planet, Vec3(3, 4, 5), Vec3(-3, -4, -5), 10.0f * kPiF},
        // Heights above the ground do not count: only the directions from the centre.
        {"measured at the radius", planet, Vec3(0, 20, 0), Vec3(10.5f, 0, 0), 5.0f * kPiF},
        // Close together the arc is the chord; an arc cosine would lose this.
        {"a thousandth apart", planet, Vec3(10, 0, 0), Vec3(10, 0.001f, 0), 0.001f},
        {"a smaller planet elsewhere", NavigationSurface::Sphere(Vec3(5, 0, 0), 2.0f),
         Vec3(7, 0, 0), Vec3(5.0f + std::cos(kPiF / 3), std::sin(kPiF / 3), 0), 2.0f * kPiF / 3},
        {"a larger planet", NavigationSurface::Sphere(Vec3(0), 100.0f), Vec3(0, 0, 100),
         Vec3(100, 0, 0), 50.0f * kPiF},
        {"flat ground: the straight line", NavigationSurface::Flat(), Vec3(1, 0, 1), Vec3(4, 0, 5),
         5.0f},
        {"flat ground, heights included", NavigationSurface::Flat(), Vec3(0, 0, 0), Vec3(0, 3, 4),
         5.0f},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(c.surface.Distance(c.a, c.b), c.distance, 1e-4f * (1.0f + c.distance))
            << c.what;
        EXPECT_NEAR(c.surface.Distance(c.b, c.a), c.distance, 1e-4f * (1.0f + c.distance))
            << c.what << " (the other way)";
    }
}

TEST(NavigationSurfaceTest, HeadingLiesAlongTheGround) {
    const NavigationSurface planet = NavigationSurface::Sphere(Vec3(0), 10.0f);
    // From the north pole towards a point on the equator: straight along the surface, level.
    const Vec3 h = planet.Heading(Vec3(0, 10, 0), Vec3(0, 0, 10));
    EXPECT_NEAR(glm::distance(h, Vec3(0, 0, 1)), 0.0f, 1e-5f);
    // Exactly opposite, every way is as short: none is given.
    EXPECT_EQ(planet.Heading(Vec3(0, 10, 0), Vec3(0, -10, 0)), Vec3(0.0f));
    EXPECT_NEAR(
        glm::distance(NavigationSurface::Flat().Heading(Vec3(0), Vec3(0, 0, 4)), Vec3(0, 0, 1)),
        0.0f, 1e-6f);
}

class NavigationAgentTest : public test::WorldTest {
protected:
    NavigationAgentTest()
        : object(world.CreateObject("walker")),
          agent(object.AddComponent<NavigationAgent>(NavigationSurface::Sphere(Vec3(0), 10.0f))) {
        object.GetTransform().SetPosition(Vec3(0, 10, 0));
    }
    SceneObject& object;
    NavigationAgent& agent;
};

TEST_F(NavigationAgentTest, RemainingDistanceFollowsTheObjectAndTheDestination) {
    EXPECT_TRUE(std::isinf(agent.RemainingDistance())) << "no destination, no way to go";
    agent.SetDestination(Vec3(0, -10, 0));
    EXPECT_NEAR(agent.RemainingDistance(), 10.0f * kPiF, 1e-4f);
    object.GetTransform().SetPosition(Vec3(10, 0, 0));
    EXPECT_NEAR(agent.RemainingDistance(), 5.0f * kPiF, 1e-4f);
    agent.SetDestination(Vec3(10, 0, 0));
    EXPECT_NEAR(agent.RemainingDistance(), 0.0f, 1e-5f);
}

TEST_F(NavigationAgentTest, SpeedNeverMovesTheObject) {
    agent.speed = 50.0f;
    agent.SetDestination(Vec3(0, 0, 10));
    Frames(30);
    EXPECT_EQ(object.GetTransform().Position(), Vec3(0, 10, 0));
    // It is what a mover would take: the speed, along the ground, until within the stopping
    // distance.
    EXPECT_NEAR(glm::distance(agent.DesiredVelocity(), Vec3(0, 0, 50)), 0.0f, 1e-4f);
    agent.stoppingDistance = 5.0f * kPiF + 0.01f;
    EXPECT_EQ(agent.DesiredVelocity(), Vec3(0.0f));
}

}  // namespace
}  // namespace orbit
