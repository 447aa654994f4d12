/*
 * Disables the box collider, then leaves a routine to enable it after a wait; without a collider
 * both steps do nothing.
 */
#include "world/Obstacle.h"

#include "platform/physics/Collider.h"

namespace orbit {

void Obstacle::OnFirstFrame() {
    if (auto* box = Object().GetComponent<BoxCollider>())
        box->SetEnabled(false);
    StartRoutine(addCollider());
}

Routine Obstacle::addCollider() {
    co_await WaitSeconds{1.3f};
    if (auto* box = Object().GetComponent<BoxCollider>())
        box->SetEnabled(true);
}

}  // namespace orbit
