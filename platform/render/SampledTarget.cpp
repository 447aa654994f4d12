/*
 * Keeps an offscreen framebuffer with multisampled colour and depth, made on the first Bind and
 * remade when the size changes. A frame calls Bind, draws, then calls Resolve, which copies the
 * colour into the window and leaves the window bound. A sample count of 0 means there is no
 * target, and Bind then returns false so that the caller draws straight into the window.
 */
#include "platform/render/SampledTarget.h"

#include <algorithm>
#include <tuple>

#include "platform/render/RenderContext.h"
#include "platform/render/SoftwareRenderer.h"

namespace orbit {

namespace {

constexpr int kSamples = 4;  // per pixel, where the context offers that many

}  // namespace

SampledTarget::SampledTarget(RenderContext& context) : context_(context) {
    Init();
}

SampledTarget::~SampledTarget() {
    Delete();
}

void SampledTarget::Init() {
    const GlApi& gl = context_.gl;
    framebuffer_ = color_ = depth_ = 0;
    size_ = Vec2(0.0f);
    GLint maxSamples = 0;
    gl.GetIntegerv(GL_MAX_SAMPLES, &maxSamples);
    const auto* name = reinterpret_cast<const char*>(gl.GetString(GL_RENDERER));
    const bool software = name && IsSoftwareRenderer(name);
    // A context offering 8 samples gives 4, one offering 2 gives 2, and one offering 1 gives 0,
    // since a single sample smooths nothing.
    samples_ = maxSamples >= 2 && !software ? std::min(maxSamples, kSamples) : 0;
}

bool SampledTarget::Bind(Vec2 size) {
    if (samples_ == 0)
        return false;
    const GlApi& gl = context_.gl;
    // Delete sets size_ back to zero, so this test also rebuilds a target that Resolve dropped to
    // change its format.
    if (size != size_) {
        Delete();
        gl.GenFramebuffers(1, &framebuffer_);
        gl.GenRenderbuffers(1, &color_);
        gl.GenRenderbuffers(1, &depth_);
        gl.BindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
        const auto w = static_cast<GLsizei>(size.x), h = static_cast<GLsizei>(size.y);
        for (const auto& [buffer, format, attachment] :
             {std::tuple{color_, colorFormat_, GLenum(GL_COLOR_ATTACHMENT0)},
              std::tuple{depth_, GLenum(GL_DEPTH_COMPONENT24), GLenum(GL_DEPTH_ATTACHMENT)}}) {
            gl.BindRenderbuffer(GL_RENDERBUFFER, buffer);
            gl.RenderbufferStorageMultisample(GL_RENDERBUFFER, samples_, format, w, h);
            gl.FramebufferRenderbuffer(GL_FRAMEBUFFER, attachment, GL_RENDERBUFFER, buffer);
        }
        size_ = size;
        if (gl.CheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
            Delete();
            // The caller goes on drawing after a failure, so the window has to be the bound
            // framebuffer again.
            gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
            samples_ = 0;
            return false;
        }
    }
    gl.BindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    return true;
}

void SampledTarget::Resolve() {
    const GlApi& gl = context_.gl;
    const auto w = static_cast<GLint>(size_.x), h = static_cast<GLint>(size_.y);
    gl.BindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer_);
    gl.BindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    // Both rectangles are the same size because a multisampled blit cannot scale. Depth is not
    // copied, so the overlay meets the window's own cleared depth.
    gl.BlitFramebuffer(0, 0, w, h, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
    // A window refuses the resolve from a target of another format: windows are 8-bit RGB here
    // and RGBA in the browser. Where neither serves, the world is drawn with one sample from the
    // next frame on.
    if (resolveChecked_)
        return;
    resolveChecked_ = true;
    if (gl.GetError() == GL_NO_ERROR)
        return;
    Delete();
    if (colorFormat_ == GL_RGB8) {
        colorFormat_ = GL_RGBA8;
        // The next frame builds an RGBA8 target and is checked once more; if that is refused too,
        // the other branch sets the samples to 0.
        resolveChecked_ = false;
    } else {
        samples_ = 0;
    }
}

void SampledTarget::Delete() {
    const GlApi& gl = context_.gl;
    if (framebuffer_)
        gl.DeleteFramebuffers(1, &framebuffer_);
    const GLuint buffers[] = {color_, depth_};
    // Both renderbuffers are made together, so color_ stands for the pair.
    if (color_)
        gl.DeleteRenderbuffers(2, buffers);
    framebuffer_ = color_ = depth_ = 0;
    size_ = Vec2(0.0f);
}

}  // namespace orbit
