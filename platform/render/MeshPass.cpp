/*
 * Draws the world's meshes with instancing, one draw call per group of copies that share mesh,
 * texture, lit or unlit look, transparency and set of point lights. Prepare picks the lights,
 * drops what lies outside the view, uploads changed meshes and fills one instance buffer in draw
 * order. DrawSolid then draws the opaque groups and DrawTransparent the rest, so other passes can
 * draw between the two. Both read the groups, lights and instance data left by the last Prepare,
 * and DrawTransparent also counts on the uniforms and GL state set by DrawSolid.
 */
#include "platform/render/MeshPass.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <string>
#include <tuple>

#include "platform/loop/World.h"
#include "platform/render/Frustum.h"
#include "platform/render/Material.h"
#include "platform/render/RenderContext.h"
#include "platform/render/RenderSet.h"
#include "platform/render/Shaders.h"

namespace orbit {

namespace {

constexpr float kAmbientStrength = 0.6f;
// The mesh fragment shader declares its point-light arrays with this many entries.
static_assert(Renderer::kMaxPointLights == 8);

// The attribute locations of the mesh shaders.
enum : GLuint {
    kPosition = 0,
    kNormal = 1,
    kColor = 2,
    kUv = 3,
    kModel0 = 4,  // 4..7: the model matrix's columns, then tint (8) and emission (9)
};
// Four matrix columns, the tint and the emission: 4 + 1 + 1, filling locations 4 to 9.
constexpr GLuint kInstanceAttributes = 6;

// One interleaved element of a mesh's vertex buffer. Upload fills it from the mesh's separate
// arrays and takes the attribute offsets from this struct, so a new field also needs an entry in
// the layout table there.
struct Vertex {
    Vec3 position;
    Vec3 normal;
    Vec4 color;
    Vec2 uv;
};

}  // namespace

MeshPass::MeshPass(RenderContext& context) : context_(context) {
    Init();
}

// Needs the context still alive. The buffers of uploaded meshes are not deleted here; they belong
// to each mesh's own GPU state.
MeshPass::~MeshPass() {
    context_.gl.DeleteProgram(program_.id);
    context_.gl.DeleteBuffers(1, &instanceBuffer_);
}

void MeshPass::Init() {
    const GlApi& gl = context_.gl;
    program_ = LinkProgram(context_, "mesh", shaders::kMeshVertex,
                           std::string(shaders::kFog) + shaders::kMeshFragment);
    // The new buffer name has no storage yet, so the known capacity starts at zero.
    instanceCapacity_ = 0;
    gl.GenBuffers(1, &instanceBuffer_);
    // glUniform calls act on the program in use, so it is selected before the sampler is pointed
    // at texture unit 0.
    gl.UseProgram(program_.id);
    gl.Uniform1i(program_.Uniform(gl, "uTexture"), 0);
}

// Returns the mesh's GPU state, creating it on first use and refilling the buffers when the mesh's
// version has moved on. It costs only two comparisons when nothing changed.
Mesh::Gpu& MeshPass::Upload(const Mesh& mesh) {
    const GlApi& gl = context_.gl;
    // The mesh was last drawn by another renderer, whose GL names mean nothing in this context.
    // They go back to their own device and fresh ones are made below.
    if (mesh.gpu && mesh.gpu->device != context_.device) {
        ReleaseGpu(mesh.gpu);
        mesh.gpu = nullptr;
    }
    if (!mesh.gpu) {
        // The version stays 0 while a mesh counts from 1, so a new state fails the version test
        // below and gets its data at once.
        auto* g = new Mesh::Gpu{context_.device};
        gl.GenVertexArrays(1, &g->vertexArray);
        gl.GenBuffers(1, &g->vertexBuffer);
        gl.GenBuffers(1, &g->indexBuffer);
        gl.BindVertexArray(g->vertexArray);
        gl.BindBuffer(GL_ARRAY_BUFFER, g->vertexBuffer);
        const auto stride = static_cast<GLsizei>(sizeof(Vertex));
        const std::tuple<GLuint, GLint, size_t> layout[] = {
            {kPosition, 3, offsetof(Vertex, position)},
            {kNormal, 3, offsetof(Vertex, normal)},
            {kColor, 4, offsetof(Vertex, color)},
            {kUv, 2, offsetof(Vertex, uv)}};
        for (const auto& [location, size, offset] : layout) {
            gl.EnableVertexAttribArray(location);
            gl.VertexAttribPointer(location, size, GL_FLOAT, GL_FALSE, stride,
                                   reinterpret_cast<const void*>(offset));
        }
        // The element buffer binding is stored in the vertex array, which must therefore be bound
        // here. This is also why the refill below can write the indices without binding their
        // buffer again.
        gl.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, g->indexBuffer);
        gl.BindBuffer(GL_ARRAY_BUFFER, instanceBuffer_);
        context_.InstanceAttributes(kModel0, kInstanceAttributes, sizeof(Instance), 0);
        gl.BindVertexArray(0);
        mesh.gpu = g;
    }
    Mesh::Gpu& g = *mesh.gpu;
    if (g.version != mesh.Version()) {
        assert(mesh.normals.size() == mesh.positions.size() &&
               "a mesh needs a normal per position");
        // A colour or uv array whose length differs from the positions counts as absent, giving
        // white or (0, 0), so no index runs past its end.
        const bool colors = mesh.colors.size() == mesh.positions.size();
        const bool uvs = mesh.uvs.size() == mesh.positions.size();
        std::vector<Vertex> vertices(mesh.positions.size());
        for (size_t i = 0; i < vertices.size(); ++i)
            vertices[i] = {mesh.positions[i], mesh.normals[i], colors ? mesh.colors[i] : Vec4(1.0f),
                           uvs ? mesh.uvs[i] : Vec2(0.0f)};
        gl.BindVertexArray(g.vertexArray);
        gl.BindBuffer(GL_ARRAY_BUFFER, g.vertexBuffer);
        gl.BufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(Vertex)),
                      vertices.data(), GL_STATIC_DRAW);
        gl.BufferData(GL_ELEMENT_ARRAY_BUFFER,
                      static_cast<GLsizeiptr>(mesh.indices.size() * sizeof(uint32_t)),
                      mesh.indices.data(), GL_STATIC_DRAW);
        // Unbound so that a later element buffer binding cannot change this mesh's vertex array.
        gl.BindVertexArray(0);
        g.indexCount = static_cast<GLsizei>(mesh.indices.size());
        g.radius = mesh.BoundingRadius();
        g.version = mesh.Version();
    }
    return g;
}

