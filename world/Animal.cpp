/*
 * Drives the animal through a chain of routines. MoveToRandomPos waits, walks one leg frame by
 * frame, then starts either WaitForSomeTime or, through PickPosition, itself again. A routine ends
 * right after starting its successor, so one chain runs at a time and shares the components
 * fetched in OnFirstFrame.
 */
#include "world/Animal.h"

#include <cassert>
#include <cmath>

#include "platform/audio/AudioSource.h"
#include "platform/physics/RigidBody.h"
#include "world/AnimationControl.h"

namespace orbit {

void Animal::OnFirstFrame() {
    rb = Object().GetComponent<RigidBody>();
    ac = Object().GetComponent<AnimationControl>();
    running = Object().GetComponent<AudioSource>();
    assert(rb && ac && running &&
           "an animal carries a rigid body, an animation control and a sound");
    StartRoutine(MoveToRandomPos());
}

void Animal::PickPosition() {
    StartRoutine(MoveToRandomPos());
}

Routine Animal::MoveToRandomPos() {
    World& w = GetWorld();
    Random& random = w.GetRandom();
    co_await WaitSeconds{1.0f};
    float i = 0.0f;
    const float rate = random.Range(minSpeed, maxSpeed);
    float randomRotFloat = 0.0f;
    running->Play();
    // i grows by dt * rate, so at rate 4 a leg lasts about 10 seconds. The rate has to be above
    // zero for the leg to end.
    while (i < 40.0f) {
        // Holds on the first pass, where i is 0, so a leg has its turn from the start.
        if (std::fmod(i, 15.0f) == 0.0f)
            randomRotFloat = random.Range(-1.0f, 1.0f);
        const float dt = w.GetTime().deltaTime;
        // The fixed step length, although this runs once per frame: a leg covers about
        // 40 x step / frame time units whatever its speed.
        const Quat r = rb->Rotation();
        rb->MovePosition(rb->Position() + r * Vec3(0, 0, 1) * rate * World::kFixedStep);
        const Quat turned =
            r * AngleAxis(randomRotFloat * 10.0f * World::kFixedStep, Vec3(0, 1, 0));
        rb->MoveRotation(Slerp(r, turned, 50.0f * dt));
        ac->SetAnimation(rate > 2.0f ? "isRunning" : "isWalking");
        i += dt * rate;
        co_await NextFrame{};
    }
    // Values below 0.5 lead to a rest, the others straight to the next leg.
    if (random.Value() < 0.5f)
        StartRoutine(WaitForSomeTime());
    else
        PickPosition();
}

Routine Animal::WaitForSomeTime() {
    ac->SetAnimation("Idle");
    running->Stop();
    co_await WaitSeconds{GetWorld().GetRandom().Range(minWaitTime, maxWaitTime)};
    PickPosition();
}

}  // namespace orbit
