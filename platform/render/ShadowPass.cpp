/*
 * Draws soft discs where objects stand over a spherical ground. Draw projects each drawable
 * ContactShadow onto the sphere, fades and widens it with height, drops what is out of view, and
 * sends the rest as instances of one quad. It runs after the solids, whose depth it tests against
 * but leaves unchanged, and does nothing in the plain look.
 */
#include "platform/render/ShadowPass.h"

#include <algorithm>

#include "platform/loop/World.h"
#include "platform/render/Frustum.h"
#include "platform/render/RenderContext.h"
#include "platform/render/RenderSet.h"
#include "platform/render/Renderer.h"
#include "platform/render/Shaders.h"

namespace orbit {

ShadowPass::ShadowPass(RenderContext& context) : context_(context) {
    Init();
}

ShadowPass::~ShadowPass() {
    context_.gl.DeleteProgram(program_.id);
    context_.gl.DeleteVertexArrays(1, &vertexArray_);
    context_.gl.DeleteBuffers(1, &buffer_);
}

void ShadowPass::Init() {
    const GlApi& gl = context_.gl;
    program_ = LinkProgram(context_, "shadow", shaders::kShadowVertex, shaders::kShadowFragment);
    // The new buffer has no storage yet, so the capacity kept for the old one must not carry over.
    capacity_ = 0;
    gl.GenVertexArrays(1, &vertexArray_);
    gl.GenBuffers(1, &buffer_);
    gl.BindVertexArray(vertexArray_);
    gl.BindBuffer(GL_ARRAY_BUFFER, buffer_);
    context_.InstanceAttributes(0, 2, sizeof(Instance), 0);
    gl.BindVertexArray(0);
}

void ShadowPass::Draw(World& world, const glm::mat4& viewProjection, Vec3 cameraPosition,
                      RenderStats& stats) {
    if (context_.plain)
        return;
    const Environment& env = world.GetEnvironment();
    const Frustum frustum(viewProjection);
    shadows_.clear();
    for (const ContactShadow* s : world.System<RenderSet>().Shadows()) {
        if (!Drawable(s->Object()))
            continue;
        const Vec3 fromCentre = s->GetTransform().Position() - env.groundCentre;
        const float distance = glm::length(fromCentre);
        // At the centre of the ground there is no direction to project along, and the division
        // below would fail.
        if (distance < 1e-4f)
            continue;
        const float height = std::max(distance - env.groundRadius, 0.0f);
        // With a ground radius of 100, an object at distance 101 and a maxHeight of 4, height is 1
        // and fade 0.75. The disc is then 1.15 times its radius at 0.75 of its strength; on the
        // ground both factors are 1.
        const float fade = 1.0f - height / std::max(s->maxHeight, 1e-3f);
        if (fade <= 0.0f)
            continue;
        const Vec3 normal = fromCentre / distance;
        const Vec3 centre = env.groundCentre + normal * env.groundRadius;
        const float radius = s->radius * (1.6f - 0.6f * fade);
        // Tested with the widened radius, so a disc whose edge still reaches into view is kept.
        if (!frustum.Sees(centre, radius))
            continue;
        shadows_.push_back({Vec4(centre, radius), Vec4(normal, s->strength * fade)});
    }
    if (shadows_.empty())
        return;
    const GlApi& gl = context_.gl;
    context_.Upload(buffer_, capacity_, shadows_.data(), shadows_.size() * sizeof(Instance));
    gl.UseProgram(program_.id);
    gl.UniformMatrix4fv(program_.Uniform(gl, "uViewProjection"), 1, GL_FALSE,
                        &viewProjection[0][0]);
    gl.Uniform3fv(program_.Uniform(gl, "uCameraPosition"), 1, &cameraPosition.x);
    gl.Enable(GL_DEPTH_TEST);
    // Discs may overlap and the sky is drawn later, so they blend without writing depth. The mask
    // goes back on below, as the next clear of the depth needs it.
    gl.DepthMask(GL_FALSE);
    gl.Disable(GL_CULL_FACE);
    gl.Enable(GL_BLEND);
    gl.BlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    gl.BindVertexArray(vertexArray_);
    gl.DrawArraysInstanced(GL_TRIANGLE_STRIP, 0, 4, static_cast<GLsizei>(shadows_.size()));
    gl.Disable(GL_BLEND);
    gl.DepthMask(GL_TRUE);
    stats.drawCalls++;
    stats.instances += static_cast<int>(shadows_.size());
    stats.triangles += static_cast<int>(shadows_.size()) * 2;
}

}  // namespace orbit
