#include "core/FauxGravityBody.h"

#include "platform/physics/RigidBody.h"

namespace orbit {

void FauxGravityBody::OnFirstFrame() {
    rb = Object().GetComponent<RigidBody>();
    attractor = FauxGravityAttractor::instance();
}

void FauxGravityBody::OnPhysicsStep() {
    // Without a planet or a body there is nothing to hold.
    FauxGravityAttractor* a = attractor.Get();
    if (!a || !rb)
        return;
    if (placeOnSurface)
        a->PlaceOnSurface(*rb);
    else
        a->Attract(*rb);
}

}  // namespace orbit