void MeshPass::CollectLights(World& world, Vec3 cameraPosition) {
    // Without a directional light the colour stays black, so the direction is only a harmless unit
    // vector.
    sunDirection_ = Vec3(0, -1, 0);
    sunColor_ = Vec3(0.0f);
    struct Point {
        float distance;
        Vec4 positionRange;
        Vec3 color;
    };
    std::array<Point, Renderer::kMaxPointLights> points{};
    pointCount_ = 0;
    bool haveSun = false;
    for (const Light* l : world.System<RenderSet>().Lights()) {
        if (!l->Enabled() || !Drawable(l->Object()))
            continue;
        const Vec3 color = Vec3(l->color) * l->intensity;
        if (l->type == Light::Type::Directional) {
            // The first usable directional light in the set's order is the sun; further ones are
            // ignored.
            if (haveSun)
                continue;
            haveSun = true;
            sunDirection_ = l->GetTransform().Forward();
            sunColor_ = color;
            continue;
        }
        // Keep the nearest point lights to the camera.
        const Vec3 p = l->GetTransform().Position();
        // A range of zero or less becomes 0.001, which keeps it positive.
        const Point candidate{glm::length(p - cameraPosition), Vec4(p, std::max(l->range, 1e-3f)),
                              color};
        if (pointCount_ < Renderer::kMaxPointLights) {
            points[static_cast<size_t>(pointCount_++)] = candidate;
            continue;
        }
        // All slots are taken, so the candidate replaces the farthest light kept, and only if
        // strictly nearer: with the farthest at 40, one at 25 gets in and one at 40 does not.
        auto farthest = std::max_element(
            points.begin(), points.end(),
            [](const Point& a, const Point& b) { return a.distance < b.distance; });
        if (candidate.distance < farthest->distance)
            *farthest = candidate;
    }
    pointSpheres_.fill(Vec4(0.0f));
    pointColors_.fill(Vec3(0.0f));
    for (size_t i = 0; i < static_cast<size_t>(pointCount_); ++i) {
        pointSpheres_[i] = points[i].positionRange;
        pointColors_[i] = points[i].color;
    }
}

