/*
 * Runs a state machine in which each state plays an animation clip on this object and its
 * children. Each frame enters the default state if none is current, takes at most one ready
 * transition, advances the clock, writes the pose and then fires the events passed on the way.
 * Play and transitions both change state through Enter, which resets the clock and drops the
 * bindings of the previous clip. Conditions refer to parameters by index, and a parameter comes
 * into being the first time it is set or named in a condition.
 */
#include "platform/render/Animator.h"

#include <cassert>
#include <cmath>
#include <string>

#include "platform/loop/World.h"

namespace orbit {

AnimatorTransition& AnimatorTransition::WhenTrigger(std::string_view name) {
    conditions_.push_back({Test::Trigger, owner_->ParameterIndex(name)});
    return *this;
}

AnimatorTransition& AnimatorTransition::WhenBool(std::string_view name, bool value) {
    conditions_.push_back({value ? Test::IsTrue : Test::IsFalse, owner_->ParameterIndex(name)});
    return *this;
}

// Counted in clip lengths and not wrapped for loops: 2 on a looping clip waits for two full
// cycles, and the test stays true from then on.
AnimatorTransition& AnimatorTransition::AtExitTime(float normalizedTime) {
    exitTime_ = normalizedTime;
    return *this;
}

void Animator::AddState(std::string name, std::shared_ptr<const AnimationClip> clip, float speed) {
    assert(StateIndex(name) < 0 && "state names are unique");
    states_.push_back({std::move(name), std::move(clip), speed});
    // The first state added is the default until SetDefaultState picks another.
    if (defaultState_ < 0)
        defaultState_ = 0;
}

void Animator::SetDefaultState(std::string_view name) {
    defaultState_ = RequireState(name);
}

AnimatorTransition& Animator::AddTransition(std::string_view from, std::string_view to) {
    transitions_.push_back(AnimatorTransition(*this, RequireState(from), RequireState(to)));
    return transitions_.back();
}

AnimatorTransition& Animator::AddAnyStateTransition(std::string_view to) {
    // A source of -1 stands for any state; ReadyTransition tests these before the current state's
    // own.
    transitions_.push_back(AnimatorTransition(*this, -1, RequireState(to)));
    return transitions_.back();
}

void Animator::BindEvent(std::string name, std::function<void()> handler) {
    for (Handler& h : handlers_)
        if (h.name == name) {
            // Replaces the earlier handler. This also fills the empty entry Dispatch leaves for an
            // unhandled event, so binding late still works.
            h.fn = std::move(handler);
            return;
        }
    handlers_.push_back({std::move(name), std::move(handler)});
}

void Animator::SetTrigger(std::string_view name) {
    // Stays set until a transition that tests it is taken or ResetTrigger clears it, so it can
    // wait over many frames.
    parameters_[ParameterIndex(name)].value = true;
}

void Animator::ResetTrigger(std::string_view name) {
    parameters_[ParameterIndex(name)].value = false;
}

void Animator::SetBool(std::string_view name, bool value) {
    parameters_[ParameterIndex(name)].value = value;
}

bool Animator::GetBool(std::string_view name) const {
    for (const Parameter& p : parameters_)
        if (p.name == name)
            return p.value;
    // An unknown name reads as false, the value a new parameter starts with, and isn't added.
    return false;
}

void Animator::Play(std::string_view stateName, [[maybe_unused]] int layer, float normalizedTime) {
    assert(layer == 0 && "only layer 0 exists");
    const int state = StateIndex(stateName);
    if (state < 0) {
        GetWorld().GetLog().Error("animator: '" + Object().Name() + "' has no state '" +
                                  std::string(stateName) + "'");
        return;
    }
    // Restarts the state even if it is already current. The pose is not written until the next
    // OnFrame.
    Enter(state, normalizedTime);
}

const std::string& Animator::CurrentStateName() const {
    // Static because the method returns a reference, which must outlive the call.
    static const std::string kNone;
    const int state = CurrentIndex();
    return state >= 0 ? states_[state].name : kNone;
}

float Animator::NormalizedTime() const {
    const int state = CurrentIndex();
    if (state < 0)
        return 0.0f;
    const AnimationClip* clip = states_[state].clip.get();
    // With no clip or no length the state counts as finished, so exit times up to 1 pass at once.
    if (!clip || clip->Length() <= 0.0f)
        return 1.0f;
    return static_cast<float>(time_ / clip->Length());
}

void Animator::OnFrame() {
    if (states_.empty())
        return;
    if (current_ < 0)
        Enter(defaultState_, 0.0f);
    // Tested before the clock advances, so an exit time reached in this frame is acted on in the
    // next.
    if (const AnimatorTransition* t = ReadyTransition()) {
        // Only the triggers of the transition taken are used up; others stay set for later.
        for (const auto& c : t->conditions_)
            if (c.test == AnimatorTransition::Test::Trigger)
                parameters_[c.parameter].value = false;
        Enter(t->to_, 0.0f);
    }
    const State& state = states_[current_];
    if (!state.clip)
        return;
    const AnimationClip& clip = *state.clip;
    const double from = time_;
    const bool includeFrom = fresh_;
    fresh_ = false;
    // Runs on past the end of the clip; ClipTime wraps or holds it for sampling, while exit times
    // and events need the unwrapped value.
    time_ += double{GetWorld().GetTime().uiDeltaTime} * state.speed;
    const float at = clip.ClipTime(time_);
    // bound_ is false after Enter and also after a frame that missed a target, so a missing target
    // is searched for again every frame. When the search has just run, the retry below would find
    // nothing new.
    const bool fresh = !bound_;
    if (fresh)
        clip.Bind(Object(), bindings_);
    bound_ = clip.Apply(bindings_, at);
    // A target gone since the binding may stand again under the same name.
    if (!bound_ && !fresh) {
        clip.Bind(Object(), bindings_);
        bound_ = clip.Apply(bindings_, at);
    }
    // The flag keeps a target that is missing frame after frame from flooding the log.
    if (!bound_ && !warnedTarget_) {
        warnedTarget_ = true;
        GetWorld().GetLog().Warning("animator: '" + Object().Name() + "' clip '" + clip.Name() +
                                    "' misses a target");
    }
    // Comes last because a handler may call Play, which changes the current state and clock.
    FireEvents(clip, from, time_, includeFrom);
}

int Animator::StateIndex(std::string_view name) const {
    for (size_t i = 0; i < states_.size(); ++i)
        if (states_[i].name == name)
            return static_cast<int>(i);
    return -1;
}

int Animator::RequireState(std::string_view name) const {
    const int state = StateIndex(name);
    assert(state >= 0 && "add the state before naming it");
    return state;
}

int Animator::ParameterIndex(std::string_view name) {
    for (size_t i = 0; i < parameters_.size(); ++i)
        if (parameters_[i].name == name)
            return static_cast<int>(i);
    parameters_.push_back({std::string(name), false});
    return static_cast<int>(parameters_.size()) - 1;
}

void Animator::Enter(int state, float normalizedTime) {
    current_ = state;
    const AnimationClip* clip = states_[state].clip.get();
    // Half of a 2 second clip starts at 1 second.
    time_ = clip ? double{normalizedTime} * clip->Length() : 0.0;
    fresh_ = true;
    bound_ = false;
    // Lets FireEvents notice a change of state, even a restart of the same one, which comparing
    // state indices would miss.
    ++entries_;
}

const AnimatorTransition* Animator::ReadyTransition() const {
    // Within each group the transition added first wins. Those from any state skip the current
    // one, or a bool that stays true would restart it every frame.
    for (const AnimatorTransition& t : transitions_)
        if (t.from_ < 0 && t.to_ != current_ && Ready(t))
            return &t;
    for (const AnimatorTransition& t : transitions_)
        if (t.from_ == current_ && Ready(t))
            return &t;
    return nullptr;
}

bool Animator::Ready(const AnimatorTransition& t) const {
    if (t.exitTime_ && NormalizedTime() < *t.exitTime_)
        return false;
    for (const auto& c : t.conditions_) {
        const bool value = parameters_[c.parameter].value;
        // Rejects on the first condition that fails. Triggers and IsTrue read alike here; they
        // differ in that OnFrame clears the trigger afterwards. With no conditions and no exit
        // time, a transition is ready at once.
        if (c.test == AnimatorTransition::Test::IsFalse ? value : !value)
            return false;
    }
    return true;
}

void Animator::FireEvents(const AnimationClip& clip, double from, double to, bool includeFrom) {
    if (clip.Events().empty() || to <= from)
        return;
    const double length = clip.Length();
    // A looping clip passes each event once per cycle the window touches.
    long first = 0;
    long last = 0;
    // A 2 second loop going from 1.5 to 4.5 touches cycles 0 to 2, so an event at 0.5 fires at 2.5
    // and 4.5. A clip that doesn't loop stays on cycle 0, so its events don't come round again.
    if (clip.Looping() && length > 0.0) {
        first = static_cast<long>(std::floor(from / length));
        last = static_cast<long>(std::floor(to / length));
    }
    const unsigned entries = entries_;
    for (long cycle = first; cycle <= last; ++cycle)
        for (const AnimationClip::Event& e : clip.Events()) {
            const double at = cycle * length + e.time;
            // The window leaves out its start and includes its end, so an event exactly between
            // two frames fires once. The first frame after Enter includes the start too, or an
            // event at time 0 would be lost.
            if (at > to || at < from || (at == from && !includeFrom))
                continue;
            Dispatch(e.name);
            // A handler that plays another state ends this clip's events.
            if (entries_ != entries)
                return;
        }
}

void Animator::Dispatch(const std::string& event) {
    for (Handler& h : handlers_)
        if (h.name == event) {
            // Called through a copy: a handler that binds events must not destroy the function it
            // runs in.
            if (h.fn)
                std::function<void()>(h.fn)();
            return;
        }
    GetWorld().GetLog().Warning("animator: '" + Object().Name() + "' has no handler for event '" +
                                event + "'");
    // The empty entry makes the next event of this name return quietly above, so the warning isn't
    // repeated.
    handlers_.push_back({event, nullptr});
}

}  // namespace orbit
