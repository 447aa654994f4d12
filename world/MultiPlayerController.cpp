/*
 * Turns one set of driver inputs into wheel torques, steering angles and velocity corrections on
 * the car's rigid body. `Move` runs the helpers in a fixed order: steer assist, drive and brakes,
 * speed cap, handbrake, then revs, gear, downforce and traction control. Gear, smoothed gear
 * factor, last yaw and allowed torque carry over between calls, so the gear and torque settled at
 * the end of one call shape the next. `OnFirstFrame` must have run before, since it fetches the
 * body.
 */
#include "world/MultiPlayerController.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "platform/math/SimMath.h"
#include "platform/physics/RigidBody.h"
#include "platform/physics/WheelCollider.h"

namespace orbit {

namespace {
constexpr float kMetresPerSecondToMph = 2.23693629f;
constexpr float kMetresPerSecondToKph = 3.6f;

float InverseLerp(float a, float b, float value) {
    // An empty range gives 0 instead of a division by zero.
    return a != b ? std::clamp((value - a) / (b - a), 0.0f, 1.0f) : 0.0f;
}

/// Degrees between two directions; 0 when either is zero.
float AngleBetween(Vec3 a, Vec3 b) {
    const float lengths = glm::length(a) * glm::length(b);
    if (lengths < 1e-15f)
        return 0.0f;
    // Rounding can push the cosine of parallel vectors just past 1, where the arc cosine has no
    // value; hence the clamp.
    return simmath::Acos(std::clamp(glm::dot(a, b) / lengths, -1.0f, 1.0f)) * kRadToDeg;
}
}  // namespace

void MultiPlayerController::OnFirstFrame() {
    m_WheelColliders[0]->AttachedBody()->SetCenterOfMass(m_CentreOfMassOffset);
    m_MaxHandbrakeTorque = FLT_MAX;
    m_Rigidbody = Object().GetComponent<RigidBody>();
    // Full traction control (1) starts the torque at 0 and lets `AdjustTorque` build it up; with 0
    // it starts at the full torque and stays there.
    m_CurrentTorque = m_FullTorqueOverAllWheels - (m_TractionControl * m_FullTorqueOverAllWheels);
}

float MultiPlayerController::CurrentSpeed() const {
    return glm::length(m_Rigidbody->Velocity()) * kMetresPerSecondToMph;
}

void MultiPlayerController::Move(float steering, float accel, float footbrake, float handbrake) {
    for (size_t i = 0; i < 4; ++i) {
        Vec3 position;
        Quat rotation;
        m_WheelColliders[i]->GetWorldPose(position, rotation);
        m_WheelMeshes[i]->GetTransform().SetPositionAndRotation(position, rotation);
    }

    steering = std::clamp(steering, -1.0f, 1.0f);
    AccelInput_ = accel = std::clamp(accel, 0.0f, 1.0f);
    // Flips the sign: a pedal of -0.6 becomes 0.6, and `ApplyDrive` counts on a value of 0 to 1.
    BrakeInput_ = footbrake = -std::clamp(footbrake, -1.0f, 0.0f);
    handbrake = std::clamp(handbrake, 0.0f, 1.0f);

    m_SteerAngle = steering * m_MaximumSteerAngle;
    m_WheelColliders[0]->SetSteerAngle(m_SteerAngle);
    m_WheelColliders[1]->SetSteerAngle(m_SteerAngle);

    SteerHelper();
    ApplyDrive(accel, footbrake);
    CapSpeed();

    // Comes after `ApplyDrive`, which may write the brake torque of all four wheels and would
    // overwrite this one. The clamp to 1 above keeps the product with FLT_MAX finite.
    if (handbrake > 0.0f) {
        const float hbTorque = handbrake * m_MaxHandbrakeTorque;
        m_WheelColliders[2]->SetBrakeTorque(hbTorque);
        m_WheelColliders[3]->SetBrakeTorque(hbTorque);
    }

    CalculateRevs();
    GearChanging();
    AddDownForce();
    TractionControl();
}

void MultiPlayerController::SteerHelper() {
    for (const Ref<WheelCollider>& wheel : m_WheelColliders) {
        WheelHit hit;
        wheel->GetGroundHit(hit);
        // A wheel off the ground: the car has no grip to turn its velocity with.
        if (hit.normal == Vec3(0.0f))
            return;
    }
    const float yaw = GetTransform().EulerAngles().y;
    // A jump of 10 degrees or more is the yaw wrapping between 360 and 0: turn nothing then.
    if (std::fabs(m_OldRotation - yaw) < 10.0f) {
        // With `m_SteerHelper` at 0.5, a yaw going from 30 to 32 degrees swings the velocity by 1
        // degree; its length stays the same.
        const float turn = (yaw - m_OldRotation) * m_SteerHelper;
        m_Rigidbody->SetVelocity(AngleAxis(turn, Vec3(0, 1, 0)) * m_Rigidbody->Velocity());
    }
    m_OldRotation = yaw;
}

void MultiPlayerController::ApplyDrive(float accel, float footbrake) {
    // Half for each rear wheel: full throttle with 2000 allowed puts 1000 on either.
    const float thrustTorque = accel * (m_CurrentTorque / 2.0f);
    m_WheelColliders[3]->SetMotorTorque(thrustTorque);
    m_WheelColliders[2]->SetMotorTorque(thrustTorque);
    // The front wheels are driven only while reversing: without this they would keep the reverse
    // torque after the pedal is let go and go on pulling the car backwards against the drive.
    m_WheelColliders[0]->SetMotorTorque(0.0f);
    m_WheelColliders[1]->SetMotorTorque(0.0f);

    for (const Ref<WheelCollider>& wheel : m_WheelColliders) {
        // Above 5 mph and moving within 50 degrees of forward, the pedal brakes, and a released
        // pedal writes 0. Otherwise a pressed pedal frees the brake and drives all four wheels
        // backwards, replacing the thrust set above.
        if (CurrentSpeed() > 5.0f &&
            AngleBetween(GetTransform().Forward(), m_Rigidbody->Velocity()) < 50.0f) {
            wheel->SetBrakeTorque(m_BrakeTorque * footbrake);
        } else if (footbrake > 0.0f) {
            wheel->SetBrakeTorque(0.0f);
            wheel->SetMotorTorque(-m_ReverseTorque * footbrake);
        }
    }
}

void MultiPlayerController::CapSpeed() {
    // The limit is converted back to metres per second before it is applied: 200 is about 89.4 in
    // MPH and 55.6 in KPH. Only the length of the velocity changes.
    const float speed = glm::length(m_Rigidbody->Velocity());
    const Vec3 direction = Normalize(m_Rigidbody->Velocity());
    switch (m_SpeedType) {
        case SpeedType::MPH:
            if (speed * kMetresPerSecondToMph > m_Topspeed)
                m_Rigidbody->SetVelocity(direction * (m_Topspeed / kMetresPerSecondToMph));
            break;
        case SpeedType::KPH:
            if (speed * kMetresPerSecondToKph > m_Topspeed)
                m_Rigidbody->SetVelocity(direction * (m_Topspeed / kMetresPerSecondToKph));
            break;
        default:
            break;
    }
}

void MultiPlayerController::CalculateGearFactor() {
    const float f = 1.0f / static_cast<float>(NoOfGears);
    // The position of the speed within the current gear's band, smoothed so the revs do not jump.
    const float target =
        InverseLerp(f * static_cast<float>(m_GearNum), f * static_cast<float>(m_GearNum + 1),
                    std::fabs(CurrentSpeed() / MaxSpeed()));
    // The share of the gap closed per call grows with the step: 0.02 s closes a tenth. The cap at
    // 1 stops a long step from overshooting.
    const float t = std::min(GetWorld().GetTime().deltaTime * 5.0f, 1.0f);
    m_GearFactor = m_GearFactor + (target - m_GearFactor) * t;
}

void MultiPlayerController::CalculateRevs() {
    CalculateGearFactor();
    const float gearNumFactor = static_cast<float>(m_GearNum) / static_cast<float>(NoOfGears);
    // Higher gears start from higher revs. In gear 1 of 5 with a boundary of 1, the range runs
    // from 0.36 to 1, so a gear factor of 0.5 gives 0.68.
    const float revsRangeMin = ULerp(0.0f, m_RevRangeBoundary, CurveFactor(gearNumFactor));
    const float revsRangeMax = ULerp(m_RevRangeBoundary, 1.0f, gearNumFactor);
    Revs_ = ULerp(revsRangeMin, revsRangeMax, m_GearFactor);
}

void MultiPlayerController::GearChanging() {
    const float f = std::fabs(CurrentSpeed() / MaxSpeed());
    const float upGearLimit =
        (1.0f / static_cast<float>(NoOfGears)) * static_cast<float>(m_GearNum + 1);
    const float downGearLimit =
        (1.0f / static_cast<float>(NoOfGears)) * static_cast<float>(m_GearNum);
    // Moves at most one gear per call, as no speed is both below the lower limit and above the
    // upper one. Gear 1 of 5 holds from 0.2 to 0.4, both ends included.
    if (m_GearNum > 0 && f < downGearLimit)
        m_GearNum--;
    if (f > upGearLimit && m_GearNum < NoOfGears - 1)
        m_GearNum++;
}

void MultiPlayerController::AddDownForce() {
    RigidBody* body = m_WheelColliders[0]->AttachedBody();
    // Pushes along the car's own down axis, so on a slope it still presses the wheels to the road.
    body->AddForce(-GetTransform().Up() * m_Downforce * glm::length(body->Velocity()));
}

void MultiPlayerController::TractionControl() {
    // The slip is read from the front wheels, which are not the driven ones.
    for (size_t i = 0; i < 2; ++i) {
        WheelHit hit;
        m_WheelColliders[i]->GetGroundHit(hit);
        AdjustTorque(hit.forwardSlip);
    }
}

// Called once per front wheel, so one `Move` can shift the torque by two steps of 10 times
// `m_TractionControl`. The step ignores the time passed: calling `Move` more often makes the
// torque react faster.
void MultiPlayerController::AdjustTorque(float forwardSlip) {
    if (forwardSlip >= m_SlipLimit && m_CurrentTorque >= 0.0f) {
        m_CurrentTorque -= 10.0f * m_TractionControl;
    } else {
        m_CurrentTorque += 10.0f * m_TractionControl;
        if (m_CurrentTorque > m_FullTorqueOverAllWheels)
            m_CurrentTorque = m_FullTorqueOverAllWheels;
    }
}

}  // namespace orbit
