#pragma once

#include <functional>

#include "platform/ui/Selectable.h"

namespace orbit {

/// A clickable element: a click (see `Selectable`) or, while focused, Enter, Space or gamepad A
/// calls `onClick` once.
class Button : public Selectable {
public:
    std::function<void()> onClick;

protected:
    void OnClick() override {
        if (onClick)
            onClick();
    }
};

}  // namespace orbit
