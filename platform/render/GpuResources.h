#pragma once

#include <memory>
#include <vector>

#include "platform/render/GlApi.h"
#include "platform/render/Mesh.h"
#include "platform/render/Texture.h"

namespace orbit {

/// GL objects belong to one renderer's context. Meshes and textures can outlive it (shared
/// statics, content caches), so their GPU state points back at this and queues its names for
/// deletion here while the renderer lives; once it is gone the context takes them with it.
struct GpuDevice {
    bool alive = true;
    std::vector<GLuint> deadBuffers;
    std::vector<GLuint> deadVertexArrays;
    std::vector<GLuint> deadTextures;
};

struct Mesh::Gpu {
    std::shared_ptr<GpuDevice> device;
    GLuint vertexArray = 0;
    GLuint vertexBuffer = 0;
    GLuint indexBuffer = 0;
    GLsizei indexCount = 0;
    float radius = 0.0f;  ///< bounding radius about the mesh origin, for culling
    uint32_t version = 0;
};

struct Texture::Gpu {
    std::shared_ptr<GpuDevice> device;
    GLuint texture = 0;
    uint32_t version = 0;
};

/// Hands the GL names of `gpu` back to its device and frees it.
void ReleaseGpu(Mesh::Gpu* gpu);
void ReleaseGpu(Texture::Gpu* gpu);

}  // namespace orbit
