/*
 * Turns SDL events and sensor readings into input for the game, one frame at a time. `Poll`
 * empties SDL's queue, converts positions to bottom-left pixels and hands touches, keys, buttons
 * and axes to an `Input`. It then passes on the accelerometer's gravity and begins the input's
 * frame; without a sensor it reads the keys and stick back to lean a simulated one. Window and app
 * events go into the returned `PollResult` and into flags that outlive the poll, which `Away`
 * reads. Finger ids and the stick and trigger values persist too, since an event tells of one
 * change at a time.
 */
#include "platform/input/SdlInput.h"

#include <SDL2/SDL.h>
#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <vector>

#include "platform/input/Input.h"
#include "platform/loop/Log.h"
#include "platform/loop/World.h"

namespace orbit {

namespace {

// Must not exceed 1: `Poll` takes the square root of 1 minus the tilt squared for the z part.
constexpr float kSimulatedMaxTilt = 0.5f;    // g; steers like a full joystick
// From level to the full 0.5 g takes a quarter of a second, from one side to the other half a
// second.
constexpr float kSimulatedTiltSpeed = 2.0f;  // g per second

// One row of the lookup table; several codes may share a key, so both Shift keys read as
// `Key::Shift`.
struct KeyCode {
    SDL_Scancode code;
    Key key;
};
// Holds what `MapKey` cannot work out by arithmetic. The digit 0 is here because SDL puts its code
// after 9, while `Key` has `Digit0` before `Digit1`.
constexpr KeyCode kKeyCodes[] = {
    {SDL_SCANCODE_LEFT, Key::Left},
    {SDL_SCANCODE_RIGHT, Key::Right},
    {SDL_SCANCODE_UP, Key::Up},
    {SDL_SCANCODE_DOWN, Key::Down},
    {SDL_SCANCODE_SPACE, Key::Space},
    {SDL_SCANCODE_RETURN, Key::Enter},
    {SDL_SCANCODE_KP_ENTER, Key::Enter},
    {SDL_SCANCODE_ESCAPE, Key::Escape},
    {SDL_SCANCODE_AC_BACK, Key::Escape},
    {SDL_SCANCODE_TAB, Key::Tab},
    {SDL_SCANCODE_LSHIFT, Key::Shift},
    {SDL_SCANCODE_RSHIFT, Key::Shift},
    {SDL_SCANCODE_LCTRL, Key::Control},
    {SDL_SCANCODE_RCTRL, Key::Control},
    {SDL_SCANCODE_LALT, Key::Alt},
    {SDL_SCANCODE_RALT, Key::Alt},
    {SDL_SCANCODE_BACKSPACE, Key::Backspace},
    {SDL_SCANCODE_F3, Key::F3},
    {SDL_SCANCODE_0, Key::Digit0},
    {SDL_SCANCODE_COMMA, Key::Comma},
    {SDL_SCANCODE_PERIOD, Key::Period},
    {SDL_SCANCODE_SLASH, Key::Slash},
    {SDL_SCANCODE_SEMICOLON, Key::Semicolon},
    {SDL_SCANCODE_APOSTROPHE, Key::Apostrophe},
    {SDL_SCANCODE_MINUS, Key::Minus},
    {SDL_SCANCODE_EQUALS, Key::Equals},
    {SDL_SCANCODE_LEFTBRACKET, Key::LeftBracket},
    {SDL_SCANCODE_RIGHTBRACKET, Key::RightBracket},
    {SDL_SCANCODE_BACKSLASH, Key::Backslash},
};
// The letters in alphabetical order.
constexpr Key kLetters[] = {Key::A, Key::B, Key::C, Key::D, Key::E, Key::F, Key::G, Key::H, Key::I,
                            Key::J, Key::K, Key::L, Key::M, Key::N, Key::O, Key::P, Key::Q, Key::R,
                            Key::S, Key::T, Key::U, Key::V, Key::W, Key::X, Key::Y, Key::Z};

// Returns false for a key the game does not read and then leaves `key` unset, so callers must test
// the result first.
bool MapKey(SDL_Scancode code, Key& key) {
    if (code >= SDL_SCANCODE_A && code <= SDL_SCANCODE_Z) {
        // SDL numbers the letters in a row from A to Z but `Key` does not, so the offset picks
        // from `kLetters`: for C it is 2, which gives `Key::C`.
        key = kLetters[code - SDL_SCANCODE_A];
        return true;
    }
    if (code >= SDL_SCANCODE_1 && code <= SDL_SCANCODE_9) {
        // Relies on `Digit1` to `Digit9` staying consecutive in `Key`: the code for 3 is 2 past
        // the code for 1, and `Digit1` plus 2 is `Digit3`.
        key = static_cast<Key>(static_cast<int>(Key::Digit1) + (code - SDL_SCANCODE_1));
        return true;
    }
    for (const KeyCode& k : kKeyCodes)
        if (k.code == code) {
            key = k.key;
            return true;
        }
    return false;
}

// Follows the same contract as `MapKey`: `out` is written only when the result is true, and
// buttons without a case, such as the shoulders, are dropped.
bool MapButton(Uint8 button, GamepadButton& out) {
    switch (button) {
        case SDL_CONTROLLER_BUTTON_A:
            out = GamepadButton::A;
            return true;
        case SDL_CONTROLLER_BUTTON_B:
            out = GamepadButton::B;
            return true;
        case SDL_CONTROLLER_BUTTON_X:
            out = GamepadButton::X;
            return true;
        case SDL_CONTROLLER_BUTTON_Y:
            out = GamepadButton::Y;
            return true;
        case SDL_CONTROLLER_BUTTON_START:
            out = GamepadButton::Start;
            return true;
        case SDL_CONTROLLER_BUTTON_DPAD_UP:
            out = GamepadButton::DpadUp;
            return true;
        case SDL_CONTROLLER_BUTTON_DPAD_DOWN:
            out = GamepadButton::DpadDown;
            return true;
        case SDL_CONTROLLER_BUTTON_DPAD_LEFT:
            out = GamepadButton::DpadLeft;
            return true;
        case SDL_CONTROLLER_BUTTON_DPAD_RIGHT:
            out = GamepadButton::DpadRight;
            return true;
        default:
            return false;
    }
}

float AxisValue(Sint16 v) {
    // A signed 16-bit axis reaches one step further down than up: -32768 / 32767 is just below -1,
    // so the low end is clamped. The high end gives exactly 1.
    return std::max(-1.0f, static_cast<float>(v) / 32767.0f);
}

// The accelerometer reports the push that holds the device up, in m/s^2, along the device's
// portrait axes; the game wants gravity, in g, along the screen's axes.
Vec3 ScreenGravity(const float data[3]) {
    // The minus turns the upward push into gravity. A device lying on its back reads about +9.8 on
    // z, which becomes (0, 0, -1).
    const Vec3 d = -Vec3(data[0], data[1], data[2]) / static_cast<float>(SDL_STANDARD_GRAVITY);
    switch (SDL_GetDisplayOrientation(0)) {
        // Each case turns x and y so that down on the screen is -y. In this one gravity runs along
        // the device's -x: d = (-1, 0, 0) becomes (0, -1, 0).
        case SDL_ORIENTATION_LANDSCAPE:
            return {-d.y, d.x, d.z};
        case SDL_ORIENTATION_LANDSCAPE_FLIPPED:
            return {d.y, -d.x, d.z};
        case SDL_ORIENTATION_PORTRAIT_FLIPPED:
            return {-d.x, -d.y, d.z};
        default:
            return d;
    }
}

}  // namespace

// Defined here so that the header needs no SDL types. It owns the open handles, which the
// destructor of `SdlInput` closes.
struct SdlInput::Devices {
    std::vector<SDL_GameController*> controllers;
    SDL_Sensor* accelerometer = nullptr;
};

// Asks for the type of each sensor by index without opening it. SDL counts subsystem starts, so
// this one does not disturb the constructor's own.
bool SdlInput::AccelerometerPresent() {
    SDL_InitSubSystem(SDL_INIT_SENSOR);
    for (int i = 0; i < SDL_NumSensors(); ++i)
        if (SDL_SensorGetDeviceType(i) == SDL_SENSOR_ACCEL)
            return true;
    return false;
}

bool SdlInput::TouchScreenPresent() {
#ifdef __EMSCRIPTEN__
    // Browsers report a touch device only once it has been touched.
    return EM_ASM_INT({
               return matchMedia('(pointer: coarse)').matches || navigator.maxTouchPoints > 0 ? 1
                                                                                              : 0;
           }) != 0;
#else
    return SDL_GetNumTouchDevices() > 0;
#endif
}

bool SdlInput::KeyboardPresent() {
#ifdef __EMSCRIPTEN__
    // Tests the main pointer only, unlike `TouchScreenPresent`: a touch laptop with a trackpad has
    // both a touch screen and a keyboard.
    return EM_ASM_INT({ return matchMedia('(pointer: coarse)').matches ? 0 : 1; }) != 0;
#else
    return true;
#endif
}

SdlInput::SdlInput() : devices_(std::make_unique<Devices>()) {
    SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER | SDL_INIT_SENSOR);
    for (int i = 0; i < SDL_NumSensors(); ++i) {
        if (SDL_SensorGetDeviceType(i) != SDL_SENSOR_ACCEL)
            continue;
        // An accelerometer that fails to open is passed over and the next one is tried; the first
        // that opens is kept.
        devices_->accelerometer = SDL_SensorOpen(i);
        if (devices_->accelerometer)
            break;
    }
    // Settled once for the object's life: `Poll` uses either the real sensor or the simulated
    // tilt, never a mix.
    haveSensor_ = devices_->accelerometer != nullptr;
}

