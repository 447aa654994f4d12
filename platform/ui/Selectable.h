#pragma once

#include "platform/scene/Behaviour.h"
#include "platform/scene/Math.h"

namespace orbit {

class RectTransform;
struct Touch;

/// A control the player can operate by touch and reach with keys or a gamepad (see `FocusScope`):
/// a touch (or mouse press) that begins inside its rectangle and ends inside it clicks it once, at
/// the release, also when both happen within one frame. While held, the graphic on the same object
/// is dimmed by `pressedTint`; while the mouse rests over it, it is lit by `hoverTint`.
class Selectable : public Behaviour {
public:
    bool interactable = true;
    /// Keys and the gamepad can move the focus onto it.
    bool navigable = true;
    Vec4 pressedTint{0.78f, 0.78f, 0.78f, 1.0f};
    /// Multiplied in while the mouse rests over the control (and it is not held): brighter, and
    /// more opaque where it is see-through (a white arrow can grow no brighter).
    Vec4 hoverTint{1.18f, 1.18f, 1.18f, 1.25f};

    /// A touch that began inside is still down.
    bool IsPressed() const { return touchId_ >= 0; }

    /// Operated from the keyboard or gamepad while focused (Enter, Space, gamepad A).
    virtual void Submit() { OnClick(); }
    /// Left (-1) or right (+1) while focused; false when the control has no use for it, so that
    /// the focus moves instead.
    virtual bool Adjust(int) { return false; }

    void OnFrame() override;
    void OnEnabled() override;

protected:
    /// A click: a touch that began and ended inside.
    virtual void OnClick() {}
    /// The touch that began inside this frame (`TouchCount` order), or null.
    const Touch* FindPress() const;
    void SetDimmed(bool dimmed);
    /// Lit while the mouse rests over the control (on a screen touches reach), plain otherwise.
    void ShowHover(const RectTransform& rect);

private:
    int touchId_ = -1;
};

}  // namespace orbit
