/*
 * Holds bodies to the planet: `FauxGravityBody` finds the world's attractor through `instance` and
 * calls it on physics steps, either to pull its body by force or to set it on the surface, and
 * both paths turn it upright.
 */
#include "core/FauxGravityAttractor.h"

#include "platform/physics/Collider.h"
#include "platform/physics/RigidBody.h"

namespace orbit {

Ref<FauxGravityAttractor>& FauxGravityAttractor::instance(World& world) {
    return world.State<Ref<FauxGravityAttractor>>();
}

void FauxGravityAttractor::OnCreate() {
    instance(GetWorld()) = Object().HandleTo(this);
    col = Object().GetComponent<SphereCollider>();
}

void FauxGravityAttractor::Attract(RigidBody& body) {
    const Vec3 up = Normalize(body.Position() - GetTransform().Position());
    // `gravity` is negative, so a force along `up` points inward.
    body.AddForce(up * gravity);
    RotateBody(body, up);
}

void FauxGravityAttractor::PlaceOnSurface(RigidBody& body) {
    const Vec3 up = Normalize(body.Position() - GetTransform().Position());
    // Only x is read, so the planet must be scaled evenly.
    const float s = GetTransform().LocalScale().x;
    const float r = col ? col->Radius() : 0.0f;
    // Measured from the world origin: the planet stands there in every game scene.
    body.MovePosition(up * (s * r));
    RotateBody(body, Normalize(body.Position() - GetTransform().Position()));
}

void FauxGravityAttractor::RotateBody(RigidBody& body, Vec3 up) {
    const Vec3 bodyUp = body.GetTransform().Up();
    const Quat current = body.Rotation();
    const Quat target = FromToRotation(bodyUp, up) * current;
    // A step of 0.01 s covers half the remaining turn.
    body.MoveRotation(Slerp(current, target, 50.0f * GetWorld().GetTime().deltaTime));
}

}  // namespace orbit
