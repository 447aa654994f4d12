#pragma once

#include <array>
#include <cstddef>
#include <vector>

#include "platform/render/Mesh.h"
#include "platform/render/Renderer.h"
#include "platform/render/ShaderProgram.h"

namespace orbit {

class Material;
class Texture;
class World;
struct Environment;
struct RenderContext;

/// Every visible mesh renderer, lit by one sun, the light of sky and ground and the point lights
/// that reach it, fogged. Renderers that share a mesh, texture, look and set of point lights go in
/// one instanced call. The solids are drawn first; the caller draws what goes behind the
/// transparent ones (shadows, sky) before `DrawTransparent`, which blends them back to front.
class MeshPass {
public:
    explicit MeshPass(RenderContext& context);
    ~MeshPass();
    MeshPass(const MeshPass&) = delete;
    MeshPass& operator=(const MeshPass&) = delete;

    /// Makes the pass's GL objects in the current context, forgetting (not deleting) any before.
    void Init();
    /// Gathers this frame's lights and the renderers in view into draws; false where none is.
    bool Prepare(World& world, const glm::mat4& viewProjection, Vec3 cameraPosition);
    void DrawSolid(const Environment& env, const glm::mat4& viewProjection, Vec3 cameraPosition,
                   RenderStats& stats);
    void DrawTransparent(RenderStats& stats);

private:
    struct Instance {
        glm::mat4 model;
        Vec4 tint;
        Vec4 emission;
    };
    struct DrawItem {
        bool transparent;
        const Mesh* mesh;
        const Texture* texture;
        bool unlit;
        float depth;  ///< from the camera to the nearest point of its bounds (negated: transparent)
        int lights;   ///< the point lights that reach it, one bit each
        const Material* material;
        glm::mat4 model;
    };
    struct Group {
        const Mesh* mesh;
        const Texture* texture;
        bool unlit;
        bool transparent;
        int lights;
        float depth;  ///< of its nearest item (solid) or its farthest (transparent, negated)
        size_t first;
        size_t count;
    };

    Mesh::Gpu& Upload(const Mesh& mesh);
    void CollectLights(World& world, Vec3 cameraPosition);
    int LightsReaching(Vec3 center, float radius) const;
    void SetLights(const Environment& env);
    void SetPointLights(int mask);
    void DrawGroup(const Group& g, RenderStats& stats);

    RenderContext& context_;
    ShaderProgram program_;
    GLuint instanceBuffer_ = 0;
    size_t instanceCapacity_ = 0;
    // The point lights of this frame: position and range.
    std::array<Vec4, Renderer::kMaxPointLights> pointSpheres_{};
    std::array<Vec3, Renderer::kMaxPointLights> pointColors_{};
    int pointCount_ = 0;
    Vec3 sunDirection_{0, -1, 0};
    Vec3 sunColor_{0.0f};
    std::vector<DrawItem> items_;
    std::vector<Group> groups_;
    std::vector<Instance> instances_;
    size_t firstTransparent_ = 0;  ///< in `groups_`
    int lightsSet_ = -1;           ///< the mask of point lights the program holds
};

}  // namespace orbit
