#pragma once

#include "core/FauxGravityBody.h"

namespace orbit {

class ParticleSystem;
class SphereCollider;

/// A falling meteor: at its first contact it leaves its impact object, goes still and silent, and
/// is removed 4 seconds later.
class Meteor : public FauxGravityBody {
public:
    const Template* explosion = nullptr;
    Ref<SphereCollider> sphereCol;
    Ref<ParticleSystem> trail;

    void OnContact(const Contact& contact) override;
};

}  // namespace orbit
