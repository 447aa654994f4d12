/*
 * Enters the shadow in its world's RenderSet and takes it out again, with `registered_` keeping
 * each step from running twice in a row.
 */
#include "platform/render/ContactShadow.h"

#include "platform/render/RenderSet.h"
#include "platform/scene/SceneObject.h"

namespace orbit {

void ContactShadow::OnEnterWorld() {
    if (registered_)
        return;
    GetWorld().System<RenderSet>().Add(*this);
    registered_ = true;
}

void ContactShadow::OnLeaveWorld() {
    if (!registered_)
        return;
    GetWorld().System<RenderSet>().Remove(*this);
    registered_ = false;
}

}  // namespace orbit
