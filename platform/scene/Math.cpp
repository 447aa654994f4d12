/*
 * Builds, converts, blends and measures rotations, and moves points towards a target, as free
 * functions on plain values. Nothing is kept between calls: the spring of SmoothDamp lives in the
 * velocity its caller passes back in. Zero, parallel and opposite directions take branches of
 * their own, ahead of the general formulas.
 */
#include "platform/scene/Math.h"

#include <cmath>
#include <limits>

namespace orbit {

Vec3 ToEuler(Quat q) {
    // Decompose R = Ry * Rx * Rz from the rotation matrix.
    const glm::mat3 m = glm::mat3_cast(glm::normalize(q));
    // m[col][row]; with this order m[2][1] = -sin(x).
    const float sx = -m[2][1];
    float x, y, z;
    // The four elements read below all carry a factor cos(x), so close to a quarter turn of pitch
    // they give no usable angle.
    if (std::fabs(sx) < 0.99999f) {
        x = simmath::Asin(sx);
        y = simmath::Atan2(m[2][0], m[2][2]);
        z = simmath::Atan2(m[0][1], m[1][1]);
    } else {
        x = sx > 0 ? kPi / 2 : -kPi / 2;
        // Here y and z turn about the same line and only their combination is known, so y takes it
        // all: Euler(90, 50, 20) comes back as (90, 30, 0).
        y = simmath::Atan2(-m[0][2], m[0][0]);
        z = 0.0f;
    }
    auto wrap = [](float rad) {
        float d = std::fmod(rad * kRadToDeg, 360.0f);
        if (d < 0)
            d += 360.0f;
        // A tiny negative angle plus 360 can round to exactly 360, which must read as 0.
        return d >= 360.0f ? 0.0f : d;
    };
    return Vec3(wrap(x), wrap(y), wrap(z));
}

Quat LookRotation(Vec3 forward, Vec3 up) {
    const Vec3 f = Normalize(forward);
    if (glm::length(f) == 0.0f)
        return Identity();
    Vec3 r = glm::cross(up, f);
    if (glm::length(r) < 1e-6f) {
        // Up is parallel to forward: any perpendicular right axis will do.
        r = glm::cross(std::fabs(f.y) < 0.9f ? Vec3(0, 1, 0) : Vec3(1, 0, 0), f);
    }
    r = Normalize(r);
    // Recomputed from the other two so the three columns are square to each other even when the
    // given up leans.
    const Vec3 u = glm::cross(f, r);
    return glm::normalize(glm::quat_cast(glm::mat3(r, u, f)));
}

Quat FromToRotation(Vec3 from, Vec3 to) {
    const Vec3 a = Normalize(from);
    const Vec3 b = Normalize(to);
    if (glm::length(a) == 0.0f || glm::length(b) == 0.0f)
        return Identity();
    const float cosTheta = glm::dot(a, b);
    const float epsilon = std::numeric_limits<float>::epsilon();
    if (cosTheta >= 1.0f - epsilon)
        return Identity();
    if (cosTheta < -1.0f + epsilon) {
        // Opposite: half a turn about any axis square to them.
        Vec3 axis = glm::cross(Vec3(0, 0, 1), a);
        if (glm::dot(axis, axis) < epsilon)
            axis = glm::cross(Vec3(1, 0, 0), a);
        return AngleAxis(180.0f, axis);
    }
    const Vec3 axis = glm::cross(a, b);
    // s is twice the cosine of half the angle. For a quarter turn s = 1.414, so w = 0.707 and the
    // vector part has length 1 / 1.414 = 0.707.
    const float s = std::sqrt((1.0f + cosTheta) * 2.0f);
    return Quat(s * 0.5f, axis / s);
}

Quat Slerp(Quat a, Quat b, float t) {
    t = Clamp01(t);
    float cosTheta = glm::dot(a, b);
    // q and -q are the same rotation; flipping one makes the blend take the shorter way.
    if (cosTheta < 0.0f) {
        b = -b;
        cosTheta = -cosTheta;
    }
    // Nearly the same rotation: the sines below would divide by almost nothing.
    if (cosTheta > 1.0f - std::numeric_limits<float>::epsilon())
        return Nlerp(a, b, t);
    const float angle = simmath::Acos(cosTheta);
    const Quat q =
        (simmath::Sin((1.0f - t) * angle) * a + simmath::Sin(t * angle) * b) / simmath::Sin(angle);
    return glm::normalize(q);
}

Quat Nlerp(Quat a, Quat b, float t) {
    t = Clamp01(t);
    if (glm::dot(a, b) < 0.0f)
        b = -b;
    return glm::normalize(Quat(a.w + (b.w - a.w) * t, a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t,
                               a.z + (b.z - a.z) * t));
}

Vec3 Lerp(Vec3 a, Vec3 b, float t) {
    return a + (b - a) * Clamp01(t);
}

float Angle(Quat a, Quat b) {
    const float d = std::fmin(std::fabs(glm::dot(glm::normalize(a), glm::normalize(b))), 1.0f);
    // The dot product is the cosine of half the angle, hence the doubling: 0.7071 gives 45, then
    // 90 degrees.
    return 2.0f * simmath::Acos(d) * kRadToDeg;
}

Vec3 SmoothDamp(Vec3 current, Vec3 target, Vec3& velocity, float smoothTime, float maxSpeed,
                float deltaTime) {
    smoothTime = std::fmax(0.0001f, smoothTime);
    const float omega = 2.0f / smoothTime;
    const float x = omega * deltaTime;
    // Approximates exp(-x) and stays within 0..1 for any x from zero up.
    const float decay = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
    Vec3 change = current - target;
    const Vec3 originalTarget = target;
    const float maxChange = maxSpeed * smoothTime;
    if (maxSpeed < std::numeric_limits<float>::infinity()) {
        const float len = glm::length(change);
        // Caps the lag the spring sees: at maxSpeed 10 and smoothTime 0.5 it is at most 5 units.
        if (len > maxChange && len > 0.0f)
            change *= maxChange / len;
    }
    target = current - change;
    const Vec3 temp = (velocity + omega * change) * deltaTime;
    velocity = (velocity - omega * temp) * decay;
    Vec3 result = target + (change + temp) * decay;
    // Never overshoot the target.
    if (glm::dot(originalTarget - current, result - originalTarget) > 0.0f) {
        result = originalTarget;
        velocity = deltaTime > 0.0f ? (result - originalTarget) / deltaTime : Vec3(0.0f);
    }
    return result;
}

Vec3 MoveTowards(Vec3 current, Vec3 target, float maxDelta) {
    const Vec3 d = target - current;
    const float len = glm::length(d);
    // The zero test also prevents a division by zero when maxDelta is negative.
    if (len <= maxDelta || len == 0.0f)
        return target;
    return current + d / len * maxDelta;
}

}  // namespace orbit
