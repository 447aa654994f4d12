/*
 * Draws a frame in a fixed order: clear the window, draw the world into the multisampled target if
 * there is one, resolve that into the window, then draw the overlay on top. The target and the
 * passes are built on one RenderContext, whose plain flag switches the look. Without a camera only
 * the sky is drawn under the overlay.
 */
#include "platform/render/Renderer.h"

#include "platform/render/Camera.h"
#include "platform/render/MeshPass.h"
#include "platform/render/OverlayPass.h"
#include "platform/render/ParticlePass.h"
#include "platform/render/RenderContext.h"
#include "platform/render/RenderSet.h"
#include "platform/render/SampledTarget.h"
#include "platform/render/ShadowPass.h"
#include "platform/render/SkyPass.h"
#include "platform/render/Window.h"

namespace orbit {

struct Renderer::Impl {
    // Must stay the first member: the target and passes are built from it, and as members are
    // destroyed in reverse order it still exists while they delete their GL objects.
    RenderContext context;
    SampledTarget target{context};
    SkyPass sky{context};
    MeshPass meshes{context};
    ShadowPass shadows{context};
    ParticlePass particles{context};
    OverlayPass overlay{context};

    explicit Impl(Window& w) : context(w) {}

    ~Impl() {
        context.DeleteDead();
        context.device->alive = false;
    }

    static Camera* FindCamera(World& world) {
        // A tagged object without an enabled camera does not end the search; the list below is
        // tried next.
        if (SceneObject* tagged = world.FindWithTag("MainCamera"))
            if (Camera* c = tagged->GetComponent<Camera>(); c && c->Enabled())
                return c;
        for (Camera* c : world.System<RenderSet>().Cameras())
            if (c->Enabled() && Drawable(c->Object()))
                return c;
        return nullptr;
    }

    // The solids, then the shadows and the sky where nothing solid was drawn, then what is
    // transparent over both.
    void DrawWorld(World& world, const Camera& camera, Vec2 size, RenderStats& stats) {
        const glm::mat4 viewProjection =
            camera.ProjectionMatrix(size.x / size.y) * camera.ViewMatrix();
        const Vec3 position = camera.GetTransform().Position();
        const Environment& env = world.GetEnvironment();
        if (meshes.Prepare(world, viewProjection, position)) {
            meshes.DrawSolid(env, viewProjection, position, stats);
            shadows.Draw(world, viewProjection, position, stats);
            sky.Draw(env, stats);
            meshes.DrawTransparent(stats);
        } else {
            sky.Draw(env, stats);
        }
        particles.Draw(world, camera, viewProjection, stats);
    }
};

Renderer::Renderer(Window& window) : impl_(std::make_unique<Impl>(window)) {}

Renderer::~Renderer() = default;

void Renderer::Render(World& world) {
    Impl& r = *impl_;
    const GlApi& gl = r.context.gl;
    r.context.DeleteDead();
    stats_ = {};
    const Vec2 size = r.context.window.DrawableSize();
    // A window without area leaves the stats at zero, and DrawWorld can divide by the height.
    if (size.x <= 0.0f || size.y <= 0.0f)
        return;
    world.SetScreenSize(size);
    gl.Viewport(0, 0, static_cast<GLsizei>(size.x), static_cast<GLsizei>(size.y));
    // glClear obeys the depth mask, so with the mask off the last frame's depth would stay.
    gl.DepthMask(GL_TRUE);
    gl.ClearColor(0, 0, 0, 1);
    gl.Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    const bool sampled = !r.context.plain && r.target.Bind(size);
    // The target has buffers of its own, which the clear of the window did not touch.
    if (sampled)
        gl.Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    if (const Camera* camera = Impl::FindCamera(world))
        r.DrawWorld(world, *camera, size, stats_);
    else
        r.sky.Draw(world.GetEnvironment(), stats_);
    if (sampled)
        r.target.Resolve();
    r.overlay.Draw(world, size, stats_);
    gl.BindVertexArray(0);
}

void Renderer::SetPlainLook(bool plain) {
    impl_->context.plain = plain;
}

int Renderer::Samples() const {
    return impl_->target.Samples();
}

void Renderer::RenderClear(Vec3 color) {
    const GlApi& gl = impl_->context.gl;
    stats_ = {};
    const Vec2 size = impl_->context.window.DrawableSize();
    gl.Viewport(0, 0, static_cast<GLsizei>(size.x), static_cast<GLsizei>(size.y));
    gl.DepthMask(GL_TRUE);
    gl.ClearColor(color.x, color.y, color.z, 1);
    gl.Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

void Renderer::RebuildAfterContextLoss() {
    Impl& r = *impl_;
    // Marked on the old device before it is replaced, so that whoever still shares it can tell its
    // objects are gone. The Init calls then overwrite the old GL names undeleted, as the same
    // numbers may name objects of the new context.
    r.context.device->alive = false;
    r.context.device = std::make_shared<GpuDevice>();
    r.target.Init();
    r.sky.Init();
    r.meshes.Init();
    r.shadows.Init();
    r.particles.Init();
    r.overlay.Init();
}

void Renderer::Finish() {
    impl_->context.gl.Finish();
}

}  // namespace orbit
