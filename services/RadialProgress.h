#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/loop/World.h"

namespace orbit {

class Image;
class RawImage;
class Text;
class Texture;

/// The gauge of the timed power-ups and their clock: each restart clears what the previous
/// power-up left, resets the player's timed effects, refills the gauge in the new colour, drains it
/// over `duration` seconds and then removes the effect objects tagged "PowerUp".
class RadialProgress : public Behaviour {
public:
    static Ref<RadialProgress>& instance(World& world = World::Current());

private:
    Image* LoadingBar = nullptr;

public:
    static constexpr float kDefaultDuration = 15.0f;
    /// Seconds every timed power-up lasts.
    float duration = kDefaultDuration;
    /// Tint of the gauge, name and symbol of the power-up, written before each restart.
    Vec4 color{1.0f};
    std::string powerUpName;
    std::shared_ptr<Texture> symbol;
    /// Where the name and the symbol show while the power-up runs; hidden when it ends.
    Ref<Text> nameLabel;
    Ref<RawImage> symbolImage;
    /// The faint ring behind the gauge: drawn only while a power-up runs, so that an empty one
    /// does not look like a control.
    Ref<RawImage> track;

private:
    std::vector<Ref<SceneObject>> powerUps;
    float trackAlpha_ = 0.0f;

public:
    void OnFirstFrame() override;
    /// Restarts the power-up clock.
    void StartCounter();

private:
    void DestroyPowerUps();
    void ShowPowerUp(bool shown);
    /// The time is up: the effect objects go, and the name and symbol hide.
    void EndPowerUp();
    Routine StartLoading();
};

}  // namespace orbit
