/*
 * Finds one rumble device on first use and plays fixed-strength pulses on it. Pop, Peek and
 * Available all go through Initialise, so no caller has to start it first. The search happens
 * once: a device plugged in afterwards is not picked up.
 */
#include "platform/services/SdlHaptics.h"

#include <SDL.h>

#include <algorithm>

namespace orbit {

// At most one handle is set, as haptic devices are tried only when no controller was found. The
// handles are raw, so ~SdlHaptics must close them.
struct SdlHaptics::Device {
    SDL_GameController* controller = nullptr;
    SDL_Haptic* haptic = nullptr;
};

namespace {
constexpr Uint32 kSubsystems = SDL_INIT_GAMECONTROLLER | SDL_INIT_HAPTIC;
constexpr float kPopStrength = 0.35f;
constexpr float kPeekStrength = 0.7f;
}  // namespace

SdlHaptics::SdlHaptics(World& world) : world_(world) {}

SdlHaptics::~SdlHaptics() {
    if (device_ && device_->controller)
        SDL_GameControllerClose(device_->controller);
    if (device_ && device_->haptic)
        SDL_HapticClose(device_->haptic);
    // Comes after the handles are closed, since they belong to these subsystems, and only if our
    // start succeeded, because SDL counts starts and quits.
    if (subsystems_)
        SDL_QuitSubSystem(kSubsystems);
}

bool SdlHaptics::HasDevice() const {
    return device_ != nullptr;
}

bool SdlHaptics::Available() {
    Initialise();
    return HasDevice();
}

void SdlHaptics::Initialise() {
    if (initialised_)
        return;
    // Set before anything can fail, so a failed start is neither retried nor logged again on each
    // pulse.
    initialised_ = true;
    subsystems_ = SDL_InitSubSystem(kSubsystems) == 0;
    if (!subsystems_) {
        world_.GetLog().Info(std::string("haptics: no vibration device, vibration is off (") +
                             SDL_GetError() + ")");
        return;
    }
    Device found;
    for (int i = 0; i < SDL_NumJoysticks() && !found.controller; ++i) {
        if (!SDL_IsGameController(i))
            continue;
        SDL_GameController* c = SDL_GameControllerOpen(i);
        if (c && SDL_GameControllerHasRumble(c))
            found.controller = c;
        else if (c)
            SDL_GameControllerClose(c);
    }
    // Skipped entirely when a controller was found. A device must also pass the rumble
    // initialisation, which SDL needs before SDL_HapticRumblePlay.
    for (int i = 0; i < SDL_NumHaptics() && !found.controller && !found.haptic; ++i) {
        SDL_Haptic* h = SDL_HapticOpen(i);
        if (h && SDL_HapticRumbleSupported(h) == SDL_TRUE && SDL_HapticRumbleInit(h) == 0)
            found.haptic = h;
        else if (h)
            SDL_HapticClose(h);
    }
    if (!found.controller && !found.haptic) {
        world_.GetLog().Info("haptics: no vibration device, vibration is off");
        return;
    }
    device_ = std::make_unique<Device>(found);
}

void SdlHaptics::Pop() {
    Rumble(kPopStrength, kPopMilliseconds);
}

void SdlHaptics::Peek() {
    Rumble(kPeekStrength, kPeekMilliseconds);
}

void SdlHaptics::Rumble(float strength, unsigned milliseconds) {
    Initialise();
    if (!device_)
        return;
    if (device_->controller) {
        // Scales 0..1 to SDL's 16-bit range, dropping the fraction: 0.35 gives 22937. The clamp
        // keeps the cast from overflowing.
        const auto level = static_cast<Uint16>(std::clamp(strength, 0.0f, 1.0f) * 0xFFFF);
        SDL_GameControllerRumble(device_->controller, level, level, milliseconds);
    } else {
        SDL_HapticRumblePlay(device_->haptic, strength, milliseconds);
    }
}

}  // namespace orbit
