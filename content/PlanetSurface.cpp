#include "content/PlanetSurface.h"

#include <cmath>

#include "core/Planet.h"

namespace orbit {

namespace {

Vec4 Mix(Vec4 a, Vec4 b, float t) {
    return a + (b - a) * t;
}

Vec4 FaceColor(const PlanetEntry& e, Vec3 dir) {
    const uint32_t seed = e.seed;
    Vec4 c = e.ground;
    const float patch =
        Mesh::Noise(dir * 2.3f, seed + 5) + 0.3f * Mesh::Noise(dir * 6.0f, seed + 6);
    if (patch > 0.25f)
        c = Mix(c, e.patch, std::min((patch - 0.25f) * 4.0f, 1.0f));
    // Paths follow where a second noise crosses zero: thin winding bands.
    if (std::abs(Mesh::Noise(dir * 1.6f, seed + 9)) < 0.05f)
        c = e.path;
    if (Mesh::Noise(dir * 1.2f, seed + 13) < -0.42f)
        c = e.water;
    // A little light and dark per face keeps large areas from looking painted.
    const float grain = 1.0f + 0.05f * Mesh::Noise(dir * 23.0f, seed + 17);
    return Vec4(Vec3(c) * grain, 1.0f);
}

}  // namespace

std::shared_ptr<Mesh> PlanetSurface(const PlanetEntry& e) {
    auto mesh = Mesh::Icosphere(4, Planet::Size(), e.roughness, e.seed);
    mesh->colors.resize(mesh->positions.size());
    for (size_t i = 0; i < mesh->indices.size(); i += 3) {
        const Vec3 centre = mesh->positions[i] + mesh->positions[i + 1] + mesh->positions[i + 2];
        const Vec4 c = FaceColor(e, Normalize(centre));
        for (size_t k = 0; k < 3; ++k)
            mesh->colors[i + k] = c;
    }
    mesh->MarkChanged();
    return mesh;
}

}  // namespace orbit
