/*
 * Restarts from the small scale whenever it is enabled, then grows each frame until the time is
 * up.
 */
#include "platform/ui/PopIn.h"

#include <algorithm>

namespace orbit {

void PopIn::OnEnabled() {
    elapsed_ = 0.0f;
    done_ = false;
    GetTransform().SetLocalScale(Vec3(fromScale, fromScale, 1.0f));
}

void PopIn::OnFrame() {
    if (done_)
        return;
    elapsed_ += GetWorld().GetTime().uiDeltaTime;
    const float t = seconds > 0.0f ? std::min(elapsed_ / seconds, 1.0f) : 1.0f;
    // Fast first, slow at the end: at t = 0.5 it is already 0.75.
    const float eased = 1.0f - (1.0f - t) * (1.0f - t);
    const float scale = fromScale + (1.0f - fromScale) * eased;
    GetTransform().SetLocalScale(Vec3(scale, scale, 1.0f));
    done_ = t >= 1.0f;
}

}  // namespace orbit
