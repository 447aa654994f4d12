/*
 * Generates simple solid shapes in code and supplies the operations that reshape, tint and measure
 * a mesh. Most factories feed triangles to a SoupBuilder, which fixes their winding from an
 * outward direction; the icosphere instead works on shared vertices so that noise can move them
 * together. Both routes end in Finish, where MakeFlat gives each triangle its own three vertices
 * and one normal. Colours and texture coordinates count only while their arrays are as long as
 * `positions`, a rule that the builder, MakeFlat and Tint all depend on.
 */
#include "platform/render/Mesh.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <map>
#include <utility>

#include "platform/render/GpuResources.h"

namespace orbit {

namespace {

// Builds triangle soup; each triangle is wound counter-clockwise about the normal that points
// along `outward` (the renderer culls the other side).
class SoupBuilder {
public:
    explicit SoupBuilder(Mesh& m) : mesh_(m) {}

    // Only the sign of the dot product matters, so `outward` need not have unit length. With a at
    // the origin, b = (1,0,0), c = (0,0,1) and outward +Y, the cross product is (0,-1,0), so b and
    // c swap, and their texture coordinates swap with them to stay on the same corners.
    void Triangle(Vec3 a, Vec3 b, Vec3 c, Vec3 outward, Vec2 ua = Vec2(0), Vec2 ub = Vec2(0),
                  Vec2 uc = Vec2(0)) {
        if (glm::dot(glm::cross(b - a, c - a), outward) < 0.0f) {
            std::swap(b, c);
            std::swap(ub, uc);
        }
        const auto base = static_cast<uint32_t>(mesh_.positions.size());
        mesh_.positions.insert(mesh_.positions.end(), {a, b, c});
        mesh_.uvs.insert(mesh_.uvs.end(), {ua, ub, uc});
        // Without a SetColor call `colors` stays empty, which MakeFlat treats as a mesh without
        // vertex colours.
        if (colored_)
            mesh_.colors.insert(mesh_.colors.end(), {color_, color_, color_});
        mesh_.indices.insert(mesh_.indices.end(), {base, base + 1, base + 2});
    }

    // The corners must follow one another around the edge, in either direction, because the split
    // runs along the diagonal from `a` to `c`.
    void Quad(Vec3 a, Vec3 b, Vec3 c, Vec3 d, Vec3 outward) {
        Triangle(a, b, c, outward, Vec2(0, 0), Vec2(1, 0), Vec2(1, 1));
        Triangle(a, c, d, outward, Vec2(0, 0), Vec2(1, 1), Vec2(0, 1));
    }

