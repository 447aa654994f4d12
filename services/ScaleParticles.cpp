/*
 * Updates the start size each frame, so later scale changes reach the particle system too.
 */
#include "services/ScaleParticles.h"

#include "platform/render/ParticleSystem.h"

namespace orbit {

void ScaleParticles::OnFrame() {
    if (auto* particles = Object().GetComponent<ParticleSystem>())
        particles->startSize = glm::length(GetTransform().LossyScale());
}

}  // namespace orbit
