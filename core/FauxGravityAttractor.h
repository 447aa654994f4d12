#pragma once

#include "platform/loop/World.h"

namespace orbit {

class RigidBody;
class SphereCollider;

/// The planet's pull: draws held bodies towards its centre and stands them upright on it.
class FauxGravityAttractor : public Behaviour {
public:
    static Ref<FauxGravityAttractor>& instance(World& world = World::Current());

    void OnCreate() override;

    /// Pulls the body one physics step's worth towards the centre and turns it upright.
    void Attract(RigidBody& body);
    /// Puts the body on the surface and turns it upright; no force, velocity untouched.
    void PlaceOnSurface(RigidBody& body);

private:
    /// Turns the body a step towards standing along `up`, the way out from the centre.
    void RotateBody(RigidBody& body, Vec3 up);

    SphereCollider* col = nullptr;
    float gravity = -100.0f;
};

}  // namespace orbit
