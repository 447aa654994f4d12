#pragma once

#include <functional>

#include "platform/scene/Behaviour.h"
#include "platform/scene/Math.h"

namespace orbit {

/// A clickable element: a touch (or mouse press) that begins inside its rectangle and ends inside
/// it calls `onClick` once, at the release. While held, the graphic on the same object is dimmed
/// by `pressedTint`.
class Button : public Behaviour {
public:
    std::function<void()> onClick;
    bool interactable = true;
    Vec4 pressedTint{0.78f, 0.78f, 0.78f, 1.0f};

    /// A touch that began inside is still down.
    bool IsPressed() const { return touchId_ >= 0; }

    void OnFrame() override;
    void OnEnabled() override;

private:
    void SetDimmed(bool dimmed);
    int touchId_ = -1;
};

}  // namespace orbit
