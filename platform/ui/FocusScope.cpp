/*
 * Moves focus between on-screen controls by keyboard and gamepad, and draws a ring round the
 * focused one. Scopes register in a list kept per world, and of the active ones the scope enabled
 * last handles the keys, once per frame. A press then goes to the back handler, to the focused
 * control, or to a search for another control in tree order or by direction. Each search gathers
 * its candidates afresh from the object tree, so controls may appear or vanish between presses.
 */
#include "platform/ui/FocusScope.h"

#include <algorithm>
#include <cmath>

#include "platform/input/Input.h"
#include "platform/render/Overlay2D.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Selectable.h"

namespace orbit {

namespace {
constexpr float kRingGap = 6.0f;        // pixels between a control and its ring
constexpr float kRingThickness = 5.0f;  // pixels
const Vec4 kRingColor{1.0f, 0.9f, 0.35f, 1.0f};

// Decides both what can be gathered and whether the current focus may stay. Passing it guarantees
// a RectTransform, which Center and DrawRing dereference unchecked.
bool IsControl(const Selectable& s) {
    if (!s.IsActiveAndEnabled() || !s.interactable || !s.navigable)
        return false;
    const RectTransform* rect = s.Object().GetComponent<RectTransform>();
    if (!rect)
        return false;
    // A hidden sub-panel is scaled to nothing.
    const Vec2 size = rect->ScreenRect().Size();
    return size.x > 1.0f && size.y > 1.0f;
}

// Depth first, a parent before its children: this is the order Tab follows, and its first entry is
// the fallback focus.
void Collect(const SceneObject& obj, std::vector<Selectable*>& out) {
    for (const auto& c : obj.Components())
        if (auto* s = dynamic_cast<Selectable*>(c.get()); s && IsControl(*s))
            out.push_back(s);
    for (const SceneObject* child : obj.Children())
        if (child->ActiveSelf() && !child->IsDestroyed())
            Collect(*child, out);
}

Vec2 Center(const Selectable& s) {
    return s.Object().GetComponent<RectTransform>()->ScreenRect().Center();
}
}  // namespace

/// The scopes of a world, the focus ring's visibility and the frame whose keys were handled.
struct FocusScopes : WorldSystem {
    explicit FocusScopes(World& world) { world.System<Overlay2D>().AddTopFiller(&DrawRing); }

    static void DrawRing(World& world, Overlay2D& out) {
        FocusScopes* all = world.FindSystem<FocusScopes>();
        FocusScope* top = FocusScope::Top(world);
        if (!all || !top || !all->ringVisible)
            return;
        // May choose a new focus while drawing, so the ring does not stay on a control that has
        // just been hidden or disabled.
        Selectable* s = top->Focused();
        if (!s)
            return;
        UiRect r = s->Object().GetComponent<RectTransform>()->ScreenRect();
        r.min -= Vec2(kRingGap);
        r.max += Vec2(kRingGap);
        // A slow pulse draws the eye without flashing.
        Vec4 color = kRingColor;
        // Opacity swings between 0.8 and 1.0.
        color.w = 0.9f + 0.1f * std::sin(static_cast<float>(world.GetTime().time) * 5.0f);
        const Vec2 size = r.Size();
        const float t = kRingThickness;
        auto bar = [&](Vec2 center, Vec2 extent) {
            Quad2D q;
            q.center = center;
            q.size = extent;
            q.color = color;
            out.Push(q);
        };
        bar(Vec2(r.Center().x, r.max.y - t * 0.5f), Vec2(size.x, t));
        bar(Vec2(r.Center().x, r.min.y + t * 0.5f), Vec2(size.x, t));
        // The side bars stop short of the top and bottom ones, since overlapping translucent
        // corners would look brighter. A 100 by 40 control gets a 112 by 52 ring with sides 42
        // high.
        bar(Vec2(r.min.x + t * 0.5f, r.Center().y), Vec2(t, size.y - 2.0f * t));
        bar(Vec2(r.max.x - t * 0.5f, r.Center().y), Vec2(t, size.y - 2.0f * t));
    }

