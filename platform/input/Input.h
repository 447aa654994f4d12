#pragma once

#include <array>
#include <optional>
#include <vector>

#include "platform/input/InputEvent.h"
#include "platform/input/Key.h"
#include "platform/input/Touch.h"
#include "platform/loop/World.h"
#include "platform/scene/Math.h"

namespace orbit {

/// What the player does this frame: touches, the primary pointer, keys, a gamepad and the
/// accelerometer. Game code reads only this; the device layer (`SdlInput`), bots and tests feed it
/// through the setters below, so every source looks the same.
///
/// Timing: whatever is fed in takes effect at the start of a frame: `BeginFrame()` (called by the
/// device layer while the frame polls input) or, when nobody called it, the first read in a new
/// frame. Edges (a key or button going down or up, a touch beginning or ending, the pointer going
/// down or up) then last exactly that one frame.
///
/// Pixels have the origin at the bottom-left corner. The mouse's left button is touch id 0; fingers
/// get ids from 1 up. The primary pointer is the touch that began while no other touch was down; it
/// stays primary until it ends.
class Input : public WorldSystem {
public:
    /// Gamepad stick values below this (in either direction) count as rest in the combined axes.
    static constexpr float kStickDeadZone = 0.2f;

    explicit Input(World& world);

    /// Ages last frame's edges and applies what was fed in since. Called once per frame by the
    /// device layer; reads call it themselves when a new frame began without it.
    void BeginFrame();

    // Touches.
    int TouchCount() const;
    /// Touch `i` of this frame, 0 <= i < TouchCount(), in the order they began.
    const Touch& GetTouch(int i) const;
    /// The touch with this id this frame, or null.
    const Touch* FindTouch(int id) const;

    // The primary pointer.
    /// The pointer went down this frame.
    bool PointerDown() const;
    /// The pointer is down (including the frame it went down, excluding the frame it went up).
    bool PointerHeld() const;
    /// The pointer went up this frame.
    bool PointerUp() const;
    /// Pixels; the last known position when the pointer is up.
    Vec2 PointerPosition() const;

    // Keyboard.
    bool KeyHeld(Key key) const;
    bool KeyDown(Key key) const;
    bool KeyUp(Key key) const;

    // Gamepad.
    /// Left stick, each axis in -1..+1, +y up; (0, 0) with no gamepad.
    Vec2 LeftStick() const;
    bool ButtonHeld(GamepadButton b) const;
    bool ButtonDown(GamepadButton b) const;
    /// Left (x) and right (y) trigger, each 0 (released) .. 1 (pulled fully); 0 with no gamepad.
    Vec2 Triggers() const;

    /// Where the mouse rests over the window (pixels), or nothing: no mouse, a finger last, or the
    /// mouse outside. Only the look of the controls reads it (their hover state); replays leave it
    /// out.
    std::optional<Vec2> MouseOver() const { return mouseOver_; }
    void SetMouseOver(std::optional<Vec2> at) { mouseOver_ = at; }
    /// An accelerometer is present (the device layer says so before the first scene; tests set it):
    /// the tilt scheme is offered only then.
    bool HasAccelerometer() const { return hasAccelerometer_; }
    void SetAccelerometerPresent(bool present) { hasAccelerometer_ = present; }
    /// A touch screen is present (the device layer says so; tests set it): the first hint speaks
    /// of touches until a key or a stick is used.
    bool HasTouchScreen() const { return hasTouchScreen_; }
    void SetTouchScreenPresent(bool present) { hasTouchScreen_ = present; }
    /// A keyboard is present (not on a phone or tablet): the settings offer the keys' tab.
    bool HasKeyboard() const { return hasKeyboard_; }
    void SetKeyboardPresent(bool present) { hasKeyboard_ = present; }
    /// Accelerometer in units of g in the screen's frame (+x right, +y up, +z out of the screen
    /// towards the player); lying flat reads (0, 0, -1).
    Vec3 Acceleration() const;

    /// Desktop steering: right minus left from the keys bound to steer right and left (at first
    /// the arrow keys and A/D), or the gamepad's left stick when it is pushed past the dead zone;
    /// -1..+1.
    float HorizontalAxis() const;
    /// As `HorizontalAxis`, from up/down arrows, W/S and the stick's y.
    float VerticalAxis() const;

    // Key bindings. The game's settings choose and store them; here they are only used.
    /// Steer left: Left or A; steer right: Right or D; fire: Space; pause: P.
    static KeyBinding DefaultBinding(Action action);
    /// The keys bound to `action`; the defaults until `SetBinding`.
    const KeyBinding& Binding(Action action) const { return bindings_[Slot(action)]; }
    void SetBinding(Action action, KeyBinding keys) { bindings_[Slot(action)] = keys; }
    /// One of the action's keys is held, or went down this frame.
    bool ActionHeld(Action action) const;
    bool ActionDown(Action action) const;
    /// Some action is bound to `key`.
    bool IsBound(Key key) const;

    // Feeding (device layer, bots, tests); each takes effect at the start of the next frame.
    /// A touch event: Began adds the touch, Moved moves it, Ended or Canceled lifts it.
    void InjectTouch(int id, Vec2 position, TouchPhase phase);
    void SetKey(Key key, bool held);
    void SetButton(GamepadButton b, bool held);
    void SetLeftStick(Vec2 value);
    void SetTriggers(Vec2 value);
    void SetAcceleration(Vec3 g);
    /// Repeats one recorded event through the calls above.
    void Apply(const InputEvent& event);

    /// Every event from now on is also shown to `observer` (null: none); not owned.
    void SetObserver(InputObserver* observer) { observer_ = observer; }

private:
    struct KeyEvent {
        int index;
        bool held;
    };
    struct Edges {
        bool held = false;
        bool down = false;
        bool up = false;
    };

    static size_t Slot(Action a) { return static_cast<size_t>(a); }
    static std::array<KeyBinding, static_cast<size_t>(Action::Count)> DefaultBindings();
    void Sync() const;
    void Advance() const;
    void ApplyTouch(const Touch& event) const;
    static void ApplyKey(Edges& e, bool held);

    World& world_;
    bool hasAccelerometer_ = false;
    bool hasTouchScreen_ = false;
    bool hasKeyboard_ = true;
    std::optional<Vec2> mouseOver_;
    // Frame state is advanced lazily from const reads, hence mutable.
    mutable long long frame_ = 0;
    mutable std::vector<Touch> touches_;
    mutable std::vector<Touch> pendingTouches_;
    mutable std::array<Edges, static_cast<size_t>(Key::Count)> keys_{};
    mutable std::array<Edges, static_cast<size_t>(GamepadButton::Count)> buttons_{};
    mutable std::vector<KeyEvent> pendingKeys_;
    mutable std::vector<KeyEvent> pendingButtons_;
    mutable Vec2 stick_{0.0f};
    mutable Vec2 triggers_{0.0f};
    mutable Vec3 acceleration_{0.0f, 0.0f, -1.0f};
    Vec2 nextStick_{0.0f};
    Vec2 nextTriggers_{0.0f};
    Vec3 nextAcceleration_{0.0f, 0.0f, -1.0f};
    std::array<KeyBinding, static_cast<size_t>(Action::Count)> bindings_ = DefaultBindings();
    InputObserver* observer_ = nullptr;
    mutable int primaryId_ = -1;
    mutable Edges pointer_{};
    mutable Vec2 pointerPosition_{0.0f};
};

}  // namespace orbit
