#pragma once

namespace orbit {

/// The keys the game reads, by position on a US keyboard (a layout-independent key code).
enum class Key {
    Left,
    Right,
    Up,
    Down,
    A,
    D,
    W,
    S,
    Q,
    E,
    F,
    R,
    P,
    Space,
    Enter,
    Escape,
    Tab,
    Shift,
    F3,
    Digit0,
    Digit1,
    Digit2,
    Digit3,
    Digit4,
    Digit5,
    Digit6,
    Digit7,
    Digit8,
    Digit9,
    Count
};

/// Gamepad buttons, by their position on a common controller layout.
enum class GamepadButton { A, B, X, Y, Start, DpadUp, DpadDown, DpadLeft, DpadRight, Count };

}  // namespace orbit
