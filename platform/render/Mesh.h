#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/scene/Math.h"

namespace orbit {

/// Triangle geometry in CPU memory. Builders make flat-shaded low-poly shapes (every triangle has
/// its own three vertices and its face normal). The renderer uploads a mesh on first use and again
/// after `MarkChanged()`. Meshes are shared between renderers through std::shared_ptr. Triangles
/// wind counter-clockwise about the normal of their visible side (the right-hand rule); the other
/// side is culled.
class Mesh {
public:
    Mesh() = default;
    ~Mesh();
    Mesh(const Mesh&) = delete;
    Mesh& operator=(const Mesh&) = delete;

    std::vector<Vec3> positions;
    std::vector<Vec3> normals;      ///< one per position
    std::vector<Vec4> colors;       ///< one per position, or empty for white
    std::vector<Vec2> uvs;          ///< one per position, or empty for (0, 0)
    std::vector<uint32_t> indices;  ///< three per triangle

    size_t TriangleCount() const { return indices.size() / 3; }
    /// Splits shared vertices so each triangle has its own, and gives each its face normal.
    void MakeFlat();
    /// Multiplies every vertex colour (making them when there are none) by `color`.
    void Tint(Vec4 color);
    /// Largest distance of a vertex from the mesh origin.
    float BoundingRadius() const;

    void MarkChanged() { ++version_; }
    uint32_t Version() const { return version_; }

    /// Sphere subdivided from an icosahedron (0: 20 faces, 1: 80, 2: 320, ...). `roughness` moves
    /// each vertex along its direction by up to +-roughness x radius with a deterministic noise
    /// made from `seed` (lumpy planets and rocks); 0 gives a round sphere.
    static std::shared_ptr<Mesh> Icosphere(int subdivisions, float radius, float roughness = 0.0f,
                                           uint32_t seed = 1);
    /// Box centred on the origin.
    static std::shared_ptr<Mesh> Box(Vec3 size);
    /// Box centred on the origin with every edge and corner cut back by `bevel` (less than half
    /// the shortest edge): the rounded look of a low-poly body.
    static std::shared_ptr<Mesh> BevelledBox(Vec3 size, float bevel);
    /// Wheel about the X axis, centred on the origin: a tyre of colour `tyre` with chamfered
    /// shoulders around a recessed rim of colour `rim` with darker spokes (vertex colours).
    static std::shared_ptr<Mesh> Wheel(float radius, float width, int segments, Vec4 tyre,
                                       Vec4 rim);
    /// Upright cylinder (along +Y) standing on the origin, capped at both ends.
    static std::shared_ptr<Mesh> Cylinder(float radius, float height, int segments);
    /// Upright cone (along +Y) standing on the origin, its tip at `height`.
    static std::shared_ptr<Mesh> Cone(float radius, float height, int segments);
    /// Deterministic smooth value noise in -1..1 over space (the lumps of `Icosphere`); visual
    /// variation uses it instead of a random generator.
    static float Noise(Vec3 p, uint32_t seed);
    /// Square-cornered quad in the XY plane centred on the origin, facing -Z (towards a camera
    /// looking along +Z), uvs 0..1 from the bottom-left.
    static std::shared_ptr<Mesh> Quad(Vec2 size);
    /// Flat plane in the XZ plane centred on the origin, facing +Y.
    static std::shared_ptr<Mesh> Plane(Vec2 size);
    /// Ring about the Y axis: `majorRadius` to the tube's centre, tube radius `minorRadius`.
    static std::shared_ptr<Mesh> Torus(float majorRadius, float minorRadius, int segments,
                                       int sides);

    /// GPU-side state, owned by the renderer.
    struct Gpu;
    mutable Gpu* gpu = nullptr;

private:
    uint32_t version_ = 1;
};

}  // namespace orbit
