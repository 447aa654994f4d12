/*
 * Passes a behaviour's routines and deferred calls on to its world, with itself as their owner.
 * SetEnabled checks for a world first; the scheduling calls do not.
 */
#include "platform/scene/Behaviour.h"

#include "platform/loop/World.h"

namespace orbit {

void Behaviour::SetEnabled(bool enabled) {
    if (enabled_ == enabled)
        return;
    enabled_ = enabled;
    // Only switching on is reported, and only for a created behaviour; switching off just changes
    // the flag that IsActiveAndEnabled() reads.
    if (enabled && created_ && Object().GetWorld())
        GetWorld().BehaviourEnabled(*this);
}

bool Behaviour::IsActiveAndEnabled() const {
    return enabled_ && Object().ActiveInHierarchy();
}

void Behaviour::StartRoutine(Routine routine) {
    GetWorld().StartRoutine(*this, std::move(routine));
}

void Behaviour::StopAllRoutines() {
    GetWorld().StopAllRoutines(*this);
}

void Behaviour::CallLater(std::function<void()> fn, float delay) {
    GetWorld().CallLater(*this, std::move(fn), delay);
}

void Behaviour::CancelDeferredCalls() {
    GetWorld().CancelDeferredCalls(*this);
}

bool Behaviour::HasDeferredCalls() const {
    return GetWorld().HasDeferredCalls(*this);
}

}  // namespace orbit
