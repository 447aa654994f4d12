#pragma once

#include <vector>

#include "platform/scene/Behaviour.h"
#include "platform/scene/Math.h"

namespace orbit {

/// Emits camera-facing coloured particles from its object. Simulated in the frame step (so runs
/// without a renderer behave the same), drawn by the renderer with every other system in one call.
/// Random draws come from the world's cosmetic generator: no effect changes a run.
class ParticleSystem : public Behaviour {
public:
    enum class Shape { Sphere, Cone };
    enum class Space { Local, World };
    struct Particle {
        Vec3 position;  ///< in the simulation space
        Vec3 velocity;
        float age;
        float lifetime;
        float size;
    };

    float duration = 5.0f;  ///< seconds of emission per cycle
    bool looping = true;
    bool playOnAwake = true;
    float startLifetime = 1.0f;  ///< seconds
    float startSize = 1.0f;   ///< world units; read at each emission, so it may change at run time
    float startSpeed = 5.0f;  ///< world units per second
    Vec4 startColor{1.0f};
    Vec4 endColor{1.0f, 1.0f, 1.0f, 0.0f};  ///< colour at the end of a particle's life
    float endSizeScale = 1.0f;   ///< size at the end of life as a multiple of the start size
    float emissionRate = 10.0f;  ///< particles per second while playing
    int burstCount = 0;          ///< particles emitted at once when a cycle starts
    Shape shape = Shape::Cone;
    float coneAngle = 25.0f;       ///< degrees from the object's +Z
    float gravityModifier = 0.0f;  ///< multiple of the world's downward gravity (9.81 along -Y)
    Space simulationSpace = Space::Local;
    int maxParticles = 1000;

    /// Starts (or restarts) emitting; this system and the ones below it.
    void Play();
    /// Stops emitting, here and in the particle systems below it; live particles live out their
    /// lifetime.
    void Stop();
    /// Stops emitting and removes every live particle, here and below.
    void Clear();
    bool IsEmitting() const { return emitting_; }
    /// Emitting or holding live particles.
    bool IsAlive() const { return emitting_ || !particles_.empty(); }
    int ParticleCount() const { return static_cast<int>(particles_.size()); }
    const std::vector<Particle>& Particles() const { return particles_; }
    /// A particle's colour and size now.
    Vec4 ColorOf(const Particle& p) const;
    float SizeOf(const Particle& p) const;
    /// Position of a particle in the world.
    Vec3 WorldPosition(const Particle& p) const;

    void OnCreate() override;
    void OnFrame() override;
    void OnEnterWorld() override;
    void OnLeaveWorld() override;

    /// Advances the simulation by `dt` seconds (the frame step calls this).
    void Simulate(float dt);

private:
    void Emit(int count);
    void PlaySelf();
    void StopSelf(bool clear);
    template <typename F>
    static void ForEachBelow(const SceneObject& o, F f);

    std::vector<Particle> particles_;
    bool emitting_ = false;
    int slot_ = -1;  // index in the world's render set while in a scene
    friend class RenderSet;
    float cycleTime_ = 0.0f;
    float emitDebt_ = 0.0f;
};

}  // namespace orbit
