/*
 * Hands the parent object's power-up to the manager when the player enters the trigger, plays its
 * pickup sound and destroys its object.
 */
#include "services/TakeablePowerUp.h"

#include "platform/audio/AudioSystem.h"
#include "platform/physics/Collider.h"
#include "services/CustomizablePowerUp.h"
#include "services/PowerUpManager.h"

namespace orbit {

void TakeablePowerUp::OnFirstFrame() {
    if (SceneObject* parent = Object().Parent())
        customPowerUp = parent->HandleTo(parent->GetComponent<CustomizablePowerUp>());
}

void TakeablePowerUp::OnTrigger(Collider& other) {
    if (!other.Object().CompareTag("Player") || !customPowerUp)
        return;
    // Without a manager the pickup stays in the world, since nothing has been taken yet.
    PowerUpManager* manager = PowerUpManager::Instance();
    if (!manager)
        return;
    CustomizablePowerUp& taken = *customPowerUp;
    manager->Add(taken);
    World& w = GetWorld();
    if (taken.pickUpSound)
        w.System<AudioSystem>().PlayClipAtPoint(taken.pickUpSound, GetTransform().Position());
    // Last, because taken is read until here.
    w.Destroy(taken.Object());
}

}  // namespace orbit
