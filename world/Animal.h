#pragma once

#include "platform/loop/World.h"

namespace orbit {

class AnimationControl;
class AudioSource;

/// A wandering animal: after a one-second pause it walks or runs a leg along its own forward
/// axis, turning gently, with its running sound; then it rests, idle and silent, or goes straight
/// on to the next pause and leg.
class Animal : public Behaviour {
public:
    float minSpeed = 0.0f;
    float maxSpeed = 0.0f;
    float minWaitTime = 0.0f;
    float maxWaitTime = 0.0f;

private:
    AudioSource* running = nullptr;
    RigidBody* rb = nullptr;
    AnimationControl* ac = nullptr;

public:
    void OnFirstFrame() override;

private:
    void PickPosition();
    Routine MoveToRandomPos();
    Routine WaitForSomeTime();
};

}  // namespace orbit