    /// Triangles from here on get vertex colour `color` (those before it white).
    void SetColor(Vec4 color) {
        // Pads the array to one colour per existing vertex; after the first call the lengths
        // already match and this changes nothing.
        mesh_.colors.resize(mesh_.positions.size(), Vec4(1.0f));
        color_ = color;
        colored_ = true;
    }

private:
    Mesh& mesh_;
    Vec4 color_{1.0f};
    bool colored_ = false;
};

std::shared_ptr<Mesh> Finish(std::shared_ptr<Mesh> m) {
    m->MakeFlat();
    return m;
}

// Mixes the coordinates and seed with unsigned arithmetic, which wraps by definition, so negative
// cells are fine. The result depends on the arguments alone, which lets neighbouring cells agree
// on the corners they share.
uint32_t Hash(int x, int y, int z, uint32_t seed) {
    uint32_t h = seed * 0x9E3779B9u;
    h ^= static_cast<uint32_t>(x) * 0x85EBCA6Bu;
    h = (h ^ (h >> 13)) * 0xC2B2AE35u;
    h ^= static_cast<uint32_t>(y) * 0x27D4EB2Fu;
    h = (h ^ (h >> 15)) * 0x165667B1u;
    h ^= static_cast<uint32_t>(z) * 0x9E3779B1u;
    h = (h ^ (h >> 16)) * 0x85EBCA77u;
    return h ^ (h >> 13);
}

// Smooth value noise in -1..1: lattice values blended with a smoothstep.
float ValueNoise(Vec3 p, uint32_t seed) {
    // Floor, unlike a cast, rounds down below zero: -0.3 falls in cell -1 with fraction 0.7, so
    // `f` stays within 0..1.
    const Vec3 cell = glm::floor(p);
    const Vec3 f = p - cell;
    const Vec3 s = f * f * (3.0f - 2.0f * f);
    const int x = static_cast<int>(cell.x), y = static_cast<int>(cell.y),
              z = static_cast<int>(cell.z);
    auto corner = [&](int dx, int dy, int dz) {
        // Keeps the low 16 bits and maps 0 to -1 and 65535 to 1.
        return static_cast<float>(Hash(x + dx, y + dy, z + dz, seed) & 0xFFFFu) / 32767.5f - 1.0f;
    };
    auto lerp = [](float a, float b, float t) { return a + (b - a) * t; };
    // The eight corners are blended along x into four values, then along y into two, then along z;
    // the digits in each name are the y and z offsets.
    const float x00 = lerp(corner(0, 0, 0), corner(1, 0, 0), s.x);
    const float x10 = lerp(corner(0, 1, 0), corner(1, 1, 0), s.x);
    const float x01 = lerp(corner(0, 0, 1), corner(1, 0, 1), s.x);
    const float x11 = lerp(corner(0, 1, 1), corner(1, 1, 1), s.x);
    return lerp(lerp(x00, x10, s.y), lerp(x01, x11, s.y), s.z);
}

}  // namespace

float Mesh::Noise(Vec3 p, uint32_t seed) {
    return ValueNoise(p, seed);
}

namespace {

// Expects a unit direction. +Z maps to u = 0.5 and +X to 0.75, with the seam at -Z; v runs from 0
// at the bottom pole to 1 at the top. The clamp stops rounding just past 1 from making asin return
// NaN.
Vec2 SphereUv(Vec3 dir) {
    return Vec2(0.5f + std::atan2(dir.x, dir.z) / (2.0f * kPi),
                0.5f + std::asin(std::clamp(dir.y, -1.0f, 1.0f)) / kPi);
}

}  // namespace

Mesh::~Mesh() {
    ReleaseGpu(gpu);
}

// Unshares the vertices: an icosahedron's 12 positions and 20 faces become 60 vertices. Indices
// must be in range and old normals are ignored, since the new ones follow the winding. Colours or
// texture coordinates whose count differs from the positions are dropped.
void Mesh::MakeFlat() {
    assert(indices.size() % 3 == 0 && "indices come in threes");
    const bool hasColors = colors.size() == positions.size() && !colors.empty();
    const bool hasUvs = uvs.size() == positions.size() && !uvs.empty();
    std::vector<Vec3> p, n;
    std::vector<Vec4> c;
    std::vector<Vec2> uv;
    p.reserve(indices.size());
    n.reserve(indices.size());
    for (size_t i = 0; i < indices.size(); i += 3) {
        const Vec3 a = positions[indices[i]], b = positions[indices[i + 1]],
                   cc = positions[indices[i + 2]];
        const Vec3 normal = Normalize(glm::cross(b - a, cc - a));
        for (size_t k = 0; k < 3; ++k) {
            const uint32_t v = indices[i + k];
            p.push_back(positions[v]);
            n.push_back(normal);
            if (hasColors)
                c.push_back(colors[v]);
            if (hasUvs)
                uv.push_back(uvs[v]);
        }
    }
    // The loop above reads the old arrays through the old indices, so nothing may be replaced
    // until it has finished.
    positions = std::move(p);
    normals = std::move(n);
    colors = std::move(c);
    uvs = std::move(uv);
    for (size_t i = 0; i < indices.size(); ++i)
        indices[i] = static_cast<uint32_t>(i);
    MarkChanged();
}

// Multiplies into the existing colours, alpha included, so tinting twice by 0.5 leaves 0.25. A
// colour array of the wrong length is discarded and restarted from white.
void Mesh::Tint(Vec4 color) {
    if (colors.size() != positions.size())
        colors.assign(positions.size(), Vec4(1.0f));
    for (Vec4& c : colors)
        c *= color;
    MarkChanged();
}

// Measured from the mesh origin, not from the middle of the shape: a cylinder of radius 1 and
// height 2 stands on the origin and gives about 2.24. An empty mesh gives 0.
float Mesh::BoundingRadius() const {
    float r = 0.0f;
    for (const Vec3& p : positions)
        r = std::max(r, glm::length(p));
    return r;
}

// Each subdivision multiplies the 20 starting faces by four, so 2 gives 320 triangles and 7 gives
// 327,680, each with three vertices of its own after flattening.
std::shared_ptr<Mesh> Mesh::Icosphere(int subdivisions, float radius, float roughness,
                                      uint32_t seed) {
    assert(subdivisions >= 0 && subdivisions <= 7 && "0..7 subdivisions");
    // The golden ratio places the 12 corners of a regular icosahedron, which are then scaled onto
    // the unit sphere.
    const float t = (1.0f + std::sqrt(5.0f)) / 2.0f;
    std::vector<Vec3> verts = {{-1, t, 0}, {1, t, 0}, {-1, -t, 0}, {1, -t, 0},
                               {0, -1, t}, {0, 1, t}, {0, -1, -t}, {0, 1, -t},
                               {t, 0, -1}, {t, 0, 1}, {-t, 0, -1}, {-t, 0, 1}};
    for (Vec3& v : verts)
        v = glm::normalize(v);
    std::vector<uint32_t> faces = {0, 11, 5, 0, 5,  1,  0,  1,  7,  0,  7, 10, 0, 10, 11,
                                   1, 5,  9, 5, 11, 4,  11, 10, 2,  10, 7, 6,  7, 1,  8,
                                   3, 9,  4, 3, 4,  2,  3,  2,  6,  3,  6, 8,  3, 8,  9,
                                   4, 9,  5, 2, 4,  11, 6,  2,  10, 8,  6, 7,  9, 8,  1};
    for (int s = 0; s < subdivisions; ++s) {
        // Kept for one level only, so that the two faces sharing an edge receive the same new
        // vertex and the surface stays closed.
        std::map<std::pair<uint32_t, uint32_t>, uint32_t> midpoints;
        auto midpoint = [&](uint32_t a, uint32_t b) {
            // Neighbouring faces run along their shared edge in opposite directions, so the pair
            // is ordered first. The key holds references to `a` and `b` and must not outlive this
            // call; the map stores copies.
            const auto key = std::minmax(a, b);
            auto it = midpoints.find(key);
            if (it != midpoints.end())
                return it->second;
            verts.push_back(glm::normalize(verts[a] + verts[b]));
            const auto index = static_cast<uint32_t>(verts.size() - 1);
            midpoints.emplace(key, index);
            return index;
        };
        std::vector<uint32_t> next;
        next.reserve(faces.size() * 4);
        for (size_t i = 0; i < faces.size(); i += 3) {
            const uint32_t a = faces[i], b = faces[i + 1], c = faces[i + 2];
            const uint32_t ab = midpoint(a, b), bc = midpoint(b, c), ca = midpoint(c, a);
            // Three corner triangles and the middle one replace the parent face.
            next.insert(next.end(), {a, ab, ca, b, bc, ab, c, ca, bc, ab, bc, ca});
        }
        faces = std::move(next);
    }

    auto mesh = std::make_shared<Mesh>();
    mesh->uvs.reserve(verts.size());
    for (const Vec3& dir : verts) {
        // Two octaves, displaced on the shared vertex so neighbouring faces stay joined.
        const float n =
            0.65f * ValueNoise(dir * 1.7f, seed) + 0.35f * ValueNoise(dir * 4.1f, seed + 1);
        // The two noise weights add up to 1, so radius 2 with roughness 0.1 stays between 1.8 and
        // 2.2, and roughness 0 leaves an exact sphere.
        mesh->positions.push_back(dir * radius * (1.0f + roughness * n));
        mesh->uvs.push_back(SphereUv(dir));
    }
    for (size_t i = 0; i < faces.size(); i += 3) {
        Vec3 a = mesh->positions[faces[i]], b = mesh->positions[faces[i + 1]],
             c = mesh->positions[faces[i + 2]];
        // The origin lies inside the shape, so the sum of the corners serves as the outward
        // direction. This must happen before Finish, which takes its normals from the winding.
        if (glm::dot(glm::cross(b - a, c - a), a + b + c) < 0.0f)
            std::swap(faces[i + 1], faces[i + 2]);
    }
    mesh->indices = std::move(faces);
    return Finish(mesh);
}

std::shared_ptr<Mesh> Mesh::Box(Vec3 size) {
    auto mesh = std::make_shared<Mesh>();
    SoupBuilder b(*mesh);
    const Vec3 h = size * 0.5f;
    for (int axis = 0; axis < 3; ++axis) {
        for (float sign : {-1.0f, 1.0f}) {
            Vec3 n(0.0f);
            n[axis] = sign;
            const int u = (axis + 1) % 3, v = (axis + 2) % 3;
            // `su` and `sv` choose the corner on the two other axes: for size (2,4,6) on the +X
            // face, corner(-1, 1) is (1,-2,3).
            auto corner = [&](float su, float sv) {
                Vec3 p = n * h;
                p[u] = su * h[u];
                p[v] = sv * h[v];
                return p;
            };
            b.Quad(corner(-1, -1), corner(1, -1), corner(1, 1), corner(-1, 1), n);
        }
    }
    return Finish(mesh);
}

// Assembled from 6 faces, 12 edge strips and 8 corner triangles, 44 triangles in all. The bevel
// must be smaller than half the shortest side, or the flat faces would vanish or turn inside out.
std::shared_ptr<Mesh> Mesh::BevelledBox(Vec3 size, float bevel) {
    const Vec3 h = size * 0.5f;
    assert(bevel > 0.0f && bevel < std::min({h.x, h.y, h.z}) && "the bevel fits the box");
    auto mesh = std::make_shared<Mesh>();
    SoupBuilder b(*mesh);
    // The corner of signs `s` cut back by the bevel on every axis but `full`.
    auto point = [&](Vec3 s, int full) {
        // For a box of size 2 with bevel 0.1, the corner (1,1,1) kept full on x becomes (1, 0.9,
        // 0.9).
        Vec3 p = s * (h - Vec3(bevel));
        p[full] = s[full] * h[full];
        return p;
    };
    // A convex shape about its origin: each face's centre points outwards.
    auto face = [&](std::initializer_list<Vec3> ring) {
        // The sum is not divided by the count, because only its direction is used.
        Vec3 centre(0.0f);
        for (const Vec3& p : ring)
            centre += p;
        const Vec3* first = ring.begin();
        for (const Vec3* p = first + 1; p + 1 != ring.end(); ++p)
            b.Triangle(*first, p[0], p[1], centre);
    };
    for (int axis = 0; axis < 3; ++axis) {
        const int u = (axis + 1) % 3, v = (axis + 2) % 3;
        for (float sa : {-1.0f, 1.0f}) {
            auto s = [&](float su, float sv) {
                Vec3 r(0.0f);
                r[axis] = sa;
                r[u] = su;
                r[v] = sv;
                return r;
            };
            face({point(s(-1, -1), axis), point(s(1, -1), axis), point(s(1, 1), axis),
                  point(s(-1, 1), axis)});
            // The edge along `v` between this face and the one of `u`.
            for (float su : {-1.0f, 1.0f})
                face({point(s(su, -1), axis), point(s(su, -1), u), point(s(su, 1), u),
                      point(s(su, 1), axis)});
        }
    }
    for (float sx : {-1.0f, 1.0f})
        for (float sy : {-1.0f, 1.0f})
            for (float sz : {-1.0f, 1.0f}) {
                const Vec3 s(sx, sy, sz);
                face({point(s, 0), point(s, 1), point(s, 2)});
            }
    return Finish(mesh);
}

// Sweeps a half profile around the X axis, centred on the origin, one sector at a time.
std::shared_ptr<Mesh> Mesh::Wheel(float radius, float width, int segments, Vec4 tyre, Vec4 rim) {
    assert(segments >= 6 && segments % 2 == 0 && "a wheel needs an even number of sides");
    auto mesh = std::make_shared<Mesh>();
    SoupBuilder b(*mesh);
    const float w = width * 0.5f;
    // The limit of half the half-width leaves the tread at least half as wide as the wheel,
    // however narrow that is.
    const float chamfer = std::min(radius * 0.18f, w * 0.5f);
    const float rimRadius = radius * 0.62f;
    const float inset = w * 0.35f;
    // The profile in (along the axle, from the axle), outside on its left: rim face, lip, side
    // wall, shoulder, tread, and back on the other side.
    struct Step {
        Vec2 p;
        bool rim;
    };
    // A step's `rim` flag colours the stretch from that point to the next, so the flag on the last
    // point is never read.
    const Step profile[] = {{{-(w - inset), 0}, true},       {{-(w - inset), rimRadius}, true},
                            {{-w, rimRadius}, false},        {{-w, radius - chamfer}, false},
                            {{-w + chamfer, radius}, false}, {{w - chamfer, radius}, false},
                            {{w, radius - chamfer}, false},  {{w, rimRadius}, true},
                            {{w - inset, rimRadius}, true},  {{w - inset, 0}, true}};
    const Vec4 spoke = glm::mix(rim, Vec4(0, 0, 0, 1), 0.35f);
    for (int i = 0; i < segments; ++i) {
        const float a0 = 2.0f * kPi * static_cast<float>(i) / static_cast<float>(segments);
        const float a1 = 2.0f * kPi * static_cast<float>(i + 1) / static_cast<float>(segments);
        const Vec3 r0(0, std::cos(a0), std::sin(a0)), r1(0, std::cos(a1), std::sin(a1));
        for (size_t k = 0; k + 1 < std::size(profile); ++k) {
            const Vec2 p = profile[k].p, q = profile[k + 1].p;
            // Comparing floats exactly works here because both ends of a rim face come from the
            // same expression.
            const bool face = p.x == q.x && std::min(p.y, q.y) == 0.0f;
            // Alternate sectors of the rim's faces read as spokes.
            b.SetColor(!profile[k].rim ? tyre : face && (i / 2) % 2 == 1 ? spoke : rim);
            // Normal on the left of the profile's direction: along the tread, which runs towards
            // +x, it points away from the axle, and on the first rim face it points to -x.
            const Vec2 n(-(q.y - p.y), q.x - p.x);
            const Vec3 outward = Vec3(n.x, 0, 0) + (r0 + r1) * (0.5f * n.y);
            auto at = [](Vec2 s, Vec3 r) { return Vec3(s.x, 0, 0) + r * s.y; };
            // A profile point on the axle is the same for both angles, so the sector narrows to a
            // single triangle there.
            if (p.y == 0.0f)
                b.Triangle(at(p, r0), at(q, r0), at(q, r1), outward);
            else if (q.y == 0.0f)
                b.Triangle(at(p, r0), at(q, r0), at(p, r1), outward);
            else
                b.Quad(at(p, r0), at(q, r0), at(q, r1), at(p, r1), outward);
        }
    }
    return Finish(mesh);
}

// Stands on y = 0 with its axis along Y. Each sector adds a side quad and one triangle to each
// cap, so 12 segments make 48 triangles.
std::shared_ptr<Mesh> Mesh::Cylinder(float radius, float height, int segments) {
    assert(segments >= 3 && "a cylinder needs three sides or more");
    auto mesh = std::make_shared<Mesh>();
    SoupBuilder b(*mesh);
    const Vec3 top(0, height, 0), bottom(0);
    for (int i = 0; i < segments; ++i) {
        const float a0 = 2.0f * kPi * static_cast<float>(i) / static_cast<float>(segments);
        const float a1 = 2.0f * kPi * static_cast<float>(i + 1) / static_cast<float>(segments);
        const Vec3 r0(std::sin(a0) * radius, 0, std::cos(a0) * radius);
        const Vec3 r1(std::sin(a1) * radius, 0, std::cos(a1) * radius);
        b.Quad(r0, r1, r1 + top, r0 + top, r0 + r1);
        b.Triangle(top, r0 + top, r1 + top, Vec3(0, 1, 0));
        b.Triangle(bottom, r0, r1, Vec3(0, -1, 0));
    }
    return Finish(mesh);
}

std::shared_ptr<Mesh> Mesh::Cone(float radius, float height, int segments) {
    assert(segments >= 3 && "a cone needs three sides or more");
    auto mesh = std::make_shared<Mesh>();
    SoupBuilder b(*mesh);
    const Vec3 tip(0, height, 0);
    for (int i = 0; i < segments; ++i) {
        const float a0 = 2.0f * kPi * static_cast<float>(i) / static_cast<float>(segments);
        const float a1 = 2.0f * kPi * static_cast<float>(i + 1) / static_cast<float>(segments);
        const Vec3 r0(std::sin(a0) * radius, 0, std::cos(a0) * radius);
        const Vec3 r1(std::sin(a1) * radius, 0, std::cos(a1) * radius);
        // The slanted side also faces upwards, but the horizontal `r0 + r1` is enough to settle
        // the sign of the winding.
        b.Triangle(r0, r1, tip, r0 + r1, Vec2(0, 0), Vec2(1, 0), Vec2(0.5f, 1));
        b.Triangle(Vec3(0), r0, r1, Vec3(0, -1, 0));
    }
    return Finish(mesh);
}

// Faces -Z, towards a viewer looking along +Z, and is culled from behind. The corners as given
// wind towards +Z, so Triangle flips them while the texture's (0,0) stays at the lower left.
std::shared_ptr<Mesh> Mesh::Quad(Vec2 size) {
    auto mesh = std::make_shared<Mesh>();
    SoupBuilder b(*mesh);
    const Vec2 h = size * 0.5f;
    b.Quad(Vec3(-h.x, -h.y, 0), Vec3(h.x, -h.y, 0), Vec3(h.x, h.y, 0), Vec3(-h.x, h.y, 0),
           Vec3(0, 0, -1));
    return Finish(mesh);
}

// Lies in the XZ plane around the origin and faces up, with u growing along +X and v along +Z.
std::shared_ptr<Mesh> Mesh::Plane(Vec2 size) {
    auto mesh = std::make_shared<Mesh>();
    SoupBuilder b(*mesh);
    const Vec2 h = size * 0.5f;
    b.Quad(Vec3(-h.x, 0, -h.y), Vec3(h.x, 0, -h.y), Vec3(h.x, 0, h.y), Vec3(-h.x, 0, h.y),
           Vec3(0, 1, 0));
    return Finish(mesh);
}

std::shared_ptr<Mesh> Mesh::Torus(float majorRadius, float minorRadius, int segments, int sides) {
    assert(segments >= 3 && sides >= 3 && "a torus needs three segments and sides or more");
    auto mesh = std::make_shared<Mesh>();
    SoupBuilder b(*mesh);
    // Also hands back the centre of the tube at step `i`, which is the same for every `j`.
    auto point = [&](int i, int j, Vec3& ringCentre) {
        const float a = 2.0f * kPi * static_cast<float>(i) / static_cast<float>(segments);
        const float t = 2.0f * kPi * static_cast<float>(j) / static_cast<float>(sides);
        const Vec3 radial(std::sin(a), 0, std::cos(a));
        ringCentre = radial * majorRadius;
        return ringCentre + (radial * std::cos(t) + Vec3(0, std::sin(t), 0)) * minorRadius;
    };
    for (int i = 0; i < segments; ++i) {
        for (int j = 0; j < sides; ++j) {
            Vec3 c0, c1, unused;
            const Vec3 p00 = point(i, j, c0), p01 = point(i, j + 1, unused);
            const Vec3 p10 = point(i + 1, j, c1), p11 = point(i + 1, j + 1, unused);
            const Vec3 centre = (p00 + p01 + p10 + p11) * 0.25f;
            // Outward is measured from the tube's centre line, since on the inner side of the ring
            // the surface faces the origin.
            b.Quad(p00, p10, p11, p01, centre - (c0 + c1) * 0.5f);
        }
    }
    return Finish(mesh);
}

}  // namespace orbit
