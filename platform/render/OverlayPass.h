#pragma once

#include <cstddef>
#include <vector>

#include "platform/render/ShaderProgram.h"

namespace orbit {

class World;
struct RenderContext;
struct RenderStats;

/// The world's 2D overlay (`Overlay2D`): textured, tinted, rotated quads in screen pixels, each
/// optionally filled only part of the way round; a call per run of quads with one texture.
class OverlayPass {
public:
    explicit OverlayPass(RenderContext& context);
    ~OverlayPass();
    OverlayPass(const OverlayPass&) = delete;
    OverlayPass& operator=(const OverlayPass&) = delete;

    /// Makes the pass's GL objects in the current context, forgetting (not deleting) any before.
    void Init();
    void Draw(World& world, Vec2 screen, RenderStats& stats);

private:
    struct Instance {
        Vec4 centerSize;
        Vec4 uvRect;
        Vec4 color;
        Vec4 rotationFill;
    };

    RenderContext& context_;
    ShaderProgram program_;
    GLuint vertexArray_ = 0, buffer_ = 0;
    size_t capacity_ = 0;
    std::vector<Instance> overlay_;
};

}  // namespace orbit