// The handles are closed before their subsystems stop, and the flags match those the constructor
// started, because SDL counts starts against stops.
SdlInput::~SdlInput() {
    for (SDL_GameController* c : devices_->controllers)
        SDL_GameControllerClose(c);
    if (devices_->accelerometer)
        SDL_SensorClose(devices_->accelerometer);
    SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER | SDL_INIT_SENSOR);
}

int SdlInput::LoadGamepadMappings(const std::string& path, Log& log) {
    std::error_code ec;
    // With `ec` passed, a failed lookup does not throw; it counts as a missing file and adds
    // nothing.
    if (!std::filesystem::exists(path, ec))
        return 0;
    const int added = SDL_GameControllerAddMappingsFromFile(path.c_str());
    // SDL signals failure with a negative number; the caller gets 0 instead, so the result can be
    // used as a count.
    if (added < 0) {
        log.Warning("input: cannot read the gamepad mappings \"" + path + "\": " + SDL_GetError());
        return 0;
    }
    log.Info("input: " + std::to_string(added) + " gamepad mappings from \"" + path + "\"",
             LogEcho::FileOnly);
    return added;
}

void SdlInput::WaitForEvent(int timeoutMs) {
    // The null event pointer is what makes SDL leave the event in the queue for `Poll`.
    SDL_WaitEventTimeout(nullptr, timeoutMs);
}

