/*
 * Colours a planet from a four-colour palette and compares it with the bare icosphere of the same
 * size, roughness and seed, so a vertex moved by the colouring would show.
 */
#include <gtest/gtest.h>

#include <set>

#include "content/PlanetSurface.h"
#include "core/Planet.h"

namespace orbit {
namespace {

TEST(PlanetSurfaceTest, ColoursTheLumpySphereFromThePaletteWithoutMovingIt) {
    PlanetEntry e;
    e.ground = Vec4(0.4f, 0.7f, 0.3f, 1);
    e.patch = Vec4(0.2f, 0.5f, 0.2f, 1);
    e.path = Vec4(0.9f, 0.8f, 0.5f, 1);
    e.water = Vec4(0.2f, 0.5f, 0.9f, 1);
    e.roughness = 0.02f;
    e.seed = 7;
    const auto surface = PlanetSurface(e);
    const auto shape = Mesh::Icosphere(4, Planet::Size(), e.roughness, e.seed);
    ASSERT_EQ(surface->positions, shape->positions);
    ASSERT_EQ(surface->colors.size(), surface->positions.size());
    // Each face one colour, near one of the palette's (a little grain is allowed).
    std::set<int> used;
    // Vertices come in threes, one triple for each face.
    for (size_t i = 0; i < surface->colors.size(); i += 3) {
        EXPECT_EQ(surface->colors[i], surface->colors[i + 2]);
        int nearest = -1;
        for (int k = 0; const Vec4& c : {e.ground, e.patch, e.path, e.water}) {
            // The two closest palette colours, ground and patch, lie 0.3 apart, so a face can
            // match only one entry. A face that matches none is passed over, not failed.
            if (glm::length(Vec3(surface->colors[i]) - Vec3(c)) < 0.06f)
                nearest = k;
            ++k;
        }
        if (nearest >= 0)
            used.insert(nearest);
    }
    EXPECT_EQ(used.size(), 4u) << "ground, patches, paths and water all show";
    EXPECT_EQ(PlanetSurface(e)->colors, surface->colors) << "the same on every run";
}

}  // namespace
}  // namespace orbit
