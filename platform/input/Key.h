#pragma once

#include <array>
#include <string_view>

namespace orbit {

/// The keys the game reads, by position on a US keyboard (a layout-independent key code). Recorded
/// runs keep keys by their place in this list: new keys go at the end, before `Count`.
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
    B,
    C,
    G,
    H,
    I,
    J,
    K,
    L,
    M,
    N,
    O,
    T,
    U,
    V,
    X,
    Y,
    Z,
    Control,
    Alt,
    Backspace,
    Comma,
    Period,
    Slash,
    Semicolon,
    Apostrophe,
    Minus,
    Equals,
    LeftBracket,
    RightBracket,
    Backslash,
    Count
};

/// The key as the player reads it on the keycap ("A", "Space", "Left").
std::string_view KeyName(Key key);

/// Game actions a player can put on keys of their choice.
enum class Action { SteerLeft, SteerRight, Fire, Pause, Count };

/// The keys that do an action: up to two, an unused slot holds `Key::Count`.
using KeyBinding = std::array<Key, 2>;

/// Gamepad buttons, by their position on a common controller layout.
enum class GamepadButton { A, B, X, Y, Start, DpadUp, DpadDown, DpadLeft, DpadRight, Count };

}  // namespace orbit
