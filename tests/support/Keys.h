#pragma once

#include <string>

#include "platform/input/Input.h"
#include "platform/ui/FocusScope.h"
#include "platform/ui/Selectable.h"

namespace orbit::test {

/// A key pressed for one frame and released the next, as a player taps it.
inline void Press(World& w, Key k, float dt = 1.0f / 60) {
    w.System<Input>().SetKey(k, true);
    w.Frame(dt);
    w.System<Input>().SetKey(k, false);
    w.Frame(dt);
}
inline void Press(World& w, GamepadButton b, float dt = 1.0f / 60) {
    w.System<Input>().SetButton(b, true);
    w.Frame(dt);
    w.System<Input>().SetButton(b, false);
    w.Frame(dt);
}

/// Name of the control the focus is on, or "none".
inline std::string Focused(World& w) {
    FocusScope* top = FocusScope::Top(w);
    Selectable* s = top ? top->Focused() : nullptr;
    return s ? s->Object().Name() : "none";
}

}  // namespace orbit::test
