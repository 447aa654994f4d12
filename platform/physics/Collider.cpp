/*
 * Passes changes of a collider's settings on to the physics world it has joined. Setters store the
 * new value before they notify, because the physics side is handed the collider and not the value.
 * Outside a world the value simply waits until OnEnterWorld adds the collider.
 */
#include "platform/physics/Collider.h"

#include <cassert>

#include "platform/loop/World.h"
#include "platform/physics/PhysicsInternal.h"

namespace orbit {

Collider::~Collider() {
    assert(!internal_ && "a collider leaves the world before it is destroyed");
}

void Collider::SetEnabled(bool enabled) {
    if (enabled_ == enabled)
        return;
    enabled_ = enabled;
    if (internal_)
        internal_->physics->UpdateCollider(*this);
}

void Collider::SetTrigger(bool trigger) {
    if (trigger_ == trigger)
        return;
    trigger_ = trigger;
    if (internal_)
        internal_->physics->UpdateCollider(*this);
}

void Collider::SetCenter(Vec3 c) {
    center_ = c;
    ShapeChanged();
}

RigidBody* Collider::AttachedBody() const {
    return internal_ ? internal_->body : nullptr;
}

void Collider::OnEnterWorld() {
    if (World* world = Object().GetWorld())
        world->Physics().AddCollider(*this);
}

// internal_ is null when the collider never joined or the physics world was destroyed first;
// leaving then does nothing.
void Collider::OnLeaveWorld() {
    if (internal_)
        internal_->physics->RemoveCollider(*this);
}

void Collider::ShapeChanged() {
    if (internal_)
        internal_->physics->UpdateCollider(*this);
}

void SphereCollider::SetRadius(float r) {
    radius_ = r;
    ShapeChanged();
}

void BoxCollider::SetSize(Vec3 s) {
    size_ = s;
    ShapeChanged();
}

}  // namespace orbit
