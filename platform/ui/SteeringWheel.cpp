/*
 * Turns a touch drag, or the horizontal input axis while no touch holds the wheel, into a clamped
 * angle and rotates the object to show it. `Refresh` does the work behind `OnFrame`, `Angle` and
 * `GetAxis`: the first to reach it in a frame advances the mutable state, and later calls read the
 * same result.
 */
#include "platform/ui/SteeringWheel.h"

#include <algorithm>
#include <cmath>

#include "platform/input/Input.h"
#include "platform/loop/World.h"
#include "platform/math/SimMath.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/RectTransform.h"

namespace orbit {

namespace {
// Touches this close to the centre (as a fraction of the radius) turn nothing: their angle jumps.
constexpr float kCentreDeadZone = 0.1f;
}  // namespace

float SteeringWheel::Angle() const {
    Refresh();
    return angle_;
}

float SteeringWheel::GetAxis(std::string_view name) const {
    if (name != kHorizontalAxis || maxAngle <= 0.0f)
        return 0.0f;
    return std::clamp(Angle() / maxAngle, -1.0f, 1.0f);
}

void SteeringWheel::OnFrame() {
    Refresh();
}

void SteeringWheel::Refresh() const {
    const long long frame = GetWorld().GetTime().frameCount;
    // Without this, a second reader in the same frame would apply the spring step again.
    if (refreshedFrame_ == frame)
        return;
    refreshedFrame_ = frame;
    const RectTransform* wheel = Object().GetComponent<RectTransform>();
    if (!IsActiveAndEnabled() || !wheel) {
        capture_.Release();
        angle_ = 0.0f;
        return;
    }
    const Input& input = GetWorld().System<Input>();
    const UiFrame f = wheel->Frame();
    const Vec2 centre(f.toScreen * glm::vec3(f.rect.Center(), 1.0f));
    // The length of the matrix's x column is pixels per local unit: a 200-unit wheel at 1.5 pixels
    // per unit gets a dead radius of 15 pixels.
    const float deadRadius = kCentreDeadZone * 0.5f * glm::length(Vec2(f.toScreen[0])) *
                             std::min(f.rect.Size().x, f.rect.Size().y);
    const auto touchAngle = [&](Vec2 p) {
        return simmath::Atan2(p.y - centre.y, p.x - centre.x) * kRadToDeg;
    };

    const Touch* touch = capture_.Update(input, *wheel);
    if (touch && capture_.Caught()) {
        // The catching frame only records where the finger is, so grabbing the rim anywhere does
        // not turn the wheel.
        lastTouchAngle_ = touchAngle(touch->position);
    } else if (touch) {
        if (glm::length(touch->position - centre) > deadRadius) {
            const float a = touchAngle(touch->position);
            // Takes the short way across the ±180 seam: from 179 to -179 degrees the raw
            // difference is -358, which becomes 2.
            const float delta = std::remainder(a - lastTouchAngle_, 360.0f);
            // Counter-clockwise on the screen is a positive angle; the wheel counts clockwise.
            angle_ = std::clamp(angle_ - delta, -maxAngle, maxAngle);
            lastTouchAngle_ = a;
        }
    } else {
        const float target = input.HorizontalAxis() * maxAngle;
        // At 360 degrees per second a 1/60 s frame moves at most 6 degrees, and the clamp stops it
        // exactly on the target.
        const float step = releaseSpeed * GetWorld().GetTime().frameDeltaTime;
        angle_ += std::clamp(target - angle_, -step, step);
    }
    GetTransform().SetLocalEulerAngles(Vec3(0.0f, 0.0f, -angle_));
}

}  // namespace orbit
