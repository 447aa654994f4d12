#include "app/Bot.h"

#include <cmath>

#include "core/PlayerController.h"
#include "platform/input/Input.h"
#include "world/Enemy.h"

namespace orbit {

float Bot::AvoidEnemies(const PlayerController& player) const {
    // An enemy drives as fast as the vehicle and crosses its way: steer so that it passes wide,
    // judged by where the two will be closest within the next two seconds.
    const Transform& self = player.GetTransform();
    const Vec3 right = self.Right();
    float steer = 0.0f;
    for (const Enemy* e : enemies_) {
        const Transform& t = e->GetTransform();
        const Vec3 d = t.Position() - self.Position();
        if (glm::length(d) > 15.0f)
            continue;
        const Vec3 v = t.Forward() * e->moveSpeed - self.Forward() * player.moveSpeed;
        const float speed2 = glm::dot(v, v);
        const float when =
            speed2 > 1e-6f ? std::fmax(0.0f, std::fmin(2.0f, -glm::dot(d, v) / speed2)) : 0.0f;
        const Vec3 miss = d + v * when;
        const float missBy = glm::length(miss);
        if (missBy > 4.0f)
            continue;
        // Pass on the far side of the closest point; when that is dead ahead, behind the enemy.
        const float side = glm::dot(miss, right);
        const float away = std::fabs(side) > 0.5f ? -side : -glm::dot(t.Forward(), right);
        steer +=
            (away >= 0.0f ? 1.0f : -1.0f) * 4.0f * (1.0f - when / 2.0f) * (1.0f - missBy / 4.0f);
    }
    return steer;
}

void Bot::Drive(World& world) {
    PlayerController* player = PlayerController::instance.Get();
    Input& input = world.System<Input>();
    if (!player)
        return;
    const Transform& t = player->GetTransform();
    const Vec3 position = t.Position();
    const Vec3 forward = t.Forward();
    const Vec3 right = t.Right();
    const double now = world.GetTime().time;

    float steer = 0.35f * static_cast<float>(std::sin(now * 0.7));
    float closestAhead = 1e9f;
    enemies_.clear();
    for (const char* tag : {"Obstacle", "Tree", "Meteor", "Animal"}) {
        for (SceneObject* o : world.FindAllWithTag(tag)) {
            if (tag[0] == 'O')
                if (Enemy* e = o->GetComponent<Enemy>()) {
                    enemies_.push_back(e);  // moving: kept away from below
                    continue;
                }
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
            // Rockets for the scenery only: an animal hit costs points.
            if (ahead > 0.0f && std::fabs(side) < 1.2f && (tag[0] == 'O' || tag[0] == 'T'))
                closestAhead = std::fmin(closestAhead, ahead);
        }
    }
    steer += AvoidEnemies(*player);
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
