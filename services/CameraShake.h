#pragma once

#include "platform/loop/World.h"
#include "platform/scene/Behaviour.h"
#include "platform/scene/Math.h"
#include "platform/scene/Ref.h"

namespace orbit {

/// Shakes the drawn view of the camera on its object for a moment after a crash or an explosion
/// near the player. Only the view moves (`Camera::viewOffset`), never the camera's placement, and
/// its wobble is a noise of time, not the game's random generator: a run goes the same with or
/// without it. Nothing shakes while the stored "Reduce motion" is 1.
class CameraShake : public Behaviour {
public:
    static Ref<CameraShake>& instance(World& world = World::Current());

    float maxOffset = 0.4f;   ///< world units at full strength
    float decay = 1.8f;       ///< strength lost per second
    float frequency = 18.0f;  ///< wobbles per second

    /// Adds `amount` (0..1) of strength, up to 1; nothing with "Reduce motion" on.
    void Shake(float amount);
    /// A shake of `amount` for something at `at`: full within 3 units of the player, none beyond
    /// 12. Nothing without a shaking camera or a player.
    static void ShakeNear(World& world, Vec3 at, float amount);

    float Strength() const { return strength_; }

    void OnCreate() override;
    void OnFrame() override;

private:
    float strength_ = 0.0f;
    float time_ = 0.0f;
};

/// Shakes the camera when its object is made: on the explosion templates.
class ShakeOnCreate : public Behaviour {
public:
    float amount = 0.5f;  ///< 0..1

    void OnCreate() override;
};

}  // namespace orbit
