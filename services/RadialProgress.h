#pragma once

#include <vector>

#include "platform/loop/World.h"

namespace orbit {

class Image;

/// The gauge of the timed power-ups and their clock: each restart clears what the previous
/// power-up left, resets the player's timed effects, refills the gauge in the new colour, drains it
/// over `duration` seconds and then removes the effect objects tagged "PowerUp".
class RadialProgress : public Behaviour {
public:
    static inline Ref<RadialProgress> instance;

private:
    Image* LoadingBar = nullptr;

public:
    static constexpr float kDefaultDuration = 15.0f;
    /// Seconds every timed power-up lasts.
    float duration = kDefaultDuration;
    /// Tint of the gauge, written before each restart.
    Vec4 color{1.0f};

private:
    std::vector<Ref<SceneObject>> powerUps;

public:
    void OnFirstFrame() override;
    /// Restarts the power-up clock.
    void StartCounter();

private:
    void DestroyPowerUps();
    Routine StartLoading();
};

}  // namespace orbit
