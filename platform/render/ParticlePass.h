#pragma once

#include <cstddef>
#include <vector>

#include "platform/render/ShaderProgram.h"

namespace orbit {

class Camera;
class World;
struct RenderContext;
struct RenderStats;

/// Every live particle as a soft, fogged quad facing the camera, blended in one call.
class ParticlePass {
public:
    explicit ParticlePass(RenderContext& context);
    ~ParticlePass();
    ParticlePass(const ParticlePass&) = delete;
    ParticlePass& operator=(const ParticlePass&) = delete;

    /// Makes the pass's GL objects in the current context, forgetting (not deleting) any before.
    void Init();
    void Draw(World& world, const Camera& camera, const glm::mat4& viewProjection,
              RenderStats& stats);

private:
    struct Instance {
        Vec4 positionSize;
        Vec4 color;
    };

    RenderContext& context_;
    ShaderProgram program_;
    GLuint vertexArray_ = 0, buffer_ = 0;
    size_t capacity_ = 0;
    std::vector<Instance> particles_;
};

}  // namespace orbit
