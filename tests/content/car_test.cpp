#include <cmath>

#include "content/CatalogueTemplates.h"
#include "content/Library.h"
#include "core/FauxGravityBody.h"
#include "core/PlayerCollision.h"
#include "core/PlayerController.h"
#include "platform/audio/AudioSystem.h"
#include "platform/physics/Collider.h"
#include "platform/render/MeshRenderer.h"
#include "tests/support/TestWorld.h"

namespace orbit {
namespace {

class CarTest : public test::WorldTest {
protected:
    CarTest() {
        const Library& lib = Library::Get();
        world.Instantiate(lib.planet, Vec3(0), Identity());
        car = &world.Instantiate(lib.playerCar, Normalize(Vec3(1, 2, 3)) * 11.0f, Identity());
        // The body and the wheels are the first vehicle's, under "Car" as the game puts them.
        const Template& vehicle = *CatalogueTemplates::Get().vehicles[0];
        world.Instantiate(vehicle, Vec3(0), Identity()).SetParent(car->Child("Car"), false);
    }
    /// Height of the lowest vertex of `part`'s meshes above the ground under the car's origin
    /// (along the car's up axis).
    float LowestPoint(const SceneObject& part) {
        const Transform& self = car->GetTransform();
        std::vector<MeshRenderer*> renderers;
        part.GetComponentsInChildren(renderers, true);
        float lowest = 1e9f;
        for (const MeshRenderer* r : renderers)
            for (const Vec3& v : r->mesh->positions)
                lowest = std::fmin(
                    lowest,
                    glm::dot(r->GetTransform().TransformPoint(v) - self.Position(), self.Up()));
        return lowest;
    }
    SceneObject* car;
};

TEST_F(CarTest, PinnedToTheSurfaceItStandsOnItsWheels) {
    car->GetComponent<FauxGravityBody>()->placeOnSurface = true;
    car->GetComponent<PlayerController>()->moveSpeed = 0.0f;  // measured standing
    Seconds(1.0, 0.02f);                                      // placed and stood upright
    EXPECT_NEAR(glm::length(car->GetTransform().Position()), 10.0f, 0.005f);
    EXPECT_GT(glm::dot(car->GetTransform().Up(), Normalize(car->GetTransform().Position())),
              0.9999f);
    int wheels = 0;
    for (const char* tag : {"Wheel", "BWheel"})
        for (SceneObject* wheel : world.FindAllWithTag(tag)) {
            // Within the flat of a ten-sided tire (0.28 x (1 - cos 18 degrees)).
            EXPECT_NEAR(LowestPoint(*wheel), 0.0f, 0.015f) << wheel->Name();
            ++wheels;
        }
    EXPECT_EQ(wheels, 4);
    EXPECT_GT(LowestPoint(*car->FindDescendant("Body")), 0.1f) << "the body clears the ground";
}

TEST_F(CarTest, HeldByThePullItRestsOnItsWheelsToo) {
    Seconds(2.0, 0.02f);
    // The box collider reaches down to the tires, so the pull lands the origin on the ground.
    EXPECT_NEAR(glm::length(car->GetTransform().Position()), 10.0f, 0.05f);
    const auto* box = car->GetComponent<BoxCollider>();
    EXPECT_NEAR(box->Center().y - box->Size().y / 2, 0.0f, 1e-4f);
}

TEST_F(CarTest, ItsOwnRocketIsClearOfItWhenItsColliderWakes) {
    world.SetSystem(std::make_unique<AudioSystem>(world, AudioBackend::Silent));
    Seconds(1.0, 0.02f);  // on the ground, driving at full speed
    const int crashes = PlayerCollision::crashes();
    auto* player = car->GetComponent<PlayerController>();
    player->addRocket();
    Seconds(0.5, 0.02f);
    EXPECT_EQ(PlayerCollision::crashes(), crashes);
    SceneObject* rocket = world.FindWithTag("Rocket");
    ASSERT_NE(rocket, nullptr) << "it flies on";
    const Vec3 d = rocket->GetTransform().Position() - car->GetTransform().Position();
    EXPECT_GT(glm::dot(d, car->GetTransform().Forward()), 2.0f);
}

}  // namespace
}  // namespace orbit
