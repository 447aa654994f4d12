#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/render/AnimationClip.h"
#include "platform/scene/Behaviour.h"

namespace orbit {

class Animator;

/// A move from one state (or from any state) to another, taken when all its conditions hold.
/// Built through `Animator::AddTransition`; the reference it returns is valid until the next
/// transition is added.
class AnimatorTransition {
public:
    /// Needs the trigger `name` set; taking the transition consumes it.
    AnimatorTransition& WhenTrigger(std::string_view name);
    /// Needs the boolean parameter `name` to equal `value`.
    AnimatorTransition& WhenBool(std::string_view name, bool value);
    /// Needs the source state's normalized time to have reached `normalizedTime` (1 = the end of
    /// its clip).
    AnimatorTransition& AtExitTime(float normalizedTime = 1.0f);

private:
    friend class Animator;
    enum class Test { Trigger, IsTrue, IsFalse };
    struct Condition {
        Test test;
        int parameter;
    };
    AnimatorTransition(Animator& owner, int from, int to) : owner_(&owner), from_(from), to_(to) {}

    Animator* owner_;
    int from_;  // -1: any state
    int to_;
    std::optional<float> exitTime_;
    std::vector<Condition> conditions_;
};

/// An animation state machine on a scene object: named states each playing a clip at a speed,
/// transitions between them on trigger and boolean parameters or at the end of a clip, and clip
/// events bound to handlers. It advances in the frame step with the frame time. Transitions are
/// instant (no blending); one is taken per frame at most, transitions from any state first, then
/// those of the current state, each in the order added. A transition from any state is not taken
/// towards the state already playing. Only layer 0 exists.
class Animator : public Behaviour {
public:
    /// Adds a state; a null clip makes an empty state that applies nothing. The first state added
    /// is the default one, entered at the first frame unless `Play` chose another.
    void AddState(std::string name, std::shared_ptr<const AnimationClip> clip = nullptr,
                  float speed = 1.0f);
    void SetDefaultState(std::string_view name);
    /// A transition from state `from` to state `to`.
    AnimatorTransition& AddTransition(std::string_view from, std::string_view to);
    /// A transition from whichever state plays to state `to`.
    AnimatorTransition& AddAnyStateTransition(std::string_view to);
    /// Calls `handler` whenever a clip event called `name` is passed.
    void BindEvent(std::string name, std::function<void()> handler);

    /// Sets a trigger; it stays set until a transition consumes it or it is reset.
    void SetTrigger(std::string_view name);
    void ResetTrigger(std::string_view name);
    void SetBool(std::string_view name, bool value);
    /// The parameter's value; false when it was never set or used.
    bool GetBool(std::string_view name) const;

    /// Plays the state `stateName` on `layer` from `normalizedTime` (0 = its start) at once; the
    /// next frame advances it from there. An unknown state is logged and ignored.
    void Play(std::string_view stateName, int layer = 0, float normalizedTime = 0.0f);
    /// Name of the state playing (or about to play); empty when there are no states.
    const std::string& CurrentStateName() const;
    bool IsInState(std::string_view name) const { return CurrentStateName() == name; }
    /// Time in the current state in lengths of its clip: 0.5 is halfway, 1 the end, 1.5 halfway
    /// through a looping clip's second cycle. An empty state counts as at its end.
    float NormalizedTime() const;

    void OnFrame() override;

private:
    friend class AnimatorTransition;
    struct State {
        std::string name;
        std::shared_ptr<const AnimationClip> clip;
        float speed;
    };
    struct Parameter {
        std::string name;
        bool value;
    };
    struct Handler {
        std::string name;
        std::function<void()> fn;  // empty: an unbound name, already logged
    };

    int StateIndex(std::string_view name) const;
    int RequireState(std::string_view name) const;
    int ParameterIndex(std::string_view name);
    int CurrentIndex() const { return current_ >= 0 ? current_ : defaultState_; }
    void Enter(int state, float normalizedTime);
    const AnimatorTransition* ReadyTransition() const;
    bool Ready(const AnimatorTransition& t) const;
    void FireEvents(const AnimationClip& clip, double from, double to, bool includeFrom);
    void Dispatch(const std::string& event);

    std::vector<State> states_;
    std::vector<AnimatorTransition> transitions_;
    std::vector<Parameter> parameters_;
    std::vector<Handler> handlers_;
    int defaultState_ = -1;
    int current_ = -1;   // -1 until the default state is entered or a state is played
    double time_ = 0.0;  // seconds of play in the current state, speed applied
    bool fresh_ = true;  // the state was just entered: an event at its very start is still due
    unsigned entries_ = 0;
    bool warnedTarget_ = false;
    // The current state's clip bound to this object's children; found again after a state entry,
    // when a target has gone, and each frame while one is missing.
    std::vector<AnimationClip::Binding> bindings_;
    bool bound_ = false;
};

}  // namespace orbit
