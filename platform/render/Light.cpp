/*
 * Enters the light in its world's RenderSet and takes it out again, with `registered_` keeping
 * each step from repeating.
 */
#include "platform/render/Light.h"

#include "platform/render/RenderSet.h"
#include "platform/scene/SceneObject.h"

namespace orbit {

void Light::OnEnterWorld() {
    if (registered_)
        return;
    GetWorld().System<RenderSet>().Add(*this);
    registered_ = true;
}

void Light::OnLeaveWorld() {
    if (!registered_)
        return;
    GetWorld().System<RenderSet>().Remove(*this);
    registered_ = false;
}

}  // namespace orbit
