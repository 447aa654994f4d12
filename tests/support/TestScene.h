#pragma once

#include <cmath>

#include "core/FauxGravityAttractor.h"
#include "core/FauxGravityBody.h"
#include "platform/loop/World.h"
#include "platform/physics/Collider.h"
#include "platform/physics/RigidBody.h"

namespace orbit::test {

/// The planet of a test scene: a radius-10 sphere collider with the attractor, tagged "Planet".
inline SceneObject& AddPlanet(World& w) {
    SceneObject& planet = w.CreateObject("Planet");
    planet.SetTag("Planet");
    planet.AddComponent<SphereCollider>(10.0f);
    planet.AddComponent<FauxGravityAttractor>();
    return planet;
}

/// A vehicle's body resting at the north pole, tagged "Player": a rigid body without the world's
/// gravity, a box collider and the planet's hold; the test adds the rest.
inline SceneObject& AddVehicle(World& w, Vec3 boxSize = Vec3(1.0f)) {
    SceneObject& car = w.CreateObject("Player");
    car.SetTag("Player");
    car.GetTransform().SetPosition(Vec3(0, 10.5f, 0));
    RigidBody::Settings s;
    s.useGravity = false;
    s.freezeRotation = true;
    car.AddComponent<RigidBody>(s);
    car.AddComponent<BoxCollider>(boxSize);
    car.AddComponent<FauxGravityBody>();
    return car;
}

/// A copy of `t` standing on the surface `angle` radians ahead of `vehicle` on its great circle.
inline SceneObject& PlaceAhead(World& w, const SceneObject& vehicle, const Template& t,
                               float angle) {
    const Vec3 up = Normalize(vehicle.GetTransform().Position());
    const Vec3 ahead = vehicle.GetTransform().Forward();
    const Vec3 dir = up * std::cos(angle) + ahead * std::sin(angle);
    return w.Instantiate(t, dir * 10.0f, FromToRotation(Vec3(0, 1, 0), dir));
}

}  // namespace orbit::test
