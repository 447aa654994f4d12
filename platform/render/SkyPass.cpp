/*
 * Fills the background with one triangle, coloured by the environment's sky colours and stars.
 * Draw sets the depth, blend and cull state it needs, so it can follow the solids or run alone,
 * and turns depth writes back on at the end.
 */
#include "platform/render/SkyPass.h"

#include "platform/loop/World.h"
#include "platform/render/RenderContext.h"
#include "platform/render/Renderer.h"
#include "platform/render/Shaders.h"

namespace orbit {

SkyPass::SkyPass(RenderContext& context) : context_(context) {
    Init();
}

SkyPass::~SkyPass() {
    context_.gl.DeleteProgram(program_.id);
    context_.gl.DeleteVertexArrays(1, &emptyVertexArray_);
}

void SkyPass::Init() {
    program_ = LinkProgram(context_, "sky", shaders::kSkyVertex, shaders::kSkyFragment);
    context_.gl.GenVertexArrays(1, &emptyVertexArray_);
}

void SkyPass::Draw(const Environment& env, RenderStats& stats) {
    const GlApi& gl = context_.gl;
    gl.Enable(GL_DEPTH_TEST);
    // Sky on the far plane has the same depth as a cleared pixel, which GL_LESS would reject.
    gl.DepthFunc(GL_LEQUAL);
    gl.DepthMask(GL_FALSE);
    gl.Disable(GL_BLEND);
    gl.Disable(GL_CULL_FACE);
    gl.UseProgram(program_.id);
    gl.Uniform3fv(program_.Uniform(gl, "uSkyTop"), 1, &env.skyTop.x);
    gl.Uniform3fv(program_.Uniform(gl, "uSkyBottom"), 1, &env.skyBottom.x);
    gl.Uniform1f(program_.Uniform(gl, "uStars"), context_.plain ? 0.0f : env.stars);
    // The triangle has no vertex attributes, but a core profile still refuses to draw without a
    // vertex array bound.
    gl.BindVertexArray(emptyVertexArray_);
    gl.DrawArrays(GL_TRIANGLES, 0, 3);
    gl.DepthMask(GL_TRUE);
    stats.drawCalls++;
}

}  // namespace orbit
