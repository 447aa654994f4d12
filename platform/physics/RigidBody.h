#pragma once

#include "platform/scene/Component.h"
#include "platform/scene/Math.h"

namespace orbit {

/// A simulated body. Its pose and the scene object's world pose are one: move-position and
/// move-rotation set the body's pose at once and the object follows at once, and writing the
/// object's transform moves the body.
class RigidBody : public Component {
public:
    struct Settings {
        float mass = 1.0f;
        float drag = 0.0f;          ///< linear drag per second
        float angularDrag = 0.05f;  ///< angular drag per second
        bool useGravity = true;     ///< the world's downward gravity
        bool isKinematic = false;
        bool freezeRotation = false;  ///< no turning from contacts (the game turns it itself)
    };
    RigidBody() = default;
    explicit RigidBody(Settings s) : settings_(s) {}
    ~RigidBody() override;

    const Settings& GetSettings() const { return settings_; }
    float Mass() const { return settings_.mass; }
    void SetMass(float m);
    void SetDrag(float d);
    void SetUseGravity(bool g);
    bool IsKinematic() const { return settings_.isKinematic; }
    void SetKinematic(bool k);

    Vec3 Position() const;
    Quat Rotation() const;
    Vec3 Velocity() const;
    void SetVelocity(Vec3 v);
    Vec3 AngularVelocity() const;
    void SetAngularVelocity(Vec3 v);

    /// A continuous force for the next physics step (divided by mass, integrated over the step).
    void AddForce(Vec3 force);
    /// An instant change of momentum.
    void AddImpulse(Vec3 impulse);
    void MovePosition(Vec3 p);
    void MoveRotation(Quat q);

    /// Centre of mass in the object's own frame (unscaled); zero, the default, is its origin.
    Vec3 CenterOfMass() const { return centerOfMass_; }
    void SetCenterOfMass(Vec3 local);

    void OnEnterWorld() override;
    void OnLeaveWorld() override;

    /// Physics-layer state; not for game code.
    struct Internal;
    Internal* GetInternal() const { return internal_; }

private:
    friend class PhysicsWorld;
    friend class Transform;
    void PoseChanged();

    Settings settings_;
    Vec3 centerOfMass_{0.0f};
    Internal* internal_ = nullptr;
};

}  // namespace orbit
