/*
 * Draws a ring-shaped halo into a texture once, puts it on a quad scaled to the halo's radius, and
 * turns and tints that quad as frames pass. OnCreate must run before OnFrame, which recolours the
 * material made there. Quad and texture are shared by all rims, while each rim owns its material
 * because the tint is changed in place.
 */
#include "content/AtmosphereRim.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/Planet.h"
#include "platform/loop/World.h"
#include "platform/render/Material.h"
#include "platform/render/Mesh.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/Texture.h"
#include "platform/scene/SceneObject.h"

namespace orbit {

namespace {

constexpr float kRadius = 13.5f;  // world units to the halo's outer edge

/// White, transparent inside the planet's limb, brightest just outside it, fading outwards.
std::shared_ptr<Texture> Halo(float limb) {
    constexpr int kSize = 256;
    std::vector<uint8_t> rgba(kSize * kSize * 4, 255);
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            const float u = (static_cast<float>(x) + 0.5f) / kSize * 2.0f - 1.0f;
            const float v = (static_cast<float>(y) + 0.5f) / kSize * 2.0f - 1.0f;
            const float r = std::sqrt(u * u + v * v);
            const float t = std::clamp((r - limb) / (1.0f - limb), 0.0f, 1.0f);
            // The last 3% inside the limb stays opaque, so the glow starts under the planet's
            // edge. With a limb of 0.8, r = 0.9 gives t = 0.5 and an alpha of about 0.33, stored
            // as 84.
            const float a = r < limb * 0.97f ? 0.0f : std::pow(1.0f - t, 1.6f);
            rgba[(static_cast<size_t>(y) * kSize + static_cast<size_t>(x)) * 4 + 3] =
                static_cast<uint8_t>(a * 255.0f);
        }
    return std::make_shared<Texture>(kSize, kSize, std::move(rgba));
}

}  // namespace

void AtmosphereRim::OnCreate() {
    static const auto quad = Mesh::Quad(Vec2(2.0f));
    static const auto halo = Halo(Planet::Size() / kRadius);
    material_ = std::make_shared<Material>();
    material_->mainTexture = halo;
    material_->unlit = true;
    material_->transparent = true;
    Object().AddComponent<MeshRenderer>(quad, material_);
    GetTransform().SetLocalScale(Vec3(kRadius));
}

void AtmosphereRim::OnFrame() {
    const SceneObject* camera = GetWorld().FindWithTag("MainCamera");
    if (!camera)
        return;
    const Vec3 away = GetTransform().Position() - camera->GetTransform().Position();
    // With the camera at the quad's centre there is no direction to face, so the last rotation
    // stays.
    if (glm::dot(away, away) > 1e-6f)
        GetTransform().SetRotation(LookRotation(away, camera->GetTransform().Up()));
    const Environment& env = GetWorld().GetEnvironment();
    material_->color = Vec4(glm::mix(env.skyBottom, Vec3(1.0f), 0.45f), 0.85f);
}

}  // namespace orbit