// Gives SDL's finger the smallest free id from 1 up, as 0 is the mouse. If fingers 1 and 2 are
// down and 1 lifts, the next new finger gets 1. An unknown finger is registered by the call, so
// motion and lift events check `fingers_` first.
int SdlInput::FingerId(long long sdlFinger) {
    if (auto it = fingers_.find(sdlFinger); it != fingers_.end())
        return it->second;
    int id = 1;
    while (std::any_of(fingers_.begin(), fingers_.end(),
                       [id](const auto& f) { return f.second == id; }))
        ++id;
    fingers_[sdlFinger] = id;
    return id;
}

// Frees the id for the next finger; call it only after the touch's end has been injected.
void SdlInput::ReleaseFinger(long long sdlFinger) {
    fingers_.erase(sdlFinger);
}

PollResult SdlInput::Poll(World& world) {
    return Poll(world, world.System<Input>());
}

PollResult SdlInput::Poll(World& world, Input& input) {
    // Only feeding until BeginFrame: a read here would begin the frame early.
    PollResult result;

    // Mouse coordinates are in window units, top-left origin; the game wants pixels, bottom-left.
    auto mousePixels = [&world](Uint32 windowId, int x, int y) {
        // Read anew for each event, since a resize earlier in the same queue may have changed it.
        const Vec2 screen = world.ScreenSize();
        // Starting from the screen size makes the scale 1 when the window is gone or reports no
        // size.
        Vec2 window = screen;
        if (SDL_Window* w = SDL_GetWindowFromID(windowId)) {
            int ww = 0, wh = 0;
            SDL_GetWindowSize(w, &ww, &wh);
            if (ww > 0 && wh > 0)
                window = Vec2(static_cast<float>(ww), static_cast<float>(wh));
        }
        const Vec2 scale = screen / window;
        // On a high-density display a window of 800 x 600 units may have 1600 x 1200 pixels: the
        // scale is 2, and (100, 50) becomes (200, 1100).
        return Vec2(static_cast<float>(x) * scale.x, screen.y - static_cast<float>(y) * scale.y);
    };
    auto fingerPixels = [&world](float x, float y) {
        const Vec2 screen = world.ScreenSize();
        // SDL gives finger positions as fractions of the window: (0.25, 0.25) on 1600 x 1200
        // pixels becomes (400, 900).
        return Vec2(x * screen.x, (1.0f - y) * screen.y);
    };

    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        switch (e.type) {
            case SDL_QUIT:
            case SDL_APP_TERMINATING:
                result.quit = true;
                break;
            case SDL_APP_WILLENTERBACKGROUND:
            case SDL_APP_DIDENTERBACKGROUND:
                result.focusLost = true;
                // Kept apart from `unfocused_` and `minimised_` because each state ends with its
                // own event: a window restored without focus still counts as away.
                background_ = true;
                break;
            case SDL_APP_DIDENTERFOREGROUND:
                background_ = false;
                break;
            case SDL_WINDOWEVENT:
                switch (e.window.event) {
                    case SDL_WINDOWEVENT_FOCUS_LOST:
                        result.focusLost = !unfocused_;
                        unfocused_ = true;
                        break;
                    case SDL_WINDOWEVENT_FOCUS_GAINED:
                        unfocused_ = false;
                        break;
                    case SDL_WINDOWEVENT_LEAVE:
                        // No value means that the pointer is over nothing, so the last position
                        // does not linger as a hover.
                        input.SetMouseOver(std::nullopt);
                        break;
                    case SDL_WINDOWEVENT_MINIMIZED:
                    case SDL_WINDOWEVENT_HIDDEN:
                        result.focusLost = true;
                        minimised_ = true;
                        break;
                    case SDL_WINDOWEVENT_RESTORED:
                    case SDL_WINDOWEVENT_SHOWN:
                    case SDL_WINDOWEVENT_MAXIMIZED:
                        minimised_ = false;
                        break;
                    default:
                        break;
                }
                if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
                    // The event's size is in window units; the drawable size replaces it with
                    // pixels while the window can still be found.
                    int w = e.window.data1, h = e.window.data2;
                    if (SDL_Window* win = SDL_GetWindowFromID(e.window.windowID))
                        SDL_GL_GetDrawableSize(win, &w, &h);
                    result.resized = true;
                    result.screenSize = Vec2(static_cast<float>(w), static_cast<float>(h));
                    // Set at once, so that pointer events later in this queue are scaled to the
                    // new size.
                    world.SetScreenSize(result.screenSize);
                }
                break;
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP:
                // SDL also makes mouse events out of touches; without this test one tap would
                // arrive twice, as touch 0 and as a finger.
                if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT)
                    break;
                input.InjectTouch(
                    0, mousePixels(e.button.windowID, e.button.x, e.button.y),
                    e.type == SDL_MOUSEBUTTONDOWN ? TouchPhase::Began : TouchPhase::Ended);
                break;
            case SDL_MOUSEMOTION:
                if (e.motion.which == SDL_TOUCH_MOUSEID)
                    break;
                input.SetMouseOver(mousePixels(e.motion.windowID, e.motion.x, e.motion.y));
                // Motion without the left button moves the hover position only; a touch 0 exists
                // just while the button is down.
                if (!(e.motion.state & SDL_BUTTON_LMASK))
                    break;
                input.InjectTouch(0, mousePixels(e.motion.windowID, e.motion.x, e.motion.y),
                                  TouchPhase::Moved);
                break;
            case SDL_FINGERDOWN:
                // The reverse of the mouse test: touches that SDL makes out of the mouse are
                // dropped, as the mouse events already cover them.
                if (e.tfinger.touchId == SDL_MOUSE_TOUCHID)
                    break;
                // A finger has no hover, so the mouse's last position is withdrawn.
                input.SetMouseOver(std::nullopt);
                input.InjectTouch(FingerId(e.tfinger.fingerId),
                                  fingerPixels(e.tfinger.x, e.tfinger.y), TouchPhase::Began);
                break;
            case SDL_FINGERMOTION:
                if (e.tfinger.touchId == SDL_MOUSE_TOUCHID ||
                    !fingers_.contains(e.tfinger.fingerId))
                    break;
                input.InjectTouch(FingerId(e.tfinger.fingerId),
                                  fingerPixels(e.tfinger.x, e.tfinger.y), TouchPhase::Moved);
                break;
            case SDL_FINGERUP:
                if (e.tfinger.touchId == SDL_MOUSE_TOUCHID ||
                    !fingers_.contains(e.tfinger.fingerId))
                    break;
                input.InjectTouch(FingerId(e.tfinger.fingerId),
                                  fingerPixels(e.tfinger.x, e.tfinger.y), TouchPhase::Ended);
                // Comes after the injection, which still needs the finger's id.
                ReleaseFinger(e.tfinger.fingerId);
                break;
            case SDL_KEYDOWN:
            case SDL_KEYUP: {
                Key key;
                // Repeats from a held key are skipped, so `SetKey` hears of real presses and
                // releases only.
                if (e.key.repeat == 0 && MapKey(e.key.keysym.scancode, key))
                    input.SetKey(key, e.type == SDL_KEYDOWN);
                break;
            }
            case SDL_CONTROLLERDEVICEADDED:
                // For this event `which` is a device index, while the removal event carries an
                // instance id; hence the search through the open controllers below.
                if (SDL_GameController* c = SDL_GameControllerOpen(e.cdevice.which))
                    devices_->controllers.push_back(c);
                break;
            case SDL_CONTROLLERDEVICEREMOVED: {
                auto& list = devices_->controllers;
                auto it = std::find_if(list.begin(), list.end(), [&](SDL_GameController* c) {
                    return SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(c)) ==
                           e.cdevice.which;
                });
                if (it != list.end()) {
                    SDL_GameControllerClose(*it);
                    list.erase(it);
                    // Every controller writes to the same stored values, so they are zeroed to
                    // keep a pad unplugged in mid-push from steering on.
                    stick_ = Vec2(0.0f);
                    triggers_ = Vec2(0.0f);
                    input.SetLeftStick(stick_);
                    input.SetTriggers(triggers_);
                }
                break;
            }
            case SDL_CONTROLLERAXISMOTION: {
                // One event carries one axis; the stored pairs supply the other axes when both are
                // passed on below.
                if (e.caxis.axis == SDL_CONTROLLER_AXIS_LEFTX)
                    stick_.x = AxisValue(e.caxis.value);
                // SDL counts down as positive on the stick; the sign is turned so that up is
                // positive.
                if (e.caxis.axis == SDL_CONTROLLER_AXIS_LEFTY)
                    stick_.y = -AxisValue(e.caxis.value);
                if (e.caxis.axis == SDL_CONTROLLER_AXIS_TRIGGERLEFT)
                    triggers_.x = AxisValue(e.caxis.value);
                if (e.caxis.axis == SDL_CONTROLLER_AXIS_TRIGGERRIGHT)
                    triggers_.y = AxisValue(e.caxis.value);
                input.SetLeftStick(stick_);
                input.SetTriggers(triggers_);
                break;
            }
            case SDL_CONTROLLERBUTTONDOWN:
            case SDL_CONTROLLERBUTTONUP: {
                GamepadButton b;
                if (MapButton(e.cbutton.button, b))
                    input.SetButton(b, e.type == SDL_CONTROLLERBUTTONDOWN);
                break;
            }
            default:
                break;
        }
    }

    if (haveSensor_) {
        float data[3] = {0.0f, 0.0f, 0.0f};
        // When the read fails nothing is set, rather than passing on the zeros as gravity.
        if (SDL_SensorGetData(devices_->accelerometer, data, 3) == 0)
            input.SetAcceleration(ScreenGravity(data));
    }
    // Everything from the device must be fed in before this; only from here on may the input be
    // read.
    input.BeginFrame();

    if (!haveSensor_) {
        // Desktop tilt: Q/E (or the left stick) lean the simulated device; it applies next frame.
        float target =
            static_cast<float>(input.KeyHeld(Key::E) - input.KeyHeld(Key::Q)) * kSimulatedMaxTilt;
        // The stick counts when the keys ask for nothing, which includes Q and E held together, as
        // they cancel out.
        if (target == 0.0f && std::fabs(input.LeftStick().x) > Input::kStickDeadZone)
            target = input.LeftStick().x * kSimulatedMaxTilt;
        const float step = kSimulatedTiltSpeed * world.GetTime().frameDeltaTime;
        // Moves towards the target by at most one step and never past it: at 60 frames per second
        // a step is about 0.033 g.
        simulatedTilt_ += std::clamp(target - simulatedTilt_, -step, step);
        // The z part keeps the simulated gravity at length 1: a tilt of 0.5 gives z = -0.866, and
        // level gives (0, 0, -1), a device on its back.
        input.SetAcceleration(
            Vec3(simulatedTilt_, 0.0f, -std::sqrt(1.0f - simulatedTilt_ * simulatedTilt_)));
    }
    return result;
}

}  // namespace orbit
