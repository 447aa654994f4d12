#pragma once

#include <string>

#include "platform/loop/World.h"

namespace orbit {

class Language;
class Text;

/// The hint of a run's first seconds: how to steer with the chosen scheme and how to fire, worded
/// for the device in use (the keys, the touch areas, the gamepad stick), at first the one the
/// player last reached for, in the menu too (a finger that tapped Start). It fades once the player
/// has steered and fired; a run in which that happened counts, and after two such runs it shows
/// no more ("HintsFollowed"), until "Show hints" in the settings brings it back. A picture on its
/// own object (the box behind the text) fades with the text.
class ControlHint : public Behaviour {
public:
    static constexpr int kRunsToLearn = 2;
    static constexpr float kFadeSeconds = 0.6f;

    enum class Device { Keys, Touch, Gamepad };

    Ref<Text> text;

    /// The hint for steering scheme `scheme` (0 joystick, 1 arrows, 2 wheel, 3 tilt) on `device`;
    /// `steer` and `fire` name the keys bound to those actions; in the language `lang`.
    static std::string HintText(const Language& lang, int scheme, Device device,
                                const std::string& steer, const std::string& fire);
    /// The hint shows in the next run.
    static bool Wanted(const KeyValueStore& store);

    void OnFirstFrame() override;
    void OnFrame() override;

private:
    void Show();

    Device device_ = Device::Keys;
    int scheme_ = 0;
    int firedAtStart_ = 0;
    bool steered_ = false;
    bool fired_ = false;
    bool counted_ = false;  // this run has been counted as followed
    float fade_ = 0.0f;     // seconds of fading so far, once followed
    unsigned language_ = 0;
    float boxAlpha_ = 1.0f;
};

}  // namespace orbit
