#pragma once

#include <cstddef>
#include <memory>

#include "platform/render/GlApi.h"
#include "platform/render/GpuResources.h"
#include "platform/scene/SceneObject.h"

namespace orbit {

class Texture;
class Window;

/// What the renderer's passes share: the window and its GL entry points, the device that owns this
/// context's GL objects, the look asked for, and the uploads every pass makes.
struct RenderContext {
    Window& window;
    const GlApi& gl;
    std::shared_ptr<GpuDevice> device = std::make_shared<GpuDevice>();
    bool plain = false;  ///< without the finished look (see `Renderer::SetPlainLook`)

    explicit RenderContext(Window& w);

    /// Per-instance vec4 attributes [first, first + count) read from the bound array buffer at
    /// `offset`.
    void InstanceAttributes(GLuint first, GLuint count, GLsizei stride, size_t offset) const;
    /// Grows `buffer` to hold `bytes` and uploads `data` into it.
    void Upload(GLuint buffer, size_t& capacity, const void* data, size_t bytes) const;
    /// Binds `texture` (white where null) to unit 0, uploading it first where it changed.
    void Bind(const Texture* texture) const;
    /// Deletes the GL objects of meshes and textures freed since the last frame.
    void DeleteDead() const;
};

/// Whether a component on `o` is drawn this frame.
inline bool Drawable(const SceneObject& o) {
    return !o.IsDestroyed() && o.ActiveInHierarchy();
}

}  // namespace orbit
