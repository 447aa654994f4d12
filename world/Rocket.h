#pragma once

#include "core/FauxGravityBody.h"

namespace orbit {

class ParticleSystem;
class RawImage;
class SphereCollider;

/// A rocket: pulled by the planet, homing on an obstacle or tree ahead when its template says so,
/// stopped by its first contact and removed a tenth of a second later with its on-screen notifier.
class Rocket : public FauxGravityBody {
public:
    Ref<SphereCollider> sphereCol;
    Ref<ParticleSystem> trail;
    Ref<RawImage> rocketNotifier;
    const Template* rocketNotifierPrefab = nullptr;
    bool isTrageted = false;
    /// Who launched it: only the player's own rockets give or take points.
    Ref<SceneObject> shooter;

private:
    Ref<SceneObject> target;
    Ref<SceneObject> Player;

public:
    void OnCreate() override;
    void OnFrame() override;
    void OnContact(const Contact& contact) override;
    void OnDestroyed() override;

    SceneObject* Target() const { return target.Get(); }

    /// The launch's timers, held by the rocket itself so that they outlive a launcher destroyed
    /// meanwhile (an enemy blown up just after firing): the sphere collider is enabled
    /// `solidAfter` seconds from now and the rocket removed `lifetime` seconds from now.
    void StartTimers(float solidAfter, float lifetime);

private:
    void ChooseTarget();
};

}  // namespace orbit
