/*
 * Checks the geometry of the mesh builders on the CPU, without a window or renderer. The tests
 * walk the triangles and compare normals, winding, sizes, colours and counts with values worked
 * out from the builder's arguments. The loops take triangle k from vertices 3k to 3k + 2 directly
 * instead of following the index list, so they rely on flat meshes whose vertices are stored in
 * triangle order.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "platform/render/Mesh.h"

namespace orbit {
namespace {

struct Shape {
    std::string name;
    // A function rather than a finished mesh, so that building happens inside the test and not
    // during static initialisation.
    std::function<std::shared_ptr<Mesh>()> build;
    Vec3 inside;  // a point that every face looks away from (convex shapes)
};

// The cylinder and cone stand on y = 0, so their inner points are raised; the origin would lie in
// the base, where the outward test gives 0 and fails.
const Shape kShapes[] = {
    {"icosphere", [] { return Mesh::Icosphere(2, 1.5f); }, Vec3(0)},
    {"lumpy icosphere", [] { return Mesh::Icosphere(3, 10.0f, 0.08f, 7); }, Vec3(0)},
    {"box", [] { return Mesh::Box(Vec3(1, 2, 3)); }, Vec3(0)},
    {"bevelled box", [] { return Mesh::BevelledBox(Vec3(1, 2, 3), 0.2f); }, Vec3(0)},
    {"cylinder", [] { return Mesh::Cylinder(0.5f, 2.0f, 7); }, Vec3(0, 1, 0)},
    {"cone", [] { return Mesh::Cone(1.0f, 3.0f, 5); }, Vec3(0, 0.5f, 0)},
};

TEST(MeshTest, BuildersMakeFlatTrianglesFacingOutwards) {
    for (const Shape& s : kShapes) {
        const auto m = s.build();
        ASSERT_GT(m->TriangleCount(), 0u) << s.name;
        ASSERT_EQ(m->normals.size(), m->positions.size()) << s.name;
        // Asserted before the loop, which reads positions and normals by index position.
        ASSERT_EQ(m->indices.size(), m->positions.size())
            << s.name << ": flat meshes share no vertices";
        for (size_t i = 0; i < m->indices.size(); i += 3) {
            const Vec3 a = m->positions[i], b = m->positions[i + 1], c = m->positions[i + 2];
            const Vec3 n = m->normals[i];
            EXPECT_NEAR(glm::length(n), 1.0f, 1e-4f) << s.name;
            // The cross product gives the side from which the corners run counter-clockwise in
            // right-handed terms: (0,0,0), (1,0,0), (0,1,0) yields +Z, so the stored normal must
            // point that way too.
            EXPECT_GT(glm::dot(glm::cross(b - a, c - a), n), 0.0f)
                << s.name << ": winding follows the normal";
            // The vector from the inner point to the triangle's centre leaves a convex shape, so
            // an outward normal has a positive dot product with it.
            EXPECT_GT(glm::dot(n, (a + b + c) / 3.0f - s.inside), 0.0f)
                << s.name << " triangle " << i / 3;
        }
    }
}

TEST(MeshTest, BevelledBoxKeepsItsSizeAndCutsEveryEdge) {
    const auto m = Mesh::BevelledBox(Vec3(1, 2, 3), 0.2f);
    // Starts inside out, so the first vertex replaces both bounds.
    Vec3 lo(1e9f), hi(-1e9f);
    for (const Vec3& p : m->positions) {
        lo = glm::min(lo, p);
        hi = glm::max(hi, p);
        // No vertex sits on a square corner or edge: at most one coordinate reaches the side.
        const Vec3 reach = glm::abs(p) - Vec3(0.5f, 1.0f, 1.5f);
        // A reach of 0 means the vertex touches that side. A vertex such as (0.5, 0.8, 1.3)
        // touches one side and passes; the square corner (0.5, 1, 1.5) would touch three.
        EXPECT_LE(int(std::abs(reach.x) < 1e-4f) + int(std::abs(reach.y) < 1e-4f) +
                      int(std::abs(reach.z) < 1e-4f),
                  1);
    }
    EXPECT_NEAR(glm::length(hi - Vec3(0.5f, 1.0f, 1.5f)), 0.0f, 1e-5f);
    EXPECT_NEAR(glm::length(lo + Vec3(0.5f, 1.0f, 1.5f)), 0.0f, 1e-5f);
    // Six faces and twelve edge strips of two triangles each, plus one triangle per corner: 12 +
    // 24 + 8 = 44.
    EXPECT_EQ(m->TriangleCount(), 6u * 2 + 12u * 2 + 8u);
}

TEST(MeshTest, WheelIsATyreAroundARimFacingOutwards) {
    const Vec4 tyre(0.1f, 0.1f, 0.1f, 1), rim(0.9f, 0.8f, 0.2f, 1);
    const auto m = Mesh::Wheel(0.3f, 0.2f, 12, tyre, rim);
    ASSERT_EQ(m->colors.size(), m->positions.size());
    for (size_t i = 0; i < m->indices.size(); i += 3) {
        const Vec3 centre = (m->positions[i] + m->positions[i + 1] + m->positions[i + 2]) / 3.0f;
        const Vec3 n = m->normals[i];
        // The axle runs along X, so the distance from it uses only y and z.
        const float fromAxle = glm::length(Vec2(centre.y, centre.z));
        EXPECT_LE(fromAxle, 0.3f + 1e-4f);
        EXPECT_LE(std::abs(centre.x), 0.1f + 1e-4f);
        // The flat sides of a 12-sided wheel dip to 0.3 * cos(15 degrees), about 0.290, between
        // corners. The limit of about 0.280 lies just below that, so every tread triangle is
        // included.
        if (fromAxle > 0.29f * std::cos(kPi / 12)) {  // the tread
            EXPECT_EQ(m->colors[i], tyre);
            EXPECT_GT(glm::dot(n, Vec3(0, centre.y, centre.z)), 0.0f);
        }
        if (fromAxle < 0.1f) {  // the rim's faces, recessed on each side
            EXPECT_NE(m->colors[i], tyre);
            // The normal and the position have the same sign along X, so each face looks out of
            // its own side of the wheel.
            EXPECT_GT(n.x * centre.x, 0.0f);
            EXPECT_LT(std::abs(centre.x), 0.1f);
        }
    }
}

TEST(MeshTest, TorusFacesPointAwayFromItsTube) {
    const auto m = Mesh::Torus(2.0f, 0.5f, 12, 6);
    EXPECT_EQ(m->TriangleCount(), 12u * 6u * 2u);
    for (size_t i = 0; i < m->indices.size(); i += 3) {
        const Vec3 centroid = (m->positions[i] + m->positions[i + 1] + m->positions[i + 2]) / 3.0f;
        // The nearest point on the circle through the middle of the tube. For a centroid at (2.4,
        // 0.1, 0) it is (2, 0, 0), and the normal must agree with the offset (0.4, 0.1, 0). One
        // inner point would not do, since a torus is not convex.
        const Vec3 ring = Normalize(Vec3(centroid.x, 0, centroid.z)) * 2.0f;
        EXPECT_GT(glm::dot(m->normals[i], centroid - ring), 0.0f);
    }
}

TEST(MeshTest, QuadAndPlaneFaceTheirDocumentedSides) {
    const auto q = Mesh::Quad(Vec2(2, 1));
    const auto plane = Mesh::Plane(Vec2(2, 1));
    for (const Vec3& n : q->normals)
        EXPECT_NEAR(n.z, -1.0f, 1e-6f);
    for (const Vec3& n : plane->normals)
        EXPECT_NEAR(n.y, 1.0f, 1e-6f);
    for (size_t i = 0; i < q->positions.size(); ++i) {
        // uv (0, 0) at the bottom-left corner, (1, 1) at the top-right.
        EXPECT_FLOAT_EQ(q->uvs[i].x, q->positions[i].x > 0 ? 1.0f : 0.0f);
        EXPECT_FLOAT_EQ(q->uvs[i].y, q->positions[i].y > 0 ? 1.0f : 0.0f);
    }
}

TEST(MeshTest, IcosphereRoughnessStaysInBoundsAndRepeatsPerSeed) {
    EXPECT_EQ(Mesh::Icosphere(0, 1.0f)->TriangleCount(), 20u);
    // Each subdivision splits a triangle into four: 20 * 4 * 4 = 320.
    EXPECT_EQ(Mesh::Icosphere(2, 1.0f)->TriangleCount(), 320u);
    const auto round = Mesh::Icosphere(3, 10.0f);
    for (const Vec3& p : round->positions)
        EXPECT_NEAR(glm::length(p), 10.0f, 1e-4f);

    // Two meshes share seed 5 and must match exactly, vertex by vertex; the third differs only in
    // its seed.
    const auto a = Mesh::Icosphere(3, 10.0f, 0.1f, 5);
    const auto b = Mesh::Icosphere(3, 10.0f, 0.1f, 5);
    const auto c = Mesh::Icosphere(3, 10.0f, 0.1f, 6);
    float lo = 1e9f, hi = 0.0f;
    bool differs = false;
    for (size_t i = 0; i < a->positions.size(); ++i) {
        const float r = glm::length(a->positions[i]);
        lo = std::min(lo, r);
        hi = std::max(hi, r);
        EXPECT_EQ(a->positions[i], b->positions[i]);
        // One differing vertex is enough, so the result is gathered over the loop and checked
        // once.
        differs |= a->positions[i] != c->positions[i];
    }
    // A roughness of 0.1 on a radius of 10 allows distances from 9 to 11.
    EXPECT_GE(lo, 9.0f - 1e-4f);
    EXPECT_LE(hi, 11.0f + 1e-4f);
    EXPECT_GT(hi - lo, 0.3f) << "lumpy";
    EXPECT_TRUE(differs) << "another seed gives another planet";
}

TEST(MeshTest, TintMakesVertexColours) {
    auto m = Mesh::Box(Vec3(1));
    const uint32_t before = m->Version();
    m->Tint(Vec4(0.5f, 1, 1, 1));
    // Asserted because the first colour is read next.
    ASSERT_EQ(m->colors.size(), m->positions.size());
    EXPECT_EQ(m->colors[0], Vec4(0.5f, 1, 1, 1));
    EXPECT_NE(m->Version(), before) << "the renderer re-uploads it";
}

}  // namespace
}  // namespace orbit
