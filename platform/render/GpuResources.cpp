/*
 * Frees the GPU state of a mesh or texture, first queuing its GL names on the device if that is
 * still alive; null is ignored.
 */
#include "platform/render/GpuResources.h"

namespace orbit {

void ReleaseGpu(Mesh::Gpu* gpu) {
    if (!gpu)
        return;
    if (gpu->device->alive) {
        gpu->device->deadBuffers.push_back(gpu->vertexBuffer);
        gpu->device->deadBuffers.push_back(gpu->indexBuffer);
        gpu->device->deadVertexArrays.push_back(gpu->vertexArray);
    }
    delete gpu;
}

void ReleaseGpu(Texture::Gpu* gpu) {
    if (!gpu)
        return;
    if (gpu->device->alive)
        gpu->device->deadTextures.push_back(gpu->texture);
    delete gpu;
}

}  // namespace orbit
