/*
 * Local values are the source of truth, and world values are a cache filled on reading. Setters
 * store local values, converting world input into the parent's space first, then mark the subtree
 * stale and notify the owner's rigid body. Getters call `Refresh`, which brings the ancestors up
 * to date before deriving this object's values.
 */
#include "platform/scene/Transform.h"

#include "platform/physics/RigidBody.h"
#include "platform/scene/SceneObject.h"

namespace orbit {

namespace {
const Transform* ParentTransform(const SceneObject& o) {
    return o.Parent() ? &o.Parent()->GetTransform() : nullptr;
}
}  // namespace

void Transform::Changed() {
    Invalidate();
    if (RigidBody* body = owner_.Body())
        body->PoseChanged();
}

void Transform::Invalidate() {
    // The version grows even when the object is already stale, so repeated writes count. The walk
    // can stop there because its descendants are stale too; reading one of them refreshes its
    // ancestors as well, so the next change reaches it again.
    ++version_;
    if (dirty_)
        return;
    dirty_ = true;
    for (SceneObject* child : owner_.Children())
        child->GetTransform().Invalidate();
}

void Transform::Refresh() const {
    if (!dirty_)
        return;
    if (const Transform* p = ParentTransform(owner_)) {
        // The parent's cached fields are read directly below, so they must be fresh. With an
        // unrotated parent at x = 10 and scale 2, a local x of 1 gives 10 + 2 * 1 = 12.
        p->Refresh();
        worldPosition_ = p->worldPosition_ + p->worldRotation_ * (p->worldScale_ * localPosition_);
        worldRotation_ = glm::normalize(p->worldRotation_ * localRotation_);
        worldScale_ = p->worldScale_ * localScale_;
    } else {
        worldPosition_ = localPosition_;
        worldRotation_ = localRotation_;
        worldScale_ = localScale_;
    }
    dirty_ = false;
}

// Animations write the same values frame after frame: those change nothing, unless a body wants
// to be placed again (a teleport also stops a kinematic body's move).
void Transform::SetLocalPosition(Vec3 p) {
    if (p == localPosition_ && !owner_.Body())
        return;
    localPosition_ = p;
    Changed();
}

void Transform::SetLocalRotation(Quat q) {
    // Normalising comes before the comparison because the stored rotation is normalised; a scaled
    // copy of the same rotation should count as unchanged.
    q = glm::normalize(q);
    if (q == localRotation_ && !owner_.Body())
        return;
    localRotation_ = q;
    Changed();
}

void Transform::SetLocalScale(Vec3 s) {
    if (s == localScale_ && !owner_.Body())
        return;
    localScale_ = s;
    Changed();
}

Vec3 Transform::Position() const {
    Refresh();
    return worldPosition_;
}

Quat Transform::Rotation() const {
    Refresh();
    return worldRotation_;
}

Vec3 Transform::LossyScale() const {
    Refresh();
    return worldScale_;
}

Vec3 Transform::TransformPoint(Vec3 local) const {
    return Position() + Rotation() * (LossyScale() * local);
}

Vec3 Transform::InverseTransformPoint(Vec3 world) const {
    const Vec3 s = LossyScale();
    // A zero scale has no inverse, so that axis is divided by 1, which keeps the result finite,
    // but `TransformPoint` won't lead back to the same point.
    const Vec3 safe(s.x != 0 ? s.x : 1, s.y != 0 ? s.y : 1, s.z != 0 ? s.z : 1);
    return (glm::inverse(Rotation()) * (world - Position())) / safe;
}

void Transform::SetPosition(Vec3 p) {
    const Transform* parent = ParentTransform(owner_);
    localPosition_ = parent ? parent->InverseTransformPoint(p) : p;
    Changed();
}

void Transform::SetRotation(Quat q) {
    const Transform* parent = ParentTransform(owner_);
    // Removing the parent's turn on the left makes parent * local equal `q`: under a parent turned
    // 90 degrees about Y, a world turn of 120 is stored as 30.
    localRotation_ = glm::normalize(parent ? glm::inverse(parent->Rotation()) * q : q);
    Changed();
}

void Transform::SetPositionAndRotation(Vec3 p, Quat q) {
    SetWorldPoseFromPhysics(p, q);
    // The pose write has already marked the subtree stale, so this mainly serves to notify the
    // body, once both values are in place.
    Changed();
}

void Transform::SetWorldPoseFromPhysics(Vec3 p, Quat q) {
    const Transform* parent = ParentTransform(owner_);
    if (parent) {
        localPosition_ = parent->InverseTransformPoint(p);
        localRotation_ = glm::normalize(glm::inverse(parent->Rotation()) * q);
    } else {
        localPosition_ = p;
        localRotation_ = glm::normalize(q);
    }
    Invalidate();
}

}  // namespace orbit
