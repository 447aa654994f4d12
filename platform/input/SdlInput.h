#pragma once

#include <memory>
#include <unordered_map>

#include "platform/scene/Math.h"

namespace orbit {

class World;

/// What the device layer saw besides input.
struct PollResult {
    bool quit = false;      ///< the window was closed or the system asked the app to quit
    bool resized = false;   ///< the window changed size; the world's screen size is updated
    Vec2 screenSize{0.0f};  ///< pixels, when `resized`
};

/// Feeds the world's `Input` from the device: the mouse (as pointer and touch 0), fingers (y
/// flipped to the bottom-left origin, scaled to pixels), the keyboard, game controllers (opened
/// when they connect) and the accelerometer. Without an accelerometer, Q/E and the gamepad's left
/// stick tilt a simulated one so that the tilt scheme can be played on a desktop.
///
/// Needs SDL's video (for the window) initialised by the app; opens the game-controller and sensor
/// parts of SDL itself.
class SdlInput {
public:
    SdlInput();
    ~SdlInput();
    SdlInput(const SdlInput&) = delete;
    SdlInput& operator=(const SdlInput&) = delete;

    /// Drains the device's events into `world.System<Input>()` and begins its frame. Call once per
    /// frame, from the frame's input poll.
    PollResult Poll(World& world);

private:
    struct Devices;
    int FingerId(long long sdlFinger);
    void ReleaseFinger(long long sdlFinger);

    std::unique_ptr<Devices> devices_;
    std::unordered_map<long long, int> fingers_;
    Vec2 stick_{0.0f};
    Vec2 triggers_{0.0f};
    float simulatedTilt_ = 0.0f;
    bool haveSensor_ = false;
};

}  // namespace orbit
