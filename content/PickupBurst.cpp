/*
 * Answers a player entering a pickup's trigger with a short-lived, tinted copy of a template.
 * BuildPickupBurst gives that template one child per animated part, and the clip addresses those
 * parts by name, so the clip and the children must use the same names. OnTrigger places the copy
 * at the pickup's pose, swaps its children's materials and schedules its removal.
 */
#include "content/PickupBurst.h"

#include <cmath>
#include <string>

#include "content/Library.h"
#include "content/Palette.h"
#include "platform/loop/World.h"
#include "platform/physics/Collider.h"
#include "platform/render/AnimationClip.h"
#include "platform/render/Animator.h"
#include "platform/render/MeshRenderer.h"
#include "platform/scene/SceneObject.h"

namespace orbit {

namespace {

constexpr int kSparks = 10;
constexpr float kLength = 0.45f;

/// The colour of the pickup this trigger belongs to: its first drawn part.
Vec4 PickupColor(SceneObject& hull) {
    // Alpha is set to 1, so a bubble drawn at 0.3 still gives an opaque burst. White is used when
    // no child has a material.
    for (SceneObject* child : hull.Children())
        if (const MeshRenderer* r = child->GetComponent<MeshRenderer>(); r && r->material)
            return Vec4(Vec3(r->material->color), 1.0f);
    return Vec4(1.0f);
}

}  // namespace

void PickupBurst::OnTrigger(Collider& other) {
    if (!other.Object().CompareTag("Player"))
        return;
    World& w = GetWorld();
    SceneObject& burst = w.Instantiate(Library::Get().pickupBurst, GetTransform().Position(),
                                       GetTransform().Rotation());
    const auto material = palette::Get(PickupColor(Object()), Vec3(PickupColor(Object())) * 0.5f);
    // Every direct child of the template must carry a MeshRenderer. Replacing the pointer leaves
    // the shared white material as it was.
    for (SceneObject* child : burst.Children())
        child->GetComponent<MeshRenderer>()->material = material;
    // The delay equals the clip's length, so the sparks have shrunk to nothing by then.
    w.Destroy(burst, kLength);
}

void BuildPickupBurst(SceneObject& root) {
    static const auto spark = Mesh::Icosphere(0, 0.09f);
    static const auto ball = Mesh::Icosphere(1, 0.45f);
    static const auto clip = [] {
        auto c = std::make_shared<AnimationClip>("Burst", kLength);
        c->Scale("Squash", {{0.0f, Vec3(1.0f)},
                            {0.08f, Vec3(1.45f, 0.55f, 1.45f)},
                            {0.2f, Vec3(0.7f, 1.3f, 0.7f)},
                            {0.3f, Vec3(0.0f)}});
        // Sparks spread evenly round the pickup's up axis, rising a little, each its own height.
        for (int i = 0; i < kSparks; ++i) {
            const float a = 2.0f * kPi * static_cast<float>(i) / kSparks;
            // Heights cycle through 0.35, 0.6 and 0.85, while ten sparks put the angles 36 degrees
            // apart.
            const Vec3 out(std::sin(a), 0.35f + 0.25f * static_cast<float>(i % 3), std::cos(a));
            const std::string name = "Spark" + std::to_string(i);
            c->Position(name, {{0.0f, Vec3(0.0f)}, {kLength, out * 1.3f}});
            c->Scale(name, {{0.0f, Vec3(1.0f)}, {kLength, Vec3(0.0f)}});
        }
        return c;
    }();
    SceneObject& squash = root.AddChild("Squash");
    squash.AddComponent<MeshRenderer>(ball, palette::Get(Vec4(1.0f)));
    for (int i = 0; i < kSparks; ++i)
        root.AddChild("Spark" + std::to_string(i))
            .AddComponent<MeshRenderer>(spark, palette::Get(Vec4(1.0f)));
    auto& animator = root.AddComponent<Animator>();
    animator.AddState("Burst", clip);
    animator.SetDefaultState("Burst");
}

}  // namespace orbit
