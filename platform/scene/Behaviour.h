#pragma once

#include <functional>

#include "platform/loop/Routine.h"
#include "platform/scene/Component.h"

namespace orbit {

class Collider;
struct Contact;

/// A component with game logic. Every callback is optional; the frame loop calls them in the order
/// of a frame in docs/ARCHITECTURE.md (creation, enabled, first frame, physics step, frame,
/// destroyed, contacts).
class Behaviour : public Component {
public:
    /// Creation step: when created at run time, or after a loaded scene is fully built.
    virtual void OnCreate() {}
    /// After the creation step and on every later activation.
    virtual void OnEnabled() {}
    /// Before the behaviour's first physics step or frame step.
    virtual void OnFirstFrame() {}
    /// Every fixed step, before the physics step.
    virtual void OnPhysicsStep() { wantsPhysicsStep_ = false; }
    /// Every frame.
    virtual void OnFrame() { wantsFrame_ = false; }
    /// When the object is removed.
    virtual void OnDestroyed() {}
    /// A contact with a solid collider began.
    virtual void OnContact(const Contact&) {}
    /// An overlap with a trigger began (or, on a trigger, a collider began to overlap it).
    virtual void OnTrigger(Collider&) {}

    bool Enabled() const { return enabled_; }
    void SetEnabled(bool enabled);
    /// Enabled, and its object active in the hierarchy.
    bool IsActiveAndEnabled() const;

    /// Starts a routine owned by this behaviour; it runs at once up to its first wait.
    void StartRoutine(Routine routine);
    /// Stops every routine of this behaviour.
    void StopAllRoutines();
    /// Calls `fn` on this behaviour after `delay` seconds of game time (a deferred call).
    void CallLater(std::function<void()> fn, float delay);
    template <typename T>
    void CallLater(void (T::*method)(), float delay) {
        T* self = static_cast<T*>(this);
        CallLater([self, method] { (self->*method)(); }, delay);
    }
    /// Cancels every pending deferred call of this behaviour.
    void CancelDeferredCalls();
    /// True when a deferred call of this behaviour is pending.
    bool HasDeferredCalls() const;

private:
    friend class World;
    bool enabled_ = true;
    bool created_ = false;
    bool started_ = false;
    bool removed_ = false;
    bool wantsPhysicsStep_ = true;
    bool wantsFrame_ = true;
};

}  // namespace orbit
