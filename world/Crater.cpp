/*
 * Scales the object down frame by frame, then plays its vanishing animation and removes it.
 */
#include "world/Crater.h"

#include "platform/render/Animator.h"

namespace orbit {

void Crater::OnFrame() {
    if (isVanishing)
        return;
    Transform& t = GetTransform();
    // The loss is a share of the current size: at 0.05 a crater of scale 1 halves in about 14
    // seconds.
    const Vec3 scale = t.LocalScale() * (1.0f - shrinkSpeed * GetWorld().GetTime().deltaTime);
    t.SetLocalScale(scale);
    if (scale.x <= 0.5f) {
        // Set once, so the trigger and the delayed removal are not repeated in the frames until
        // the object goes.
        isVanishing = true;
        if (auto* animator = Object().GetComponent<Animator>())
            animator->SetTrigger("Vanish");
        GetWorld().Destroy(Object(), 0.3f);
    }
}

}  // namespace orbit
