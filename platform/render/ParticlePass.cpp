/*
 * Gathers the live particles of every drawable system into one list of world positions, sizes and
 * colours, then draws them as instanced quads in a single blended call. `ParticleSystem` works out
 * the values per particle, while the camera's right and up vectors go to the program once for all
 * of them. The list is rebuilt by each `Draw`, its memory being reused.
 */
#include "platform/render/ParticlePass.h"

#include <string>

#include "platform/loop/World.h"
#include "platform/render/Camera.h"
#include "platform/render/RenderContext.h"
#include "platform/render/RenderSet.h"
#include "platform/render/Renderer.h"
#include "platform/render/Shaders.h"

namespace orbit {

ParticlePass::ParticlePass(RenderContext& context) : context_(context) {
    Init();
}

ParticlePass::~ParticlePass() {
    context_.gl.DeleteProgram(program_.id);
    context_.gl.DeleteVertexArrays(1, &vertexArray_);
    context_.gl.DeleteBuffers(1, &buffer_);
}

void ParticlePass::Init() {
    const GlApi& gl = context_.gl;
    program_ = LinkProgram(context_, "particle", shaders::kParticleVertex,
                           std::string(shaders::kFog) + shaders::kParticleFragment);
    // Makes the next `Upload` allocate storage for the buffer generated below.
    capacity_ = 0;
    gl.GenVertexArrays(1, &vertexArray_);
    gl.GenBuffers(1, &buffer_);
    gl.BindVertexArray(vertexArray_);
    gl.BindBuffer(GL_ARRAY_BUFFER, buffer_);
    // The vertex array records the buffer's name and these offsets, so `Draw` need not set them
    // again, even after `Upload` gives the same buffer larger storage.
    context_.InstanceAttributes(0, 2, sizeof(Instance), 0);  // position and size, then colour
    gl.BindVertexArray(0);
}

void ParticlePass::Draw(World& world, const Camera& camera, const glm::mat4& viewProjection,
                        RenderStats& stats) {
    particles_.clear();
    for (const ParticleSystem* ps : world.System<RenderSet>().ParticleSystems()) {
        if (!Drawable(ps->Object()))
            continue;
        for (const ParticleSystem::Particle& p : ps->Particles())
            particles_.push_back({Vec4(ps->WorldPosition(p), ps->SizeOf(p)), ps->ColorOf(p)});
    }
    // Returning here leaves the GL state and the statistics untouched.
    if (particles_.empty())
        return;
    const GlApi& gl = context_.gl;
    context_.Upload(buffer_, capacity_, particles_.data(), particles_.size() * sizeof(Instance));
    const Transform& t = camera.GetTransform();
    const Vec3 right = t.Right(), up = t.Up();
    gl.UseProgram(program_.id);
    gl.UniformMatrix4fv(program_.Uniform(gl, "uViewProjection"), 1, GL_FALSE,
                        &viewProjection[0][0]);
    gl.Uniform3fv(program_.Uniform(gl, "uCameraRight"), 1, &right.x);
    gl.Uniform3fv(program_.Uniform(gl, "uCameraUp"), 1, &up.x);
    SetFog(gl, program_, world.GetEnvironment(), t.Position());
    gl.Enable(GL_DEPTH_TEST);
    // Particles are tested against the scene's depth but do not write their own, or a near quad's
    // see-through parts would hide the particles drawn after it.
    gl.DepthMask(GL_FALSE);
    gl.Enable(GL_BLEND);
    gl.BlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    gl.BindVertexArray(vertexArray_);
    gl.DrawArraysInstanced(GL_TRIANGLE_STRIP, 0, 4, static_cast<GLsizei>(particles_.size()));
    // Writing must be on again for later passes, and because a depth clear obeys this mask too.
    gl.DepthMask(GL_TRUE);
    gl.Disable(GL_BLEND);
    stats.drawCalls++;
    stats.instances += static_cast<int>(particles_.size());
    stats.triangles += static_cast<int>(particles_.size()) * 2;
}

}  // namespace orbit
