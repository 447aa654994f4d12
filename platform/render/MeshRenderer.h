#pragma once

#include <memory>

#include "platform/render/Material.h"
#include "platform/render/Mesh.h"
#include "platform/scene/Component.h"

namespace orbit {

/// Draws `mesh` with `material` at its object's world placement (position, rotation, scale). Drawn
/// only when enabled, its object is active in the hierarchy and both mesh and material are set.
class MeshRenderer : public Component {
public:
    MeshRenderer() = default;
    MeshRenderer(std::shared_ptr<Mesh> m, std::shared_ptr<Material> mat)
        : mesh(std::move(m)), material(std::move(mat)) {}

    std::shared_ptr<Mesh> mesh;
    std::shared_ptr<Material> material;

    bool Enabled() const { return enabled_; }
    void SetEnabled(bool enabled) { enabled_ = enabled; }
    /// Enabled, with mesh and material, and its object active in the hierarchy.
    bool IsVisible() const;

    void OnEnterWorld() override;
    void OnLeaveWorld() override;

private:
    bool enabled_ = true;
    int slot_ = -1;  // index in the world's render set while in a scene
    friend class RenderSet;
};

}  // namespace orbit