/// The point lights whose range reaches a sphere, one bit each: the shader skips the others.
int MeshPass::LightsReaching(Vec3 center, float radius) const {
    int mask = 0;
    for (int i = 0; i < pointCount_; ++i) {
        const Vec4& l = pointSpheres_[static_cast<size_t>(i)];
        const float reach = l.w + radius;
        const Vec3 d = Vec3(l) - center;
        // Compares squares to avoid a root. A light of range 10 and a sphere of radius 2 give a
        // reach of 12: centres 11 apart set the bit (121 < 144), exactly 12 apart do not.
        if (glm::dot(d, d) < reach * reach)
            mask |= 1 << i;
    }
    return mask;
}

void MeshPass::SetLights(const Environment& env) {
    const GlApi& gl = context_.gl;
    // The mean of the two sky colours times the strength: channels of 1.0 and 0.5 give 1.5 * 0.3 =
    // 0.45.
    const Vec3 ambient = (env.skyTop + env.skyBottom) * (0.5f * kAmbientStrength);
    gl.Uniform3fv(program_.Uniform(gl, "uAmbient"), 1, &ambient.x);
    // The sky's light leans to its brighter horizon colour, half of its tint kept: grey stays
    // grey under a blue sky.
    const Vec3 skyColor = glm::mix(env.skyTop, env.skyBottom, 0.65f) * 0.6f;
    // The weights sum to 1, so a grey sky passes unchanged. A sky colour of (0.2, 0.4, 0.6) has
    // brightness 0.362 and becomes (0.281, 0.381, 0.481).
    const Vec3 sky = glm::mix(Vec3(glm::dot(skyColor, Vec3(0.3f, 0.59f, 0.11f))), skyColor, 0.5f);
    const Vec3 ground = env.groundColor * 0.35f;
    gl.Uniform1i(program_.Uniform(gl, "uPlain"), context_.plain ? 1 : 0);
    gl.Uniform3fv(program_.Uniform(gl, "uSkyAmbient"), 1, &sky.x);
    gl.Uniform3fv(program_.Uniform(gl, "uGroundAmbient"), 1, &ground.x);
    gl.Uniform3fv(program_.Uniform(gl, "uGroundCentre"), 1, &env.groundCentre.x);
    gl.Uniform3fv(program_.Uniform(gl, "uSunDirection"), 1, &sunDirection_.x);
    gl.Uniform3fv(program_.Uniform(gl, "uSunColor"), 1, &sunColor_.x);
}

/// Hands the shader only the point lights of `mask`: most groups get none and skip the loop.
void MeshPass::SetPointLights(int mask) {
    const GlApi& gl = context_.gl;
    std::array<Vec4, Renderer::kMaxPointLights> spheres{};
    std::array<Vec3, Renderer::kMaxPointLights> colors{};
    int count = 0;
    for (int i = 0; i < pointCount_; ++i) {
        // Packs the chosen lights to the front, since the shader gets only a count: mask 5 puts
        // lights 0 and 2 into slots 0 and 1.
        if (!(mask & (1 << i)))
            continue;
        spheres[static_cast<size_t>(count)] = pointSpheres_[static_cast<size_t>(i)];
        colors[static_cast<size_t>(count++)] = pointColors_[static_cast<size_t>(i)];
    }
    gl.Uniform1i(program_.Uniform(gl, "uPointCount"), count);
    if (count == 0)
        return;
    gl.Uniform4fv(program_.Uniform(gl, "uPointPositionRange"), count, &spheres[0].x);
    gl.Uniform3fv(program_.Uniform(gl, "uPointColor"), count, &colors[0].x);
}

