/*
 * Lists the renderer in its world's RenderSet between entering and leaving; a negative `slot_`
 * means unlisted, so a repeated enter or leave does nothing.
 */
#include "platform/render/MeshRenderer.h"

#include "platform/render/RenderSet.h"
#include "platform/scene/SceneObject.h"

namespace orbit {

bool MeshRenderer::IsVisible() const {
    return enabled_ && mesh && material && Object().ActiveInHierarchy();
}

void MeshRenderer::OnEnterWorld() {
    if (slot_ < 0)
        GetWorld().System<RenderSet>().Add(*this);
}

void MeshRenderer::OnLeaveWorld() {
    if (slot_ >= 0)
        GetWorld().System<RenderSet>().Remove(*this);
}

}  // namespace orbit
