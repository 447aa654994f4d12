/*
 * Shuts down a body that has hit something and schedules its removal, leaving the object in the
 * scene for the delay.
 */
#include "world/Impact.h"

#include "core/FauxGravityBody.h"
#include "platform/audio/AudioSource.h"
#include "platform/physics/Collider.h"
#include "platform/render/ParticleSystem.h"

namespace orbit {

void StopOnImpact(FauxGravityBody& body, SphereCollider* collider, ParticleSystem* trail,
                  float removeAfter) {
    if (collider)
        collider->SetEnabled(false);
    if (trail)
        trail->Stop();
    // Meteor::OnContact tests this flag, so disabling the body also makes later contacts do
    // nothing.
    body.SetEnabled(false);
    if (auto* source = body.Object().GetComponent<AudioSource>())
        source->Stop();
    body.GetWorld().Destroy(body.Object(), removeAfter);
}

}  // namespace orbit
