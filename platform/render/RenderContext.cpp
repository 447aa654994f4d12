/*
 * Holds the GL work the passes have in common: instance attributes, growing stream buffers,
 * textures uploaded on demand and the deletion of dead objects. Buffers belong to the passes,
 * which hand in the name together with its capacity, while a texture carries its own `Gpu` record,
 * tagged with the device that made it. `DeleteDead` empties the device's lists of names and needs
 * that device's context current.
 */
#include "platform/render/RenderContext.h"

#include <algorithm>

#include "platform/render/Texture.h"
#include "platform/render/Window.h"

namespace orbit {

RenderContext::RenderContext(Window& w) : window(w), gl(w.Gl()) {}

void RenderContext::InstanceAttributes(GLuint first, GLuint count, GLsizei stride,
                                       size_t offset) const {
    for (GLuint i = 0; i < count; ++i) {
        gl.EnableVertexAttribArray(first + i);
        gl.VertexAttribPointer(first + i, 4, GL_FLOAT, GL_FALSE, stride,
                               reinterpret_cast<const void*>(offset + i * sizeof(float[4])));
        // A divisor of 1 steps the attribute once per instance, so all four corners of a quad read
        // the same record.
        gl.VertexAttribDivisor(first + i, 1);
    }
}

void RenderContext::Upload(GLuint buffer, size_t& capacity, const void* data, size_t bytes) const {
    gl.BindBuffer(GL_ARRAY_BUFFER, buffer);
    if (bytes > capacity) {
        // At least doubling keeps reallocations rare as the load creeps up: with 640 bytes held, a
        // request for 704 allocates 1280. The capacity never shrinks.
        capacity = std::max(bytes, capacity * 2);
        gl.BufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(capacity), nullptr, GL_STREAM_DRAW);
    }
    if (bytes > 0)
        gl.BufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), data);
}

void RenderContext::Bind(const Texture* texture) const {
    const Texture& t = texture ? *texture : *Texture::White();
    // A name made under another device means nothing in this context, so the record is released
    // and a new one made below.
    if (t.gpu && t.gpu->device != device) {
        ReleaseGpu(t.gpu);
        t.gpu = nullptr;
    }
    if (!t.gpu) {
        t.gpu = new Texture::Gpu{device};
        gl.GenTextures(1, &t.gpu->texture);
    }
    gl.ActiveTexture(GL_TEXTURE0);
    gl.BindTexture(GL_TEXTURE_2D, t.gpu->texture);
    // The pixels are sent again only when the texture's version has moved on from the one last
    // uploaded.
    if (t.gpu->version == t.Version())
        return;
    gl.PixelStorei(GL_UNPACK_ALIGNMENT, 1);
    gl.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, t.Width(), t.Height(), 0, GL_RGBA, GL_UNSIGNED_BYTE,
                  t.Pixels().data());
    // Only level 0 is uploaded, and GL's default minifying filter expects mipmaps, without which
    // the texture would be incomplete.
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    t.gpu->version = t.Version();
}

void RenderContext::DeleteDead() const {
    GpuDevice& d = *device;
    if (!d.deadBuffers.empty())
        gl.DeleteBuffers(static_cast<GLsizei>(d.deadBuffers.size()), d.deadBuffers.data());
    if (!d.deadVertexArrays.empty())
        gl.DeleteVertexArrays(static_cast<GLsizei>(d.deadVertexArrays.size()),
                              d.deadVertexArrays.data());
    if (!d.deadTextures.empty())
        gl.DeleteTextures(static_cast<GLsizei>(d.deadTextures.size()), d.deadTextures.data());
    // Names left in the lists would be deleted again next time, when GL may have given them to new
    // objects.
    d.deadBuffers.clear();
    d.deadVertexArrays.clear();
    d.deadTextures.clear();
}

}  // namespace orbit
