#pragma once

#include "platform/loop/World.h"

namespace orbit {

class RigidBody;

/// A ball that leaves every contact along its incoming direction mirrored about the contact's
/// normal, at the speed it had in the last frame but never slower than `minVelocity`. It starts at
/// rest.
class Ball : public Behaviour {
private:
    RigidBody* rb = nullptr;
    Vec3 lastFrameVelocity{0.0f};

public:
    /// Units per second.
    float minVelocity = 10.0f;

    void OnFirstFrame() override;
    void OnFrame() override;
    void OnContact(const Contact& contact) override;

private:
    void Bounce(Vec3 collisionNormal);
};

}  // namespace orbit
