#pragma once

#include "core/FauxGravityAttractor.h"

namespace orbit {

/// A body held by the planet: pulled towards it, or pinned onto its surface.
class FauxGravityBody : public Behaviour {
public:
    bool placeOnSurface = false;

    void OnFirstFrame() override;
    void OnPhysicsStep() override;

protected:
    RigidBody* Body() const { return rb; }

private:
    Ref<FauxGravityAttractor> attractor;
    RigidBody* rb = nullptr;
};

}  // namespace orbit
