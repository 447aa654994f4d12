#pragma once

#include "platform/scene/Component.h"
#include "platform/scene/Math.h"

namespace orbit {

class PhysicsWorld;
class RigidBody;

/// A collision shape on a scene object. It belongs to the rigid body on its object or nearest
/// ancestor; without one it is static and follows its object's transform.
class Collider : public Component {
public:
    ~Collider() override;

    bool Enabled() const { return enabled_; }
    void SetEnabled(bool enabled);
    bool IsTrigger() const { return trigger_; }
    void SetTrigger(bool trigger);
    /// Centre in the object's own frame (scaled by its world scale).
    Vec3 Center() const { return center_; }
    void SetCenter(Vec3 c);
    /// The rigid body this collider belongs to, or null for a static collider.
    RigidBody* AttachedBody() const;

    void OnEnterWorld() override;
    void OnLeaveWorld() override;

    /// Physics-layer state; not for game code.
    struct Internal;
    Internal* GetInternal() const { return internal_; }

protected:
    /// The shape changed (size, radius, centre): rebuild it.
    void ShapeChanged();

private:
    friend class PhysicsWorld;
    bool enabled_ = true;
    bool trigger_ = false;
    Vec3 center_{0.0f};
    Internal* internal_ = nullptr;
};

/// A sphere of `Radius()` (scaled by the largest axis of the world scale).
class SphereCollider : public Collider {
public:
    explicit SphereCollider(float radius = 0.5f) : radius_(radius) {}
    float Radius() const { return radius_; }
    void SetRadius(float r);

private:
    float radius_;
};

/// A box of `Size()` (scaled by the world scale).
class BoxCollider : public Collider {
public:
    explicit BoxCollider(Vec3 size = Vec3(1.0f)) : size_(size) {}
    Vec3 Size() const { return size_; }
    void SetSize(Vec3 s);

private:
    Vec3 size_;
};

}  // namespace orbit
