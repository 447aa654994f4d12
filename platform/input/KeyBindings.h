#pragma once

#include <functional>
#include <optional>
#include <vector>

#include "platform/input/Key.h"
#include "platform/scene/Behaviour.h"

namespace orbit {

/// Calls an action when its key (or gamepad button) goes down: the keyboard and gamepad doors to
/// the controls of a screen.
class KeyBindings : public Behaviour {
public:
    struct Binding {
        Key key;
        std::optional<GamepadButton> button;
        std::function<void()> action;
    };
    std::vector<Binding> bindings;

    void Bind(Key key, std::function<void()> action,
              std::optional<GamepadButton> button = std::nullopt) {
        bindings.push_back({key, button, std::move(action)});
    }

    void OnFrame() override;
};

}  // namespace orbit
