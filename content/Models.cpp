#include "content/Models.h"

#include "content/Library.h"
#include "content/Palette.h"
#include "core/FauxGravityAttractor.h"
#include "core/FauxGravityBody.h"
#include "core/Planet.h"
#include "core/PlayerCollision.h"
#include "core/PlayerController.h"
#include "platform/physics/Collider.h"
#include "platform/physics/RigidBody.h"
#include "platform/render/ContactShadow.h"
#include "platform/render/MeshRenderer.h"

namespace orbit {

SceneObject& Part(SceneObject& parent, const char* name, std::shared_ptr<Mesh> mesh, Vec4 color,
                  Vec3 position, Quat rotation) {
    SceneObject& o = parent.AddChild(name);
    o.GetTransform().SetLocalPosition(position);
    o.GetTransform().SetLocalRotation(rotation);
    o.AddComponent<MeshRenderer>(std::move(mesh), palette::Get(color));
    return o;
}

namespace {
using palette::Rgb;
}  // namespace

void BuildPlanet(SceneObject& root) {
    root.SetTag("Planet");
    root.AddComponent<SphereCollider>(Planet::Size());
    root.AddComponent<FauxGravityAttractor>();
    auto& planet = root.AddComponent<Planet>();
    planet.rotationSpeed = 50.0f;
    planet.score2Unclock = 0.0f;
    planet.obstaclesPrefab = Library::Get().Obstacles();
    planet.treesPrefab = Library::Get().Trees();
    planet.foliageMaterials = Library::Get().foliageMaterials;
    static const auto ground = Mesh::Icosphere(3, Planet::Size(), 0.015f, 7);
    root.AddComponent<MeshRenderer>(ground, palette::Get(Rgb(112, 190, 96)));
}

void BuildPlayerCar(SceneObject& root) {
    root.SetTag("Player");
    RigidBody::Settings body;
    body.mass = 1.0f;
    body.useGravity = false;
    body.freezeRotation = true;
    root.AddComponent<RigidBody>(body);
    // The origin stands where the wheels touch the ground, so a car pinned to the surface stands on
    // its wheels. The box reaches down to the bottom of the wheels, so the car rests on them.
    auto& box = root.AddComponent<BoxCollider>(Vec3(1.1f, 0.76f, 1.9f));
    box.SetCenter(Vec3(0, 0.38f, 0));
    root.AddComponent<FauxGravityBody>();
    root.AddComponent<PlayerController>().rocketPrefab = &Library::Get().rocket;
    root.AddComponent<PlayerCollision>().deathEffect = &Library::Get().playerExplosion;
    root.AddComponent<ContactShadow>(1.7f);

    // The body and parts come from the chosen vehicle, placed under "Car" by the planet
    // selection; every vehicle seats its driver here.
    root.AddChild("Car");
    static const auto head = Mesh::Icosphere(1, 0.17f);
    static const auto torso = Mesh::Cylinder(0.16f, 0.3f, 8);
    // The driver is the second child: the revive finds it by index.
    SceneObject& driver = root.AddChild("Driver");
    driver.SetTag("Driver");
    driver.GetTransform().SetLocalPosition(Vec3(0, 0.78f, 0.35f));
    Part(driver, "Torso", torso, Rgb(60, 110, 200), Vec3(0));
    Part(driver, "Head", head, Rgb(250, 210, 170), Vec3(0, 0.42f, 0));
}

}  // namespace orbit
