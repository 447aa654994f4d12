#pragma once

#include "platform/scene/Math.h"

namespace orbit {

class SceneObject;

/// Placement of a scene object: local position, rotation and scale relative to its parent, with the
/// world values derived on demand and kept until this object or an ancestor moves.
class Transform {
public:
    explicit Transform(SceneObject& owner) : owner_(owner) {}

    Vec3 LocalPosition() const { return localPosition_; }
    Quat LocalRotation() const { return localRotation_; }
    Vec3 LocalScale() const { return localScale_; }
    void SetLocalPosition(Vec3 p);
    void SetLocalRotation(Quat q);
    void SetLocalScale(Vec3 s);
    void SetLocalEulerAngles(Vec3 degrees) { SetLocalRotation(Euler(degrees)); }
    Vec3 LocalEulerAngles() const { return ToEuler(localRotation_); }

    Vec3 Position() const;
    Quat Rotation() const;
    /// World scale as the product of the scales up the hierarchy.
    Vec3 LossyScale() const;
    void SetPosition(Vec3 p);
    void SetRotation(Quat q);
    /// Sets both at once (one notification to a rigid body).
    void SetPositionAndRotation(Vec3 p, Quat q);
    Vec3 EulerAngles() const { return ToEuler(Rotation()); }

    Vec3 Forward() const { return Rotation() * Vec3(0, 0, 1); }
    Vec3 Up() const { return Rotation() * Vec3(0, 1, 0); }
    Vec3 Right() const { return Rotation() * Vec3(1, 0, 0); }

    /// Rotates by Euler angles in degrees about the object's own axes.
    void RotateLocal(Vec3 degrees) { SetLocalRotation(localRotation_ * Euler(degrees)); }
    Vec3 TransformPoint(Vec3 local) const;
    Vec3 InverseTransformPoint(Vec3 world) const;
    Vec3 TransformDirection(Vec3 local) const { return Rotation() * local; }

    SceneObject& Owner() const { return owner_; }
    /// Grows whenever the world placement may have changed (this object's, an ancestor's, or an
    /// activation below a changed object): who caches something derived from it compares this.
    unsigned Version() const { return version_; }

    /// Writes the world pose without telling the rigid body: the physics step uses it to hand back
    /// the body's pose.
    void SetWorldPoseFromPhysics(Vec3 p, Quat q);

private:
    friend class SceneObject;
    void Changed();
    /// The world values of this object and every descendant are stale.
    void Invalidate();
    void Refresh() const;

    SceneObject& owner_;
    Vec3 localPosition_{0.0f};
    Quat localRotation_ = Identity();
    Vec3 localScale_{1.0f};
    // World values; a clean transform has a clean parent, so a dirty one has dirty children.
    mutable Vec3 worldPosition_{0.0f};
    mutable Quat worldRotation_ = Identity();
    mutable Vec3 worldScale_{1.0f};
    mutable bool dirty_ = true;
    unsigned version_ = 0;
};

}  // namespace orbit
