#pragma once

#include "platform/scene/Component.h"
#include "platform/scene/Math.h"

namespace orbit {

class RigidBody;

/// Where a wheel touches the ground, as its last physics step found it.
struct WheelHit {
    Vec3 point{0.0f};
    Vec3 normal{0.0f};  ///< the ground's normal; zero while the wheel is off the ground
    /// How far the tyre force the wheel asked for along its heading went beyond its grip, in units
    /// of the grip: 0 while the tyre holds; positive when the drive spins it forwards, negative
    /// when a brake locks it while rolling forwards (or the drive spins it backwards).
    float forwardSlip = 0.0f;
    /// The same across the wheel: positive when the ground is pushing the wheel to its right.
    float sidewaysSlip = 0.0f;
};

/// A wheel of a car: a ray cast down from its mount point finds the ground, a spring and damper
/// hold the car's rigid body up, and a tyre drives, brakes and grips with the motor torque, brake
/// torque and steer angle set on it. It belongs to the rigid body on its object or nearest
/// ancestor, which must be there when the wheel enters the world; it works in that body's frame: it
/// hangs along the body's down axis, steers about its up axis and rolls towards its forward axis.
///
/// The mount point is the object's position plus `Center()`, scaled by the object's world scale.
/// At full extension the wheel's centre hangs `suspensionDistance` below it; the wheel touches
/// ground up to `suspensionDistance + radius` below it. Disabled, or on an inactive object, a wheel
/// neither touches nor pushes.
class WheelCollider : public Component {
public:
    struct Settings {
        float radius = 0.5f;              ///< metres
        float suspensionDistance = 0.3f;  ///< travel of the suspension, metres
        float spring = 35000.0f;          ///< newtons per metre of compression
        float damper = 4500.0f;           ///< newtons per metre per second of compression speed
        float grip = 1.0f;  ///< the largest tyre force as a share of the load on the wheel
        /// Share of the load that resists rolling either way, as a light brake does (it holds a
        /// car at rest on level ground).
        float rollingResistance = 0.015f;
    };
    WheelCollider() = default;
    explicit WheelCollider(Settings s) : settings_(s) {}
    ~WheelCollider() override;

    const Settings& GetSettings() const { return settings_; }
    float Radius() const { return settings_.radius; }
    float SuspensionDistance() const { return settings_.suspensionDistance; }

    bool Enabled() const { return enabled_; }
    void SetEnabled(bool enabled) { enabled_ = enabled; }
    /// Mount point offset in the object's own frame.
    Vec3 Center() const { return center_; }
    void SetCenter(Vec3 c) { center_ = c; }

    /// Newton metres about the axle; positive drives forwards.
    float MotorTorque() const { return motorTorque_; }
    void SetMotorTorque(float t) { motorTorque_ = t; }
    /// Newton metres that resist the wheel's rolling either way; 0 or more.
    float BrakeTorque() const { return brakeTorque_; }
    void SetBrakeTorque(float t) { brakeTorque_ = t < 0.0f ? 0.0f : t; }
    /// Degrees about the body's up axis; positive turns the wheel to the right.
    float SteerAngle() const { return steerAngle_; }
    void SetSteerAngle(float degrees) { steerAngle_ = degrees; }

    /// The rigid body this wheel holds up, or null outside a world.
    RigidBody* AttachedBody() const;
    /// The ground contact of the last physics step: false, with `hit` zeroed, while off the ground.
    bool GetGroundHit(WheelHit& hit) const;
    bool IsGrounded() const;
    /// Where the wheel's mesh goes: its centre at the suspension's length of the last step, turned
    /// by the steer angle and by how far it has rolled.
    void GetWorldPose(Vec3& position, Quat& rotation) const;

    void OnEnterWorld() override;
    void OnLeaveWorld() override;

    /// Physics-layer state; not for game code.
    struct Internal;

private:
    Settings settings_;
    bool enabled_ = true;
    Vec3 center_{0.0f};
    float motorTorque_ = 0.0f;
    float brakeTorque_ = 0.0f;
    float steerAngle_ = 0.0f;
    Internal* internal_ = nullptr;
};

}  // namespace orbit
