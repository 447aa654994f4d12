#pragma once

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "platform/math/SimMath.h"

namespace orbit {

using Vec2 = glm::vec2;
using Vec3 = glm::vec3;
using Vec4 = glm::vec4;
using Quat = glm::quat;

inline constexpr float kPi = 3.14159265358979323846f;
inline constexpr float kDegToRad = kPi / 180.0f;
inline constexpr float kRadToDeg = 180.0f / kPi;

/// The rotation that changes nothing.
inline Quat Identity() {
    return Quat(1.0f, 0.0f, 0.0f, 0.0f);
}

// The three below are inline: every step calls them for each body.

/// v divided by its length; the zero vector stays zero.
inline Vec3 Normalize(Vec3 v) {
    const float len = glm::length(v);
    return len > 1e-12f ? v / len : Vec3(0.0f);
}

/// Rotation by `degrees` about `axis` (positive about +Y turns +Z towards +X).
inline Quat AngleAxis(float degrees, Vec3 axis) {
    const float half = degrees * kDegToRad * 0.5f;
    return Quat(simmath::Cos(half), Normalize(axis) * simmath::Sin(half));
}

/// Euler angles in degrees, applied about Z, then X, then Y (q = Ry * Rx * Rz).
inline Quat Euler(float x, float y, float z) {
    return AngleAxis(y, Vec3(0, 1, 0)) * AngleAxis(x, Vec3(1, 0, 0)) * AngleAxis(z, Vec3(0, 0, 1));
}
inline Quat Euler(Vec3 degrees) {
    return Euler(degrees.x, degrees.y, degrees.z);
}

/// Euler angles in degrees (order as `Euler`), each in 0..360.
Vec3 ToEuler(Quat q);

/// Rotation whose forward axis (+Z) is `forward` and whose up axis is as close to `up` as it can
/// be.
Quat LookRotation(Vec3 forward, Vec3 up = Vec3(0, 1, 0));

/// Shortest-arc rotation that turns direction `from` onto direction `to`; adds no turn about `to`.
Quat FromToRotation(Vec3 from, Vec3 to);

/// Spherical interpolation; `t` is clamped to 0..1.
Quat Slerp(Quat a, Quat b, float t);

/// Normalised linear interpolation; `t` is clamped to 0..1.
Quat Nlerp(Quat a, Quat b, float t);

/// Linear interpolation of vectors; `t` is clamped to 0..1.
Vec3 Lerp(Vec3 a, Vec3 b, float t);

/// Angle between two rotations, in degrees.
float Angle(Quat a, Quat b);

/// Critically damped spring towards `target` over about `smoothTime` seconds. `velocity` carries
/// the spring's state between calls; `maxSpeed` limits the speed (infinity for none).
Vec3 SmoothDamp(Vec3 current, Vec3 target, Vec3& velocity, float smoothTime, float maxSpeed,
                float deltaTime);

/// Moves `current` towards `target` by at most `maxDelta`, never past it.
Vec3 MoveTowards(Vec3 current, Vec3 target, float maxDelta);

inline float Clamp01(float v) {
    return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
}

}  // namespace orbit