// Returns false when nothing is in view. The groups of the previous call are then left as they
// were, so the draw methods must follow only a call that returned true.
bool MeshPass::Prepare(World& world, const glm::mat4& viewProjection, Vec3 cameraPosition) {
    items_.clear();
    CollectLights(world, cameraPosition);
    const Frustum frustum(viewProjection);
    for (const MeshRenderer* r : world.System<RenderSet>().Renderers()) {
        if (!r->IsVisible() || r->Object().IsDestroyed() || r->mesh->indices.empty())
            continue;
        // Comes before the frustum test because the bounding radius is worked out during the
        // upload; meshes out of view are uploaded too.
        const Mesh::Gpu& gpu = Upload(*r->mesh);
        const Transform& t = r->GetTransform();
        const Vec3 position = t.Position();
        const Vec3 scale = t.LossyScale();
        // The largest axis scale, sign dropped, keeps the sphere around the mesh in any rotation:
        // radius 0.5 with scale (1, -3, 2) reaches 1.5.
        const float reach =
            gpu.radius * std::max({std::abs(scale.x), std::abs(scale.y), std::abs(scale.z)});
        if (!frustum.Sees(position, reach))
            continue;
        const Material& m = *r->material;
        const glm::mat4 model = glm::scale(
            glm::translate(glm::mat4(1.0f), position) * glm::mat4_cast(t.Rotation()), scale);
        // Distance to the near side of the bounding sphere, 0 with the camera inside it: 10 away
        // with a reach of 3 gives 7.
        const float depth = std::max(glm::length(position - cameraPosition) - reach, 0.0f);
        // Transparent depth is negated so that an ascending sort puts the farthest first: -20
        // comes before -5.
        items_.push_back({m.transparent, r->mesh.get(), m.mainTexture.get(), m.unlit,
                          m.transparent ? -depth : depth, LightsReaching(position, reach), &m,
                          model});
    }
    if (items_.empty())
        return false;
    // One group (one draw) per mesh, look and set of point lights. Transparent items go back to
    // front. Solid ones keep this order: drawing them front to back (by copy or by draw) measured
    // 10-30 % slower on the software rasteriser (llvmpipe), so depth orders only what blends.
    std::sort(items_.begin(), items_.end(), [](const DrawItem& a, const DrawItem& b) {
        const float da = a.transparent ? a.depth : 0.0f;
        const float db = b.transparent ? b.depth : 0.0f;
        return std::tie(a.transparent, a.mesh, a.texture, a.unlit, a.lights, da) <
               std::tie(b.transparent, b.mesh, b.texture, b.unlit, b.lights, db);
    });
    groups_.clear();
    instances_.resize(items_.size());
    for (size_t i = 0; i < items_.size(); ++i) {
        const DrawItem& it = items_[i];
        // Instances keep the order of the sorted items, so each group is one unbroken range given
        // by its first index and count.
        instances_[i] = {it.model, it.material->color, Vec4(it.material->emission, 0.0f)};
        if (!groups_.empty()) {
            Group& g = groups_.back();
            // Compares the same keys as the sort, which made equal items neighbours. The material
            // is not among them: colour and emission travel per instance, so materials differing
            // only in those share a draw.
            if (g.mesh == it.mesh && g.texture == it.texture && g.unlit == it.unlit &&
                g.transparent == it.transparent && g.lights == it.lights) {
                g.count++;
                // For transparent groups, whose depths are negative, this keeps the farthest copy,
                // which places the whole group in the order below.
                g.depth = std::min(g.depth, it.depth);
                continue;
            }
        }
        groups_.push_back(
            {it.mesh, it.texture, it.unlit, it.transparent, it.lights, it.depth, i, 1});
    }
    // The transparent draws last, farthest first.
    std::sort(groups_.begin(), groups_.end(), [](const Group& a, const Group& b) {
        const float da = a.transparent ? a.depth : 0.0f;
        const float db = b.transparent ? b.depth : 0.0f;
        // The first index settles ties, so solid groups, all with depth 0, stay in item order
        // although std::sort is not stable.
        return std::tie(a.transparent, da, a.first) < std::tie(b.transparent, db, b.first);
    });
    // Equals the number of groups when none is transparent, which leaves DrawTransparent nothing
    // to draw.
    firstTransparent_ = static_cast<size_t>(
        std::find_if(groups_.begin(), groups_.end(), [](const Group& g) { return g.transparent; }) -
        groups_.begin());
    context_.Upload(instanceBuffer_, instanceCapacity_, instances_.data(),
                    instances_.size() * sizeof(Instance));
    return true;
}

