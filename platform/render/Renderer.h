#pragma once

#include <memory>

#include "platform/loop/World.h"
#include "platform/scene/Math.h"

namespace orbit {

class Window;

/// Counts of the last frame drawn.
struct RenderStats {
    int drawCalls = 0;
    int instances = 0;  ///< mesh copies, particles and overlay quads drawn
    int triangles = 0;
};

/// Draws a world into a window: the sky gradient with its stars, every visible mesh renderer lit by
/// one sun, the light of sky and ground and up to `kMaxPointLights` point lights, fog, contact
/// shadows, particles (multisampled where the context offers it on a GPU), then the 2D overlay.
/// Renderers that share a mesh and texture are drawn together in one instanced call, so draw calls
/// do not grow with the number of objects. The view is the camera on the active object tagged
/// "MainCamera", else the first active camera; without one only the sky and the overlay are drawn.
/// The world runs the same without a renderer: the only thing a frame writes back is the world's
/// screen size.
class Renderer {
public:
    static constexpr int kMaxPointLights = 8;

    /// `window`'s context must be current and outlive the renderer.
    explicit Renderer(Window& window);
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    /// Draws one frame of `world` into the window's back buffer (call `Window::Present()` after).
    /// Sets the world's screen size to the window's drawable size first.
    void Render(World& world);
    /// Draws without the finished look (multisampling, hemisphere light, contact shadows, stars)
    /// as the first renderer did: a baseline for benchmarks.
    void SetPlainLook(bool plain);
    /// Samples per pixel of the world's smooth edges: 4 where the context offers them, fewer
    /// where it offers fewer, 0 where it offers none or is a software renderer (see
    /// `IsSoftwareRenderer`). The overlay is drawn with one.
    int Samples() const;
    /// Draws a frame that only clears to `color` (a baseline for benchmarks).
    void RenderClear(Vec3 color);
    /// Waits until the GPU has finished the frame (benchmarks).
    void Finish();
    /// After the GL context was lost and restored (a browser's WebGL under memory pressure):
    /// forgets every GL object of the lost context, deleting none, and builds its own again.
    /// Meshes, textures and glyph atlases upload again when next drawn.
    void RebuildAfterContextLoss();
    const RenderStats& Stats() const { return stats_; }

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
    RenderStats stats_;
};

}  // namespace orbit
