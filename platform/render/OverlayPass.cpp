/*
 * Draws the world's `Overlay2D` layer with instanced quads. Each `Draw` has the layer rebuild its
 * list, turns every quad into one `Instance` at the same index, uploads them all at once and then
 * issues a call per run of equal texture. The program, vertex array and buffer come from `Init`
 * and are reused from frame to frame, while `capacity_` follows the size of the buffer's storage.
 */
#include "platform/render/OverlayPass.h"

#include "platform/loop/World.h"
#include "platform/render/Overlay2D.h"
#include "platform/render/RenderContext.h"
#include "platform/render/Renderer.h"
#include "platform/render/Shaders.h"

namespace orbit {

OverlayPass::OverlayPass(RenderContext& context) : context_(context) {
    Init();
}

OverlayPass::~OverlayPass() {
    context_.gl.DeleteProgram(program_.id);
    context_.gl.DeleteVertexArrays(1, &vertexArray_);
    context_.gl.DeleteBuffers(1, &buffer_);
}

void OverlayPass::Init() {
    const GlApi& gl = context_.gl;
    program_ = LinkProgram(context_, "overlay", shaders::kOverlayVertex, shaders::kOverlayFragment);
    // A new buffer name has no storage, so a capacity kept from an earlier one would make `Upload`
    // skip the allocation.
    capacity_ = 0;
    gl.GenVertexArrays(1, &vertexArray_);
    gl.GenBuffers(1, &buffer_);
    gl.BindVertexArray(vertexArray_);
    gl.BindBuffer(GL_ARRAY_BUFFER, buffer_);
    // Centre and size, uv rectangle, colour, rotation and fill.
    context_.InstanceAttributes(0, 4, sizeof(Instance), 0);
    gl.BindVertexArray(0);
    gl.UseProgram(program_.id);
    // Unit 0 is where `RenderContext::Bind` puts each texture, so setting the sampler once is
    // enough.
    gl.Uniform1i(program_.Uniform(gl, "uTexture"), 0);
}

void OverlayPass::Draw(World& world, Vec2 screen, RenderStats& stats) {
    Overlay2D* layer = world.FindSystem<Overlay2D>();
    if (!layer)
        return;
    layer->Fill(world);
    const std::vector<Quad2D>& quads = layer->Quads();
    if (quads.empty())
        return;
    overlay_.resize(quads.size());
    for (size_t i = 0; i < quads.size(); ++i) {
        const Quad2D& q = quads[i];
        overlay_[i] = {Vec4(q.center, q.size), Vec4(q.uvMin, q.uvMax), q.color,
                       Vec4(q.rotationDegrees * kDegToRad, q.radialFill, 0, 0)};
    }
    const GlApi& gl = context_.gl;
    context_.Upload(buffer_, capacity_, overlay_.data(), overlay_.size() * sizeof(Instance));
    gl.UseProgram(program_.id);
    gl.Uniform2f(program_.Uniform(gl, "uScreenSize"), screen.x, screen.y);
    // Without the depth test the push order alone decides what covers what. It stays off on
    // return, so a later pass that needs it must enable it, as `ParticlePass::Draw` does.
    gl.Disable(GL_DEPTH_TEST);
    gl.Enable(GL_BLEND);
    gl.BlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    gl.BindVertexArray(vertexArray_);
    gl.BindBuffer(GL_ARRAY_BUFFER, buffer_);
    // Consecutive quads with one texture go in one call; push order is kept.
    for (size_t first = 0; first < quads.size();) {
        size_t end = first + 1;
        while (end < quads.size() && quads[end].texture == quads[first].texture)
            ++end;
        // Moves the attributes to the run's first record, as each call counts its instances from
        // 0. Textures A A B A make three calls, the last from byte 3 * 64 = 192.
        context_.InstanceAttributes(0, 4, sizeof(Instance), first * sizeof(Instance));
        context_.Bind(quads[first].texture);
        gl.DrawArraysInstanced(GL_TRIANGLE_STRIP, 0, 4, static_cast<GLsizei>(end - first));
        stats.drawCalls++;
        stats.instances += static_cast<int>(end - first);
        stats.triangles += static_cast<int>(end - first) * 2;
        first = end;
    }
    gl.Disable(GL_BLEND);
}

}  // namespace orbit
