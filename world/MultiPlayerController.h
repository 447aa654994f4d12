#pragma once

#include <array>

#include "platform/loop/World.h"

namespace orbit {

class RigidBody;
class WheelCollider;

enum class SpeedType { MPH = 0, KPH = 1 };

/// A four-wheeled car on wheel colliders: steered front pair (wheels 0 and 1), driven rear pair
/// (2 and 3, which also take the handbrake), foot brake that reverses when slow, five automatic
/// gears with a revs figure, a speed cap, downforce, a steer assist and traction control. `Move`
/// applies one set of driver inputs; the component does nothing between calls.
class MultiPlayerController : public Behaviour {
public:
    // Settings.
    std::array<Ref<WheelCollider>, 4> m_WheelColliders;
    std::array<Ref<SceneObject>, 4> m_WheelMeshes;
    Vec3 m_CentreOfMassOffset{0.0f};
    float m_MaximumSteerAngle = 0.0f;  ///< degrees
    float m_SteerHelper = 0.0f;        ///< 0..1
    float m_TractionControl = 0.0f;    ///< 0..1
    float m_FullTorqueOverAllWheels = 0.0f;
    float m_ReverseTorque = 0.0f;
    float m_MaxHandbrakeTorque = 0.0f;  ///< replaced when the component starts
    float m_Downforce = 100.0f;         ///< per unit of speed
    SpeedType m_SpeedType = SpeedType::MPH;
    float m_Topspeed = 200.0f;  ///< in the unit of `m_SpeedType`
    static int& NoOfGears(World& world = World::Current());
    float m_RevRangeBoundary = 1.0f;
    float m_SlipLimit = 0.0f;
    float m_BrakeTorque = 0.0f;

private:
    float m_SteerAngle = 0.0f;
    int m_GearNum = 0;
    float m_GearFactor = 0.0f;
    float m_OldRotation = 0.0f;
    float m_CurrentTorque = 0.0f;
    RigidBody* m_Rigidbody = nullptr;
    float BrakeInput_ = 0.0f;
    float Revs_ = 0.0f;
    float AccelInput_ = 0.0f;

public:
    void OnFirstFrame() override;

    /// steering -1..1, accel 0..1, footbrake -1..0 (negative brakes, or reverses when slow),
    /// handbrake 0..1; values outside are clamped.
    void Move(float steering, float accel, float footbrake, float handbrake);

    /// The rigid body's speed in miles per hour, whatever `m_SpeedType` says.
    float CurrentSpeed() const;
    float MaxSpeed() const { return m_Topspeed; }
    float CurrentSteerAngle() const { return m_SteerAngle; }
    float Revs() const { return Revs_; }
    float AccelInput() const { return AccelInput_; }
    float BrakeInput() const { return BrakeInput_; }
    /// The current gear, 0 .. `NoOfGears` - 1 (the readout and tests).
    int GearNum() const { return m_GearNum; }
    /// The drive torque traction control allows now (tests).
    float CurrentTorque() const { return m_CurrentTorque; }

    static float CurveFactor(float factor) { return 1.0f - (1.0f - factor) * (1.0f - factor); }
    static float ULerp(float from, float to, float value) {
        return (1.0f - value) * from + value * to;
    }

private:
    void SteerHelper();
    void ApplyDrive(float accel, float footbrake);
    void CapSpeed();
    void CalculateGearFactor();
    void CalculateRevs();
    void GearChanging();
    void AddDownForce();
    void TractionControl();
    void AdjustTorque(float forwardSlip);
};

}  // namespace orbit
