#pragma once

namespace orbit {

class FauxGravityBody;
class ParticleSystem;
class SphereCollider;

/// What a meteor and a rocket do at their first contact: the collider, the trail's emission, the
/// planet's pull and the object's sound stop, and the object goes `removeAfter` seconds later.
void StopOnImpact(FauxGravityBody& body, SphereCollider* collider, ParticleSystem* trail,
                  float removeAfter);

}  // namespace orbit