void MeshPass::DrawSolid(const Environment& env, const glm::mat4& viewProjection,
                         Vec3 cameraPosition, RenderStats& stats) {
    const GlApi& gl = context_.gl;
    gl.UseProgram(program_.id);
    gl.UniformMatrix4fv(program_.Uniform(gl, "uViewProjection"), 1, GL_FALSE,
                        &viewProjection[0][0]);
    SetFog(gl, program_, env, cameraPosition);
    SetLights(env);
    gl.Enable(GL_DEPTH_TEST);
    gl.DepthFunc(GL_LEQUAL);
    gl.Enable(GL_CULL_FACE);
    gl.CullFace(GL_BACK);
    // Our triangles wind counter-clockwise about their outward normal in the world's frame, which
    // the left-handed view shows clockwise.
    gl.FrontFace(GL_CW);
    // Set while blending is off, for DrawTransparent, which turns blending on without choosing a
    // function.
    gl.BlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    gl.Disable(GL_BLEND);
    gl.DepthMask(GL_TRUE);
    // No mask is negative, so the first group always sends its point lights.
    lightsSet_ = -1;
    for (size_t i = 0; i < firstTransparent_; ++i)
        DrawGroup(groups_[i], stats);
}

void MeshPass::DrawTransparent(RenderStats& stats) {
    const GlApi& gl = context_.gl;
    if (firstTransparent_ < groups_.size()) {
        // The sky and the shadows came in behind the solids; what is transparent blends over all.
        gl.UseProgram(program_.id);
        gl.Enable(GL_CULL_FACE);
        gl.Enable(GL_BLEND);
        // Transparent surfaces still test against the solids' depth but leave it unchanged, so
        // they do not hide one another.
        gl.DepthMask(GL_FALSE);
        for (size_t i = firstTransparent_; i < groups_.size(); ++i)
            DrawGroup(groups_[i], stats);
    }
    // Runs even when nothing was transparent, since DrawSolid leaves culling on. Depth writes must
    // be back on because glClear obeys the depth mask too.
    gl.DepthMask(GL_TRUE);
    gl.Disable(GL_CULL_FACE);
    gl.Disable(GL_BLEND);
}

void MeshPass::DrawGroup(const Group& g, RenderStats& stats) {
    const GlApi& gl = context_.gl;
    // Groups with the same lights in a row skip the uniform calls. The value carries over from
    // DrawSolid to DrawTransparent because uniforms stay with the program.
    if (g.lights != lightsSet_) {
        lightsSet_ = g.lights;
        SetPointLights(lightsSet_);
    }
    // Prepare uploaded every grouped mesh, so the state exists as long as the mesh is kept alive
    // and its state unreleased until the draws are done.
    const Mesh::Gpu& gpu = *g.mesh->gpu;
    gl.BindVertexArray(gpu.vertexArray);
    gl.BindBuffer(GL_ARRAY_BUFFER, instanceBuffer_);
    // glDrawElementsInstanced has no first-instance argument, so the attributes are pointed at the
    // group's range instead: a group starting at instance 3 begins 3 * sizeof(Instance) bytes in.
    context_.InstanceAttributes(kModel0, kInstanceAttributes, sizeof(Instance),
                                g.first * sizeof(Instance));
    context_.Bind(g.texture);
    gl.Uniform1i(program_.Uniform(gl, "uTextured"), g.texture ? 1 : 0);
    gl.Uniform1i(program_.Uniform(gl, "uUnlit"), g.unlit ? 1 : 0);
    gl.DrawElementsInstanced(GL_TRIANGLES, gpu.indexCount, GL_UNSIGNED_INT, nullptr,
                             static_cast<GLsizei>(g.count));
    stats.drawCalls++;
    stats.instances += static_cast<int>(g.count);
    // Four copies of a mesh with 36 indices add 4 * 36 / 3 = 48 triangles.
    stats.triangles += static_cast<int>(g.count) * gpu.indexCount / 3;
}

}  // namespace orbit
