#pragma once

#include "platform/render/GlApi.h"
#include "platform/scene/Math.h"

namespace orbit {

struct RenderContext;

/// The multisampled target the world is drawn into, then resolved into the window before the
/// overlay (whose quads need no smoothing); none where the context offers no samples or draws on
/// the CPU.
class SampledTarget {
public:
    explicit SampledTarget(RenderContext& context);
    ~SampledTarget();
    SampledTarget(const SampledTarget&) = delete;
    SampledTarget& operator=(const SampledTarget&) = delete;

    /// Reads what the current context offers, forgetting (not deleting) any target before.
    void Init();
    /// Samples per pixel, 0 without a target (see `Renderer::Samples`).
    int Samples() const { return samples_; }
    /// Binds the target at `size`, made or remade as needed; false where it cannot be made (then
    /// there are no samples from here on).
    bool Bind(Vec2 size);
    /// Resolves the target into the window's back buffer and draws there again.
    void Resolve();

private:
    void Delete();

    RenderContext& context_;
    int samples_ = 0;
    GLuint framebuffer_ = 0, color_ = 0, depth_ = 0;
    Vec2 size_{0.0f};
    bool resolveChecked_ = false;
    GLenum colorFormat_ = GL_RGB8;  // the window's own, which the resolve must match
};

}  // namespace orbit
