#include "replay/GhostCar.h"

#include <algorithm>

#include "platform/render/MeshRenderer.h"

namespace orbit {

namespace {
// Ghosts read as pale blue whatever the vehicle's own colours.
const Vec3 kTint(0.7f, 0.85f, 1.0f);
constexpr float kTintShare = 0.4f;
}  // namespace

GhostCar::~GhostCar() {
    if (root_)
        world_.Destroy(*root_);
}

GhostCar::Copy& GhostCar::CopyAt(size_t index) {
    // A scene load removes the copies with the rest of the scene.
    if (!root_)
        root_ = world_.CreateObject("Ghost").Handle();
    while (copies_.size() <= index) {
        SceneObject& o = root_->AddChild("Ghost part");
        auto material = std::make_shared<Material>();
        material->transparent = true;
        auto& renderer = o.AddComponent<MeshRenderer>(nullptr, material);
        copies_.push_back({o.Handle(), &renderer, std::move(material)});
    }
    return copies_[index];
}

void GhostCar::Pose(const GhostRun& run, float seconds) {
    if (!root_)
        copies_.clear();
    const bool shown = run.Running() && !run.Crashed();
    const float step = seconds / kFadeSeconds;
    fade_ = std::clamp(fade_ + (shown ? step : -step), 0.0f, 1.0f);
    const auto& parts = run.Parts();
    for (size_t i = 0; i < parts.size(); ++i) {
        const GhostRun::Part& p = parts[i];
        Copy& c = CopyAt(i);
        c.renderer->mesh = p.mesh;
        c.material->mainTexture = p.texture;
        const Vec3 rgb = Lerp(Vec3(p.color), kTint, kTintShare);
        c.material->color = Vec4(rgb, p.color.w * kAlpha * fade_);
        c.renderer->SetEnabled(fade_ > 0.0f);
        Transform& t = c.object->GetTransform();
        t.SetPositionAndRotation(p.position, p.rotation);
        t.SetLocalScale(p.scale);
    }
    // Parts the vehicle no longer shows; a finished ghost keeps its last pose while it fades.
    const size_t shownParts = parts.empty() && fade_ > 0.0f ? copies_.size() : parts.size();
    for (size_t i = 0; i < copies_.size(); ++i) {
        if (i >= shownParts)
            copies_[i].renderer->SetEnabled(false);
        else if (parts.empty())
            copies_[i].material->color.w = kAlpha * fade_;
    }
}

}  // namespace orbit
