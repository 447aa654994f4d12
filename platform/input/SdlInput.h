#pragma once

#include <memory>
#include <string>
#include <unordered_map>

#include "platform/scene/Math.h"

namespace orbit {

class Input;
class Log;
class World;

/// What the device layer saw besides input.
struct PollResult {
    bool quit = false;       ///< the window was closed or the system asked the app to quit
    bool resized = false;    ///< the window changed size; the world's screen size is updated
    Vec2 screenSize{0.0f};   ///< pixels, when `resized`
    bool focusLost = false;  ///< the window lost the focus, was minimised, or the app went to the
                             ///< background, this frame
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
    /// The device has an accelerometer (starts SDL's sensor part; callable before the window).
    static bool AccelerometerPresent();
    /// The device has a touch screen (a phone, a tablet, a touch laptop; the page asks the
    /// browser). Needs SDL's video started (a window open).
    static bool TouchScreenPresent();
    /// The device has a keyboard: not a phone or tablet, whose main pointer is a finger.
    static bool KeyboardPresent();
    SdlInput(const SdlInput&) = delete;
    SdlInput& operator=(const SdlInput&) = delete;

    /// Adds the gamepad layouts of a community mapping file ("gamecontrollerdb.txt", one SDL
    /// mapping a line) to those SDL knows; SDL itself reads the file named by the environment
    /// variable SDL_GAMECONTROLLERCONFIG_FILE. Returns the number added; a missing file adds none
    /// quietly, an unreadable one is logged.
    int LoadGamepadMappings(const std::string& path, Log& log);

    /// Drains the device's events into `world.System<Input>()` and begins its frame. Call once per
    /// frame, from the frame's input poll.
    PollResult Poll(World& world);
    /// As above, feeding `target` instead of the world's input (a replay viewer's own keys).
    PollResult Poll(World& world, Input& target);

    /// The player is elsewhere: the window is minimised or hidden, has no focus, or the app is in
    /// the background. Nothing needs simulating or drawing until that ends.
    bool Away() const { return minimised_ || unfocused_ || background_; }
    /// Sleeps until an event arrives or `timeoutMs` passes; the event stays for the next poll.
    void WaitForEvent(int timeoutMs);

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
    bool minimised_ = false;
    bool unfocused_ = false;
    bool background_ = false;
};

}  // namespace orbit
