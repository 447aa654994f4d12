/*
 * Feeds the gamepad from where the car is on each frame, so the car is never moved directly. Drive
 * looks up the car, marks once which points of the track line bend, then picks a target point and
 * a wanted speed from the point nearest the car. The current phase may replace both, and the last
 * part turns them into stick and triggers. Phases run Lap, Stop, Reverse, Chase and back to Lap,
 * each timed from the moment Enter was called.
 */
#include "bot/CarBot.h"

#include <algorithm>
#include <cmath>

#include "content/Sandbox.h"
#include "platform/input/Input.h"
#include "platform/loop/World.h"
#include "platform/math/SimMath.h"
#include "platform/physics/RigidBody.h"
#include "world/Ball.h"
#include "world/CarDriver.h"

namespace orbit {

namespace {
constexpr float kStraightSpeed = 32.0f;  // metres per second
constexpr float kTurnSpeed = 17.0f;
constexpr float kChaseSpeed = 14.0f;
constexpr double kLapSeconds = 14.0;
constexpr double kReverseSeconds = 2.0;
constexpr double kChaseSeconds = 8.0;
constexpr int kPursuitPoints = 3;  // about 15 m ahead
constexpr int kBrakingPoints = 8;  // about 40 m ahead

/// Degrees from `forward` to `to` about the up axis; positive to the right.
float SignedAngle(Vec3 forward, Vec3 to) {
    // Both arguments grow with the two vectors' lengths, so neither needs normalising: from
    // (0,0,1) to (5,0,0) gives Atan2(5, 0), which is 90 degrees.
    return simmath::Atan2(glm::cross(forward, to).y, glm::dot(forward, to)) * kRadToDeg;
}
}  // namespace

void CarBot::Enter(Phase phase, double now) {
    phase_ = phase;
    phaseStart_ = now;
}

void CarBot::Drive(World& world) {
    // Runs again whenever the handle has gone empty, and restarts the lap so that a new car does
    // not inherit an old phase's clock.
    if (!car_) {
        CarDriver* driver = world.FindObjectOfType<CarDriver>();
        if (!driver)
            return;
        car_ = driver->Object().HandleTo(driver);
        phase_ = Phase::Lap;
        phaseStart_ = world.GetTime().time;
    }
    const std::vector<Vec3>& line = sandbox::TrackLine();
    const size_t n = line.size();
    if (turning_.empty()) {
        // Indices wrap, so the line is a closed loop; adding n before subtracting 1 keeps the
        // unsigned index from passing below zero at i = 0.
        for (size_t i = 0; i < n; ++i) {
            const Vec3 in = line[i] - line[(i + n - 1) % n];
            const Vec3 out = line[(i + 1) % n] - line[i];
            turning_.push_back(std::fabs(SignedAngle(in, out)) > 1.0f);
        }
    }

    const SceneObject& car = car_->Object();
    const Transform& t = car.GetTransform();
    const Vec3 position = t.Position() * Vec3(1, 0, 1);
    const Vec3 forward = Normalize(t.Forward() * Vec3(1, 0, 1));
    const float speed = glm::dot(car.Body()->Velocity(), forward);
    const double now = world.GetTime().time;
    const double inPhase = now - phaseStart_;

    size_t closest = 0;
    for (size_t i = 1; i < n; ++i)
        if (glm::distance(line[i], position) < glm::distance(line[closest], position))
            closest = i;
    Vec3 target = line[(closest + kPursuitPoints) % n];
    float wanted = kStraightSpeed;
    // Counts the nearest point too: at point 10 a bend at 18 already slows the car, one at 19 does
    // not yet.
    for (int i = 0; i <= kBrakingPoints; ++i)
        if (turning_[(closest + static_cast<size_t>(i)) % n])
            wanted = kTurnSpeed;

    float steer = 0.0f;
    float accel = 0.0f;
    float brake = 0.0f;
    bool handbrake = false;
    switch (phase_) {
        case Phase::Lap:
            // Comparing floats exactly works here because wanted holds one of two constants; the
            // stop waits until no bend is near.
            if (inPhase > kLapSeconds && wanted == kStraightSpeed)
                Enter(Phase::Stop, now);
            break;
        case Phase::Stop:
            wanted = 0.0f;
            // Held still for a moment on the handbrake before backing up.
            handbrake = std::fabs(speed) < 0.5f;
            if (handbrake && inPhase > 3.0)
                Enter(Phase::Reverse, now);
            break;
        case Phase::Reverse:
            if (inPhase > kReverseSeconds) {
                // The hit counter is shared and keeps its total, so the chase compares against
                // this starting value.
                hitsAtChase_ = CarDriver::ballHits;
                Enter(Phase::Chase, now);
            }
            break;
        case Phase::Chase: {
            const Ball* nearest = nullptr;
            // Also the search radius: with no ball within 60 m, nearest stays null and the chase
            // ends at once.
            float best = 60.0f;
            world.FindObjectsOfType(balls_);
            for (const Ball* b : balls_) {
                const Vec3 p = b->GetTransform().Position() * Vec3(1, 0, 1);
                if (glm::distance(p, position) < best) {
                    best = glm::distance(p, position);
                    nearest = b;
                }
            }
            if (nearest)
                target = nearest->GetTransform().Position() * Vec3(1, 0, 1);
            wanted = kChaseSpeed;
            if (!nearest || inPhase > kChaseSeconds || CarDriver::ballHits > hitsAtChase_)
                Enter(Phase::Lap, now);
            break;
        }
    }

    if (phase_ == Phase::Reverse) {
        brake = 1.0f;
    } else {
        // Full lock from 25 degrees off: 10 degrees gives 0.4, 40 is clamped to 1.
        steer = std::clamp(SignedAngle(forward, target - position) / 25.0f, -1.0f, 1.0f);
        // Between the limits the car coasts: for 17 it drives below 16.5 and brakes above 18.5.
        // When stopping it brakes only above 0.2, because the left trigger would otherwise start
        // backing up.
        if (speed < wanted - 0.5f)
            accel = 1.0f;
        else if (speed > wanted + 1.5f || (wanted == 0.0f && speed > 0.2f))
            brake = 1.0f;
    }
    Input& input = world.System<Input>();
    input.SetLeftStick(Vec2(steer, 0.0f));
    input.SetTriggers(Vec2(brake, accel));
    input.SetButton(GamepadButton::A, handbrake);
}

}  // namespace orbit
