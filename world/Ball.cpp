#include "world/Ball.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/physics/RigidBody.h"

namespace orbit {

void Ball::OnFirstFrame() {
    rb = Object().GetComponent<RigidBody>();
    rb->SetVelocity(Vec3(0.0f));
}

void Ball::OnFrame() {
    lastFrameVelocity = rb->Velocity();
}

void Ball::OnContact(const Contact& contact) {
    // A ball made during a physics step can touch something before its first frame.
    if (!rb)
        return;
    Bounce(contact.normal);
}

void Ball::Bounce(Vec3 collisionNormal) {
    const float speed = glm::length(lastFrameVelocity);
    const Vec3 v = Normalize(lastFrameVelocity);
    const Vec3 direction = v - 2.0f * glm::dot(v, collisionNormal) * collisionNormal;
    // Two decimals, and no "-0.00" for what rounds to nothing.
    auto shown = [](float c) { return std::fabs(c) < 0.005f ? 0.0f : c; };
    char text[96];
    std::snprintf(text, sizeof text, "Out Direction: (%.2f, %.2f, %.2f)", shown(direction.x),
                  shown(direction.y), shown(direction.z));
    GetWorld().GetLog().Info(text);
    rb->SetVelocity(direction * std::max(speed, minVelocity));
}

}  // namespace orbit
