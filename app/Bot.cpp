#include "app/Bot.h"

#include <cmath>

#include "core/GameManager.h"
#include "core/PlayerController.h"
#include "platform/input/Input.h"
#include "platform/ui/RectTransform.h"

namespace orbit {

namespace {
// Seconds a player takes to read the game-over panel before tapping revive.
constexpr double kReviveReaction = 1.0;
// A finger of its own, beside the player's.
constexpr int kReviveTouch = 9;
}  // namespace

void Bot::PressRevive(World& world) {
    Input& input = world.System<Input>();
    if (touchingRevive_) {
        input.InjectTouch(kReviveTouch, reviveAt_, TouchPhase::Ended);
        touchingRevive_ = false;
        return;
    }
    GameManager* run = GameManager::instance.Get();
    SceneObject* button = run ? run->adsBtn.Get() : nullptr;
    const auto* rect = button ? button->GetComponent<RectTransform>() : nullptr;
    if (!rect || revivedRun_ == GameManager::instance || !button->ActiveInHierarchy()) {
        reviveOfferedAt_ = -1.0;
        return;
    }
    const double now = world.GetTime().time;
    if (reviveOfferedAt_ < 0.0)
        reviveOfferedAt_ = now;
    if (now - reviveOfferedAt_ < kReviveReaction)
        return;
    reviveAt_ = rect->ScreenRect().Center();
    input.InjectTouch(kReviveTouch, reviveAt_, TouchPhase::Began);
    touchingRevive_ = true;
    revivedRun_ = GameManager::instance;
}

void Bot::Drive(World& world) {
    PressRevive(world);
    PlayerController* player = PlayerController::instance.Get();
    Input& input = world.System<Input>();
    if (!player) {
        car_.Drive(world);
        return;
    }
    const Transform& t = player->GetTransform();
    const Vec3 position = t.Position();
    const Vec3 forward = t.Forward();
    const Vec3 right = t.Right();
    const double now = world.GetTime().time;

    float steer = 0.35f * static_cast<float>(std::sin(now * 0.7));
    float closestAhead = 1e9f;
    for (const char* tag : {"Obstacle", "Tree", "Meteor"}) {
        for (SceneObject* o : world.FindAllWithTag(tag)) {
            const Vec3 d = o->GetTransform().Position() - position;
            const float distance = glm::length(d);
            // Only what stands near the surface matters: a meteor high up is no threat yet.
            if (distance > 9.0f || glm::length(o->GetTransform().Position()) > 12.0f)
                continue;
            const float ahead = glm::dot(d, forward);
            if (ahead < -0.5f)
                continue;
            const float side = glm::dot(d, right);
            if (std::fabs(side) > 3.0f)
                continue;
            const float urgency = 1.0f - distance / 9.0f;
            steer += (side >= 0.0f ? -1.0f : 1.0f) * 2.5f * urgency;
            if (ahead > 0.0f && std::fabs(side) < 1.2f && tag[0] != 'M')
                closestAhead = std::fmin(closestAhead, ahead);
        }
    }
    // The bot presses and lets go of the fire key like a player, so a replay repeats its shots.
    const bool fire = closestAhead < 7.0f && now >= nextShot_;
    if (fire)
        nextShot_ = now + 0.8;
    if (fire != fireHeld_)
        input.SetKey(Key::Space, fire);
    fireHeld_ = fire;
    // Whole 64ths of a full push: a hand is no finer, and a replay keeps them in two bytes.
    const float s = std::round(std::fmax(-1.0f, std::fmin(1.0f, steer)) * 64.0f) / 64.0f;
    // The stick drives the joystick, arrows and wheel; the tilt serves the tilt scheme.
    input.SetLeftStick(Vec2(s, 0.0f));
    input.SetAcceleration(Vec3(s * 0.5f, 0.0f, -1.0f));
}

}  // namespace orbit
