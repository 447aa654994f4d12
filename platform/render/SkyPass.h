#pragma once

#include "platform/render/ShaderProgram.h"

namespace orbit {

struct Environment;
struct RenderContext;
struct RenderStats;

/// The sky gradient with its stars where nothing solid was drawn: after the solids, on the far
/// plane, so that its pixels are shaded once and only where it shows.
class SkyPass {
public:
    explicit SkyPass(RenderContext& context);
    ~SkyPass();
    SkyPass(const SkyPass&) = delete;
    SkyPass& operator=(const SkyPass&) = delete;

    /// Makes the pass's GL objects in the current context, forgetting (not deleting) any before.
    void Init();
    void Draw(const Environment& env, RenderStats& stats);

private:
    RenderContext& context_;
    ShaderProgram program_;
    GLuint emptyVertexArray_ = 0;
};

}  // namespace orbit