    std::vector<Ref<FocusScope>> scopes;
    unsigned long long activations = 0;
    long long handledFrame = -1;
    bool ringVisible = true;
};

FocusScope* FocusScope::Top(World& world) {
    FocusScopes* all = world.FindSystem<FocusScopes>();
    if (!all)
        return nullptr;
    FocusScope* top = nullptr;
    for (const Ref<FocusScope>& r : all->scopes) {
        FocusScope* s = r.Get();
        if (s && s->IsActiveAndEnabled() && !s->Object().IsDestroyed() &&
            (!top || s->activated_ > top->activated_))
            top = s;
    }
    return top;
}

void FocusScope::OnEnterWorld() {
    GetWorld().System<FocusScopes>().scopes.push_back(Object().HandleTo(this));
}

void FocusScope::OnLeaveWorld() {
    if (FocusScopes* all = GetWorld().FindSystem<FocusScopes>())
        std::erase_if(all->scopes, [this](const Ref<FocusScope>& r) { return r.Raw() == this; });
}

// The nearest scope at or above the object decides alone; outer scopes are not asked.
bool FocusScope::SettlingAt(const SceneObject& obj) {
    for (const SceneObject* at = &obj; at; at = at->Parent())
        if (const auto* scope = at->GetComponent<FocusScope>())
            return scope->Settling();
    return false;
}

void FocusScope::OnEnabled() {
    // A rising stamp puts the scope enabled last on top, so enabling an older scope again raises
    // it above the others.
    activated_ = ++GetWorld().System<FocusScopes>().activations;
    settled_ = 0.0f;
    // Each opening starts from the first control.
    focused_.Reset();
}

void FocusScope::Controls(std::vector<Selectable*>& out) const {
    out.clear();
    Collect(Object(), out);
}

// Keeps the current focus while it is usable, then tries `firstSelected`, then the first control
// in tree order; null when there is none. It may overwrite `scratch_`, so Step and Move call it
// before gathering their own list.
Selectable* FocusScope::Focused() {
    Selectable* f = focused_.Get();
    if (f && IsControl(*f))
        return f;
    Controls(scratch_);
    Selectable* first = firstSelected.Get();
    if (!first || std::find(scratch_.begin(), scratch_.end(), first) == scratch_.end())
        first = scratch_.empty() ? nullptr : scratch_.front();
    focused_ = first ? first->Object().HandleTo(first) : Ref<Selectable>();
    return first;
}

void FocusScope::Focus(Selectable& s) {
    focused_ = s.Object().HandleTo(&s);
}

void FocusScope::OnFrame() {
    // The pause screen's time: the world may be frozen under it.
    settled_ += GetWorld().GetTime().uiDeltaTime;
    FocusScopes& all = GetWorld().System<FocusScopes>();
    const long long frame = GetWorld().GetTime().frameCount;
    // One scope a frame: a panel closed by Escape must not pass the same key to the menu below.
    if (all.handledFrame == frame || Top(GetWorld()) != this)
        return;
    // Set before Navigate, because a handler there may close this scope and make the one below it
    // the top within the same frame.
    all.handledFrame = frame;
    // Still settling, it holds the keys all the same: none reaches the game or a screen below.
    if (!Settling())
        Navigate();
}

void FocusScope::Navigate() {
    FocusScopes& all = GetWorld().System<FocusScopes>();
    const Input& in = GetWorld().System<Input>();
    if (in.PointerDown())
        all.ringVisible = false;
    const bool up = in.KeyDown(Key::Up) || in.ButtonDown(GamepadButton::DpadUp);
    const bool down = in.KeyDown(Key::Down) || in.ButtonDown(GamepadButton::DpadDown);
    const bool left = in.KeyDown(Key::Left) || in.ButtonDown(GamepadButton::DpadLeft);
    const bool right = in.KeyDown(Key::Right) || in.ButtonDown(GamepadButton::DpadRight);
    const bool tab = in.KeyDown(Key::Tab);
    const KeyBinding& fire = in.Binding(Action::Fire);
    // A key bound to Fire does not submit unless `fireSubmits` is set; gamepad A submits either
    // way.
    auto confirms = [&](Key k) {
        return in.KeyDown(k) && (fireSubmits || (fire[0] != k && fire[1] != k));
    };
    const bool submit =
        confirms(Key::Enter) || confirms(Key::Space) || in.ButtonDown(GamepadButton::A);
    const bool back = in.KeyDown(Key::Escape) || in.ButtonDown(GamepadButton::B);
    if (!(up || down || left || right || tab || submit || back))
        return;
    // The first key only shows where the focus is when the ring was hidden.
    const bool wasHidden = !all.ringVisible;
    all.ringVisible = true;
    Selectable* focused = Focused();
    // Handled ahead of the focus check, so a scope with no usable control can still be left, even
    // while the ring is hidden.
    if (back) {
        if (onBack)
            onBack();
        return;
    }
    if (!focused || (wasHidden && !submit))
        return;
    if (submit) {
        // The handler may close this scope or load another scene: nothing runs after it.
        focused->Submit();
        return;
    }
    // Left and right are offered to the focused control first; focus moves sideways only if Adjust
    // returns false.
    if (tab)
        Step(in.KeyHeld(Key::Shift) ? -1 : 1);
    else if (up)
        Move(Vec2(0, 1));
    else if (down)
        Move(Vec2(0, -1));
    else if (!focused->Adjust(left ? -1 : 1))
        Move(Vec2(left ? -1.0f : 1.0f, 0));
    // Stays silent when the press left the focus where it was, as at the edge of a menu.
    if (onMove && focused_.Get() != focused)
        onMove();
}

void FocusScope::Step(int by) {
    Selectable* focused = Focused();
    Controls(scratch_);
    const auto it = std::find(scratch_.begin(), scratch_.end(), focused);
    if (it == scratch_.end())
        return;
    const int n = static_cast<int>(scratch_.size());
    const int i = static_cast<int>(it - scratch_.begin());
    // Adding n keeps the index from going negative, as % takes the sign of its left operand: with
    // 3 controls, stepping back from 0 gives (-1 + 3) % 3 = 2, the last one.
    Focus(*scratch_[static_cast<size_t>(((i + by) % n + n) % n)]);
}

// Needs a focused control, which Navigate has checked. Nothing wraps round: with no control ahead
// the focus stays put.
void FocusScope::Move(Vec2 direction) {
    Selectable* focused = Focused();
    const Vec2 from = Center(*focused);
    Controls(scratch_);
    Selectable* best = nullptr;
    float bestScore = 0.0f;
    for (Selectable* s : scratch_) {
        if (s == focused)
            continue;
        const Vec2 d = Center(*s) - from;
        const float along = glm::dot(d, direction);
        // Skips controls behind or level with this one, allowing a pixel for rounding.
        if (along <= 1.0f)
            continue;
        // Straight ahead beats a shorter step to the side.
        const float across = std::fabs(d.x * direction.y - d.y * direction.x);
        // Sideways distance counts double. Moving right, a control at (100, 0) scores 100 and
        // beats a nearer one at (60, 40), which scores 60 + 80 = 140. On a tie the earlier in tree
        // order wins.
        const float score = along + 2.0f * across;
        if (!best || score < bestScore) {
            best = s;
            bestScore = score;
        }
    }
    if (best)
        Focus(*best);
}

}  // namespace orbit
