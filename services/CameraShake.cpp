/*
 * Keeps one decaying strength and turns it into a wobbling view offset. ShakeNear scales an amount
 * by the player's distance and hands it to the world's registered shake, Shake adds it to the
 * strength, and OnFrame spends it. The handle is kept per world and set in OnCreate, so a shake
 * asked for earlier is dropped.
 */
#include "services/CameraShake.h"

#include <algorithm>

#include "core/PlayerController.h"
#include "meta/StoredKeys.h"
#include "platform/loop/World.h"
#include "platform/render/Camera.h"
#include "platform/render/Mesh.h"
#include "platform/scene/SceneObject.h"

namespace orbit {

Ref<CameraShake>& CameraShake::instance(World& world) {
    return world.State<Ref<CameraShake>>();
}

void CameraShake::OnCreate() {
    instance(GetWorld()) = Object().HandleTo(this);
}

void CameraShake::Shake(float amount) {
    if (GetWorld().Store().GetInt(keys::kReduceMotion, 0) == 1)
        return;
    // Overlapping shakes add up, and a negative amount cannot weaken one under way.
    strength_ = std::min(strength_ + std::max(amount, 0.0f), 1.0f);
}

void CameraShake::ShakeNear(World& world, Vec3 at, float amount) {
    CameraShake* shake = instance(world).Get();
    PlayerController* player = PlayerController::instance(world).Get();
    if (!shake || !player)
        return;
    const float distance = glm::length(at - player->GetTransform().Position());
    // At 6 units reach is 1 - 3/9, about 0.67, so an amount of 0.5 adds about 0.33.
    const float reach = 1.0f - std::clamp((distance - 3.0f) / 9.0f, 0.0f, 1.0f);
    if (reach > 0.0f)
        shake->Shake(amount * reach);
}

void CameraShake::OnFrame() {
    Camera* camera = Object().GetComponent<Camera>();
    if (!camera)
        return;
    if (strength_ <= 0.0f) {
        camera->viewOffset = Vec3(0.0f);
        return;
    }
    time_ += GetWorld().GetTime().uiDeltaTime;
    // At the default decay full strength lasts 1/1.8, about 0.56 seconds; the clamp at 0 makes the
    // last step write a zero offset.
    strength_ = std::max(strength_ - decay * GetWorld().GetTime().uiDeltaTime, 0.0f);
    // Squared, so that a strong shake settles quickly into a gentle one.
    const float size = strength_ * strength_ * maxOffset;
    const float t = time_ * frequency;
    camera->viewOffset =
        Vec3(Mesh::Noise(Vec3(t, 0.0f, 0.0f), 1), Mesh::Noise(Vec3(0.0f, t, 0.0f), 2),
             Mesh::Noise(Vec3(0.0f, 0.0f, t), 3)) *
        size;
}

void ShakeOnCreate::OnCreate() {
    CameraShake::ShakeNear(GetWorld(), GetTransform().Position(), amount);
}

}  // namespace orbit
