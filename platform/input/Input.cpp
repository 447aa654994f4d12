/*
 * Collects what is fed in and turns it into one steady picture per frame. The feeding calls show
 * each event to the observer, then queue it or store it as the next value. Advance ages the old
 * state and applies what has gathered, touches first, then keys, then buttons. It runs from
 * BeginFrame, or from Sync, which the reads of frame state go through, so all reads within a frame
 * agree.
 */
#include "platform/input/Input.h"

#include <algorithm>
#include <cassert>
#include <cmath>

namespace orbit {

namespace {
size_t Index(Key k) {
    return static_cast<size_t>(k);
}
size_t Index(GamepadButton b) {
    return static_cast<size_t>(b);
}

// Values past the dead zone are not rescaled: 0.2 gives 0, 0.21 stays 0.21 and 1.3 is cut to 1.
float StickAxis(float v) {
    return std::fabs(v) > Input::kStickDeadZone ? std::clamp(v, -1.0f, 1.0f) : 0.0f;
}
}  // namespace

Input::Input(World& world) : world_(world) {
    // Starting capacities, not limits; the lists grow when more arrives.
    touches_.reserve(10);
    pendingTouches_.reserve(32);
    pendingKeys_.reserve(16);
    pendingButtons_.reserve(8);
}

void Input::BeginFrame() {
    if (observer_)
        observer_->OnInput({InputEvent::Type::BeginFrame});
    // Storing the frame number keeps the reads that follow from advancing again, which would wipe
    // this frame's edges.
    frame_ = world_.GetTime().frameCount;
    Advance();
}

void Input::Sync() const {
    if (world_.GetTime().frameCount == frame_)
        return;
    frame_ = world_.GetTime().frameCount;
    Advance();
}

// Edges come from comparing with the held state, so a repeated press raises no second down. A
// press and release applied in one frame leave down and up both set and held false, so a quick tap
// is not lost.
void Input::ApplyKey(Edges& e, bool held) {
    if (held && !e.held)
        e.down = true;
    if (!held && e.held)
        e.up = true;
    e.held = held;
}

void Input::Advance() const {
    // Age last frame: lifted touches leave, the rest stand still until an event moves them.
    std::erase_if(touches_, [](const Touch& t) { return !t.Down(); });
    for (Touch& t : touches_) {
        t.phase = TouchPhase::Stationary;
        t.deltaPosition = Vec2(0.0f);
        t.pressedThisFrame = false;
    }
    for (Edges& e : keys_)
        e.down = e.up = false;
    for (Edges& e : buttons_)
        e.down = e.up = false;
    pointer_.down = pointer_.up = false;

    // Events are applied only after the ageing above; the other way round, the edges they raise
    // would be cleared before anyone read them.
    for (const Touch& t : pendingTouches_)
        ApplyTouch(t);
    pendingTouches_.clear();
    for (const KeyEvent& k : pendingKeys_)
        ApplyKey(keys_[static_cast<size_t>(k.index)], k.held);
    pendingKeys_.clear();
    for (const KeyEvent& b : pendingButtons_)
        ApplyKey(buttons_[static_cast<size_t>(b.index)], b.held);
    pendingButtons_.clear();
    // These have no queue: the last value fed in counts, and it stays through frames that bring no
    // new one.
    stick_ = nextStick_;
    triggers_ = nextTriggers_;
    acceleration_ = nextAcceleration_;
}

void Input::ApplyTouch(const Touch& event) const {
    auto it = std::find_if(touches_.begin(), touches_.end(),
                           [&](const Touch& t) { return t.id == event.id; });
    if (event.phase == TouchPhase::Began) {
        if (it == touches_.end()) {
            touches_.push_back(event);
            // Stays set even if the touch lifts within the same frame and its phase already reads
            // Ended.
            touches_.back().pressedThisFrame = true;
        } else {
            *it = event;
            it->pressedThisFrame = true;
        }
        // While there is a primary touch, further fingers leave the pointer alone. When it lifts,
        // touches already down are not promoted; the next Began takes its place.
        if (primaryId_ < 0) {
            primaryId_ = event.id;
            ApplyKey(pointer_, true);
        }
    } else {
        // A move or lift of a touch that is not down (a lost event) is ignored.
        if (it == touches_.end() || !it->Down())
            return;
        // Several moves in one frame add up: from x 10 to 13 and then 18 gives a delta of 3 + 5 =
        // 8. The old position is needed here, so it is replaced only afterwards.
        it->deltaPosition += event.position - it->position;
        it->position = event.position;
        // A touch that began this frame reads Began until the next frame, however it moved.
        if (event.phase != TouchPhase::Moved || it->phase != TouchPhase::Began)
            it->phase = event.phase;
    }
    if (event.id != primaryId_)
        return;
    pointerPosition_ = event.position;
    if (event.phase == TouchPhase::Ended || event.phase == TouchPhase::Canceled) {
        primaryId_ = -1;
        ApplyKey(pointer_, false);
    }
}

int Input::TouchCount() const {
    Sync();
    return static_cast<int>(touches_.size());
}

// The reference points into the frame's own list, so it must not be kept past the next Advance,
// which erases and adds entries. The same goes for the pointer from FindTouch.
const Touch& Input::GetTouch(int i) const {
    Sync();
    assert(i >= 0 && i < static_cast<int>(touches_.size()) && "touch index out of range");
    return touches_[static_cast<size_t>(i)];
}

const Touch* Input::FindTouch(int id) const {
    Sync();
    for (const Touch& t : touches_)
        if (t.id == id)
            return &t;
    return nullptr;
}

bool Input::PointerDown() const {
    Sync();
    return pointer_.down;
}

bool Input::PointerHeld() const {
    Sync();
    return pointer_.held;
}

bool Input::PointerUp() const {
    Sync();
    return pointer_.up;
}

Vec2 Input::PointerPosition() const {
    Sync();
    return pointerPosition_;
}

bool Input::KeyHeld(Key key) const {
    Sync();
    return keys_[Index(key)].held;
}

bool Input::KeyDown(Key key) const {
    Sync();
    return keys_[Index(key)].down;
}

bool Input::KeyUp(Key key) const {
    Sync();
    return keys_[Index(key)].up;
}

Vec2 Input::LeftStick() const {
    Sync();
    return stick_;
}

Vec2 Input::Triggers() const {
    Sync();
    return triggers_;
}

bool Input::ButtonHeld(GamepadButton b) const {
    Sync();
    return buttons_[Index(b)].held;
}

bool Input::ButtonDown(GamepadButton b) const {
    Sync();
    return buttons_[Index(b)].down;
}

Vec3 Input::Acceleration() const {
    Sync();
    return acceleration_;
}

KeyBinding Input::DefaultBinding(Action action) {
    switch (action) {
        case Action::SteerLeft:
            return {Key::Left, Key::A};
        case Action::SteerRight:
            return {Key::Right, Key::D};
        case Action::Fire:
            // Key::Count marks an empty place. Readers of a binding must skip it, since as an
            // index it lies one past the end of the key array.
            return {Key::Space, Key::Count};
        case Action::Pause:
            return {Key::P, Key::Count};
        case Action::Count:
            break;
    }
    assert(false && "no such action");
    return {Key::Count, Key::Count};
}

// Entry i belongs to the action with value i, which is how Binding finds it. An action added to
// the enum needs a case in DefaultBinding, or this loop runs into the assert there.
std::array<KeyBinding, static_cast<size_t>(Action::Count)> Input::DefaultBindings() {
    std::array<KeyBinding, static_cast<size_t>(Action::Count)> all{};
    for (size_t i = 0; i < all.size(); ++i)
        all[i] = DefaultBinding(static_cast<Action>(i));
    return all;
}

bool Input::ActionHeld(Action action) const {
    for (Key k : Binding(action))
        if (k != Key::Count && KeyHeld(k))
            return true;
    return false;
}

// Each key counts on its own: with the default bindings, pressing A while Left is held reports a
// new press.
bool Input::ActionDown(Action action) const {
    for (Key k : Binding(action))
        if (k != Key::Count && KeyDown(k))
            return true;
    return false;
}

bool Input::IsBound(Key key) const {
    for (const KeyBinding& b : bindings_)
        if (b[0] == key || b[1] == key)
            return true;
    return false;
}

float Input::HorizontalAxis() const {
    Sync();
    // Opposite keys cancel to 0 and leave the decision to the stick; with only right held, 1 - 0
    // gives 1 whatever the stick says.
    const float keys =
        static_cast<float>(ActionHeld(Action::SteerRight) - ActionHeld(Action::SteerLeft));
    return keys != 0.0f ? keys : StickAxis(stick_.x);
}

float Input::VerticalAxis() const {
    Sync();
    // These keys are read directly, so SetBinding has no effect on this axis.
    const float keys = static_cast<float>((KeyHeld(Key::Up) || KeyHeld(Key::W)) -
                                          (KeyHeld(Key::Down) || KeyHeld(Key::S)));
    return keys != 0.0f ? keys : StickAxis(stick_.y);
}

void Input::InjectTouch(int id, Vec2 position, TouchPhase phase) {
    if (observer_)
        observer_->OnInput(
            {InputEvent::Type::Touch, id, phase, false, Vec3(position.x, position.y, 0.0f)});
    Touch t;
    t.id = id;
    t.position = position;
    // Left as Stationary, the event would overwrite the phase of a touch that began in the same
    // frame; as Moved, it lets Began stand.
    t.phase = phase == TouchPhase::Stationary ? TouchPhase::Moved : phase;
    pendingTouches_.push_back(t);
}

void Input::SetKey(Key key, bool held) {
    if (observer_)
        observer_->OnInput(
            {InputEvent::Type::Key, static_cast<int>(Index(key)), TouchPhase::Began, held});
    pendingKeys_.push_back({static_cast<int>(Index(key)), held});
}

void Input::SetButton(GamepadButton b, bool held) {
    if (observer_)
        observer_->OnInput(
            {InputEvent::Type::Button, static_cast<int>(Index(b)), TouchPhase::Began, held});
    pendingButtons_.push_back({static_cast<int>(Index(b)), held});
}

void Input::SetLeftStick(Vec2 value) {
    if (observer_)
        observer_->OnInput(
            {InputEvent::Type::Stick, 0, TouchPhase::Began, false, Vec3(value.x, value.y, 0.0f)});
    nextStick_ = value;
}

void Input::SetTriggers(Vec2 value) {
    if (observer_)
        observer_->OnInput({InputEvent::Type::Triggers, 0, TouchPhase::Began, false,
                            Vec3(value.x, value.y, 0.0f)});
    // The observer has been shown the value as fed in; clamping on storing means a repeated event
    // ends up the same.
    nextTriggers_ = glm::clamp(value, Vec2(0.0f), Vec2(1.0f));
}

void Input::SetAcceleration(Vec3 g) {
    if (observer_)
        observer_->OnInput({InputEvent::Type::Acceleration, 0, TouchPhase::Began, false, g});
    nextAcceleration_ = g;
}

// Uses the ordinary feeding calls, so a repeated event also reaches this object's observer and
// waits for the next Advance. A BeginFrame event advances at once, which is why events must be
// repeated in their recorded order.
void Input::Apply(const InputEvent& e) {
    switch (e.type) {
        case InputEvent::Type::BeginFrame:
            BeginFrame();
            break;
        case InputEvent::Type::Touch:
            InjectTouch(e.index, Vec2(e.value.x, e.value.y), e.phase);
            break;
        case InputEvent::Type::Key:
            // Advance will use the index as a subscript into the key array.
            assert(e.index >= 0 && e.index < static_cast<int>(Key::Count));
            SetKey(static_cast<Key>(e.index), e.held);
            break;
        case InputEvent::Type::Button:
            assert(e.index >= 0 && e.index < static_cast<int>(GamepadButton::Count));
            SetButton(static_cast<GamepadButton>(e.index), e.held);
            break;
        case InputEvent::Type::Stick:
            SetLeftStick(Vec2(e.value.x, e.value.y));
            break;
        case InputEvent::Type::Triggers:
            SetTriggers(Vec2(e.value.x, e.value.y));
            break;
        case InputEvent::Type::Acceleration:
            SetAcceleration(e.value);
            break;
        case InputEvent::Type::Away:
            break;
    }
}

}  // namespace orbit
