/*
 * Gives game code a body whose state lives in two places: the settings and centre of mass are kept
 * here, the moving pose and velocities in a Bullet body reached through internal_. Setters store
 * their value first and then call UpdateBody, which receives the whole object. While internal_ is
 * null, settings are just kept, poses go through the transform, velocities read as zero, and
 * velocities, forces and impulses passed in are dropped.
 */
#include "platform/physics/RigidBody.h"

#include <cassert>

#include "platform/loop/World.h"
#include "platform/physics/PhysicsInternal.h"

namespace orbit {

RigidBody::~RigidBody() {
    assert(!internal_ && "a rigid body leaves the world before it is destroyed");
}

void RigidBody::SetMass(float m) {
    assert(m > 0.0f && "a rigid body has a positive mass");
    settings_.mass = m;
    if (internal_)
        internal_->physics->UpdateBody(*this);
}

void RigidBody::SetDrag(float d) {
    settings_.drag = d;
    if (internal_)
        internal_->physics->UpdateBody(*this);
}

void RigidBody::SetUseGravity(bool g) {
    // Setting the same value again costs nothing, whereas SetMass and SetDrag call UpdateBody
    // every time.
    if (settings_.useGravity == g)
        return;
    settings_.useGravity = g;
    if (internal_)
        internal_->physics->UpdateBody(*this);
}

void RigidBody::SetKinematic(bool k) {
    if (settings_.isKinematic == k)
        return;
    settings_.isKinematic = k;
    if (internal_)
        internal_->physics->UpdateBody(*this);
}

Vec3 RigidBody::Position() const {
    if (!internal_)
        return GetTransform().Position();
    const btTransform& t = internal_->rb->getWorldTransform();
    // Most bodies hold their centre of mass at their origin: no rotation to read then.
    if (centerOfMass_ == Vec3(0.0f))
        return FromBt(t.getOrigin());
    // Bullet's origin is the centre of mass, so the rotated offset is taken off: unrotated at (0,
    // 5, 0) with centre (0, -1, 0), the object is at (0, 6, 0).
    return FromBt(t.getOrigin()) - FromBt(t.getRotation()) * centerOfMass_;
}

Quat RigidBody::Rotation() const {
    if (!internal_)
        return GetTransform().Rotation();
    return FromBt(internal_->rb->getWorldTransform().getRotation());
}

// This is the speed of the centre of mass; with an offset centre, a spinning body's object origin
// moves differently.
Vec3 RigidBody::Velocity() const {
    return internal_ ? FromBt(internal_->rb->getLinearVelocity()) : Vec3(0.0f);
}

void RigidBody::SetVelocity(Vec3 v) {
    if (internal_)
        internal_->rb->setLinearVelocity(ToBt(v));
}

Vec3 RigidBody::AngularVelocity() const {
    return internal_ ? FromBt(internal_->rb->getAngularVelocity()) : Vec3(0.0f);
}

void RigidBody::SetAngularVelocity(Vec3 v) {
    if (internal_)
        internal_->rb->setAngularVelocity(ToBt(v));
}

void RigidBody::AddForce(Vec3 force) {
    if (internal_)
        internal_->rb->applyCentralForce(ToBt(force));
}

// Takes effect at once: an impulse of 10 on a mass of 2 adds 5 to the speed.
void RigidBody::AddImpulse(Vec3 impulse) {
    if (internal_)
        internal_->rb->applyCentralImpulse(ToBt(impulse));
}

void RigidBody::MovePosition(Vec3 p) {
    if (!internal_) {
        GetTransform().SetPosition(p);
        return;
    }
    const Quat q = Rotation();
    internal_->physics->impl_->SetBodyPose(*internal_, p, q, false);
    GetTransform().SetWorldPoseFromPhysics(p, q);
}

void RigidBody::MoveRotation(Quat q) {
    if (!internal_) {
        GetTransform().SetRotation(q);
        return;
    }
    q = glm::normalize(q);
    // Holding the object's origin fixed makes the turn pivot there, not at the centre of mass.
    const Vec3 p = Position();
    internal_->physics->impl_->SetBodyPose(*internal_, p, q, false);
    GetTransform().SetWorldPoseFromPhysics(p, q);
}

void RigidBody::SetCenterOfMass(Vec3 local) {
    centerOfMass_ = local;
    if (!internal_)
        return;
    // The Bullet body sits at the centre of mass: rebuild the shape around it and move it there.
    internal_->physics->UpdateBody(*this);
    // The pose comes from the transform because Position() already subtracts the new offset.
    PoseChanged();
}

void RigidBody::PoseChanged() {
    if (!internal_)
        return;
    const Transform& t = GetTransform();
    internal_->physics->impl_->SetBodyPose(*internal_, t.Position(), t.Rotation(), true);
}

void RigidBody::OnEnterWorld() {
    World* world = Object().GetWorld();
    if (!world)
        return;
    assert(!Object().body_ && "one rigid body per scene object");
    Object().body_ = this;
    world->Physics().AddBody(*this);
}

void RigidBody::OnLeaveWorld() {
    if (!internal_)
        return;
    // Cleared first, so that the body's colliders look past it for a new owner.
    Object().body_ = nullptr;
    internal_->physics->RemoveBody(*this);
}

}  // namespace orbit
