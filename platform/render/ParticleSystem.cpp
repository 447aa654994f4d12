/*
 * Simulates particles on the CPU and registers each system with the world's `RenderSet` for
 * drawing. Each frame `Simulate` first ages and moves the live particles, then emits new ones, so
 * a fresh particle is first seen at age 0 at its origin. `Play`, `Stop` and `Clear` walk the
 * object's subtree and apply the matching private step to each system found. Positions and
 * velocities stay in the simulation space until `WorldPosition` converts them.
 */
#include "platform/render/ParticleSystem.h"

#include <algorithm>
#include <cmath>

#include "platform/loop/World.h"
#include "platform/render/RenderSet.h"

namespace orbit {

namespace {
const Vec3 kGravity(0.0f, -9.81f, 0.0f);
}

void ParticleSystem::OnCreate() {
    // A negative limit turned into `size_t` would ask for a huge reservation.
    particles_.reserve(static_cast<size_t>(std::max(maxParticles, 0)));
    if (playOnAwake)
        PlaySelf();
}

void ParticleSystem::OnFrame() {
    Simulate(GetWorld().GetTime().deltaTime);
}

void ParticleSystem::OnEnterWorld() {
    if (slot_ < 0)
        GetWorld().System<RenderSet>().Add(*this);
}

void ParticleSystem::OnLeaveWorld() {
    // `RemoveSlotted` indexes by `slot_`, so a system that is not in the set must not reach it.
    if (slot_ >= 0)
        GetWorld().System<RenderSet>().Remove(*this);
}

// Every system on `o` and below it, inactive ones too, without a list (impacts stop trails).
template <typename F>
void ParticleSystem::ForEachBelow(const SceneObject& o, F f) {
    for (const auto& c : o.Components())
        if (auto* p = dynamic_cast<ParticleSystem*>(c.get()))
            f(*p);
    for (const SceneObject* child : o.Children())
        ForEachBelow(*child, f);
}

void ParticleSystem::Play() {
    ForEachBelow(Object(), [](ParticleSystem& p) { p.PlaySelf(); });
}

void ParticleSystem::Stop() {
    ForEachBelow(Object(), [](ParticleSystem& p) { p.StopSelf(false); });
}

void ParticleSystem::Clear() {
    ForEachBelow(Object(), [](ParticleSystem& p) { p.StopSelf(true); });
}

void ParticleSystem::PlaySelf() {
    emitting_ = true;
    // A restart begins a new cycle with its burst but keeps the live particles, which still count
    // towards `maxParticles`.
    cycleTime_ = 0.0f;
    emitDebt_ = 0.0f;
    Emit(burstCount);
}

void ParticleSystem::StopSelf(bool clear) {
    emitting_ = false;
    if (clear)
        particles_.clear();
}

void ParticleSystem::Simulate(float dt) {
    // Local particles turn with the object, so world gravity is rotated into its space to keep
    // pulling down the world's Y axis.
    const Vec3 gravity = gravityModifier * (simulationSpace == Space::Local
                                                ? glm::inverse(GetTransform().Rotation()) * kGravity
                                                : kGravity);
    for (size_t i = 0; i < particles_.size();) {
        Particle& p = particles_[i];
        p.age += dt;
        if (p.age >= p.lifetime) {
            // The last particle fills the gap and `i` stays put, so the moved one is still updated
            // this frame. Order in the list is therefore not kept.
            p = particles_.back();
            particles_.pop_back();
            continue;
        }
        p.velocity += gravity * dt;
        p.position += p.velocity * dt;
        ++i;
    }
    if (!emitting_)
        return;

    // Only the part of this frame that falls inside the cycle emits.
    const float emitTime = std::min(dt, std::max(duration - cycleTime_, 0.0f));
    // Fractions carry over between frames: at 10 a second and 0.05 s a frame the debt grows by
    // 0.5, giving one particle every second frame.
    emitDebt_ += emissionRate * emitTime;
    const int count = static_cast<int>(emitDebt_);
    emitDebt_ -= static_cast<float>(count);
    Emit(count);
    cycleTime_ += dt;
    if (cycleTime_ < duration)
        return;
    if (looping) {
        // Keeps the overshoot: a 5 s cycle reaching 5.02 restarts at 0.02. A frame spanning
        // several cycles still gives one burst, and the lower bound avoids `fmod` by zero.
        cycleTime_ = std::fmod(cycleTime_ - duration, std::max(duration, 1e-3f));
        Emit(burstCount);
    } else {
        emitting_ = false;
    }
}

void ParticleSystem::Emit(int count) {
    Random& random = GetWorld().CosmeticRandom();
    const Transform& t = GetTransform();
    const bool world = simulationSpace == Space::World;
    const Vec3 origin = world ? t.Position() : Vec3(0.0f);
    const Quat rotation = world ? t.Rotation() : Identity();
    // The cosine falls as the angle grows, so this is the lower end of the draw: about 0.906 for
    // 25 degrees, -1 for 180, which covers the whole sphere.
    const float cosMax = std::cos(std::clamp(coneAngle, 0.0f, 180.0f) * kDegToRad);
    for (int i = 0; i < count && static_cast<int>(particles_.size()) < maxParticles; ++i) {
        Vec3 dir;
        if (shape == Shape::Sphere) {
            dir = random.OnUnitSphere();
        } else {
            // Uniform over the spherical cap around +Z.
            const float cosT = random.Range(cosMax, 1.0f);
            const float phi = random.Range(0.0f, 2.0f * kPi);
            // Rounding could take the difference just below zero, and its root would be NaN.
            const float sinT = std::sqrt(std::max(0.0f, 1.0f - cosT * cosT));
            dir = Vec3(sinT * std::cos(phi), sinT * std::sin(phi), cosT);
        }
        particles_.push_back({origin, rotation * dir * startSpeed, 0.0f, startLifetime, startSize});
    }
}

Vec4 ParticleSystem::ColorOf(const Particle& p) const {
    const float t = p.lifetime > 0.0f ? Clamp01(p.age / p.lifetime) : 1.0f;
    return glm::mix(startColor, endColor, t);
}

float ParticleSystem::SizeOf(const Particle& p) const {
    const float t = p.lifetime > 0.0f ? Clamp01(p.age / p.lifetime) : 1.0f;
    // Goes linearly from 1 to `endSizeScale` times the size: with size 2 and scale 0.5, a particle
    // halfway through its life measures 1.5.
    return p.size * (1.0f + (endSizeScale - 1.0f) * t);
}

Vec3 ParticleSystem::WorldPosition(const Particle& p) const {
    return simulationSpace == Space::World ? p.position : GetTransform().TransformPoint(p.position);
}

}  // namespace orbit
