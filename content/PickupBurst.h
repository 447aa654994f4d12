#pragma once

#include "platform/scene/Behaviour.h"

namespace orbit {

class Collider;

/// On the trigger of a coin or power-up: when the player drives into it, leaves a short burst at
/// its place, sparks flying out and a squashed copy of the pickup's colour, gone in half a second.
/// The burst is made of animated meshes, not particles, so it draws nothing from the game's random
/// generator.
class PickupBurst : public Behaviour {
public:
    void OnTrigger(Collider& other) override;
};

/// Builds the burst's template: sparks and a squashing ball in white, tinted per pickup.
void BuildPickupBurst(SceneObject& root);

}  // namespace orbit
