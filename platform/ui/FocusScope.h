#pragma once

#include <functional>
#include <vector>

#include "platform/loop/World.h"

namespace orbit {

class Selectable;

/// A screen that keys and the gamepad can drive: a menu, a panel, a dialog. Of the scopes active
/// in the hierarchy, the one activated last holds the focus (a panel opened over a menu takes it,
/// and gives it back when it closes). In the scope that holds it:
/// - the arrow keys and the d-pad move the focus to the nearest control in that direction, Tab
///   to the next control in child order and Shift+Tab to the previous one, both wrapping; left
///   and right first ask the focused control (`Selectable::Adjust`);
/// - Enter, Space and gamepad A operate the focused control (`Selectable::Submit`), the fire
///   keys only where `fireSubmits`;
/// - Escape and gamepad B call `onBack` (go back or close the panel);
/// - every move of the focus by a key calls `onMove` (a click to hear it go).
/// A ring is drawn round the focused control over the whole user interface; it hides while the
/// player uses touch and shows again at the next key. Controls are the active, interactable and
/// navigable `Selectable`s below the scope's object with a rectangle of some size on the screen.
class FocusScope : public Behaviour {
public:
    std::function<void()> onBack;
    std::function<void()> onMove;
    /// Focused when the scope takes the focus; the first control in child order when empty.
    Ref<Selectable> firstSelected;
    /// For this long after it opens, the scope and the controls below it take no input: a panel
    /// that comes in during play must not catch a press meant for the game.
    float settleSeconds = 0.0f;
    /// The keys bound to fire operate the focused control. Off on a panel that opens during a
    /// run, where fire is pressed for the game: Enter, a click or a tap confirm there.
    bool fireSubmits = true;

    /// The scope is still within its `settleSeconds`.
    bool Settling() const { return settled_ < settleSeconds; }
    /// The nearest scope at or above `obj` is settling.
    static bool SettlingAt(const SceneObject& obj);

    /// The scope that holds the focus, or null (then keys and the gamepad drive the game).
    static FocusScope* Top(World& world);
    /// The control the focus is on in this scope (chosen afresh when it left), or null.
    Selectable* Focused();
    /// Moves the focus onto `s` (one of this scope's controls).
    void Focus(Selectable& s);
    /// The controls in child order (reuses `out`'s storage).
    void Controls(std::vector<Selectable*>& out) const;

    void OnEnabled() override;
    void OnFrame() override;
    void OnEnterWorld() override;
    void OnLeaveWorld() override;

private:
    friend struct FocusScopes;
    void Navigate();
    void Move(Vec2 direction);
    void Step(int by);

    Ref<Selectable> focused_;
    unsigned long long activated_ = 0;
    float settled_ = 0.0f;
    std::vector<Selectable*> scratch_;
};

}  // namespace orbit
