#pragma once

#include <cstddef>
#include <vector>

#include "platform/render/ShaderProgram.h"

namespace orbit {

class World;
struct RenderContext;
struct RenderStats;

/// The contact shadows on the ground, soft discs over the solids drawn so far, in one call.
class ShadowPass {
public:
    explicit ShadowPass(RenderContext& context);
    ~ShadowPass();
    ShadowPass(const ShadowPass&) = delete;
    ShadowPass& operator=(const ShadowPass&) = delete;

    /// Makes the pass's GL objects in the current context, forgetting (not deleting) any before.
    void Init();
    void Draw(World& world, const glm::mat4& viewProjection, Vec3 cameraPosition,
              RenderStats& stats);

private:
    struct Instance {
        Vec4 centreRadius;
        Vec4 normalAlpha;
    };

    RenderContext& context_;
    ShaderProgram program_;
    GLuint vertexArray_ = 0, buffer_ = 0;
    size_t capacity_ = 0;
    std::vector<Instance> shadows_;
};

}  // namespace orbit
