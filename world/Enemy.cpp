/*
 * Looks up the player, the body and the agent once, in the first frame, and works from them
 * afterwards. Each frame runs the attack clock first, then turns the body towards the player's
 * side; the physics step moves it along the body's own rotation and reads nothing from the agent.
 */
#include "world/Enemy.h"

#include <cassert>

#include "platform/physics/RigidBody.h"
#include "platform/scene/NavigationAgent.h"
#include "world/Rocket.h"

namespace orbit {

void Enemy::OnFirstFrame() {
    World& w = GetWorld();
    rb = Object().GetComponent<RigidBody>();
    if (SceneObject* player = w.FindWithTag("Player"))
        playerTransform = player->Handle();
    agent = Object().GetComponent<NavigationAgent>();
    // The later methods use both pointers without a check.
    assert(rb && agent && "an enemy carries a rigid body and a navigation agent");
    agent->stoppingDistance = attackDistance;
}

void Enemy::OnFrame() {
    World& w = GetWorld();
    const Time& time = w.GetTime();
    const float now = static_cast<float>(time.time);
    // `attackRate` is a pause in seconds, so a larger value fires less often: re-armed at 12.0
    // with the default 0.5, the clock waits until the time is past 12.5.
    if (agent->RemainingDistance() - attackDistance < 0.01f && now > nextAttackTime) {
        nextAttackTime = now + attackRate;
        if (rocketPrefab)
            SpawnRocket();
    }
    if (!playerTransform)
        return;
    const Vec3 player = playerTransform->GetTransform().Position();
    agent->SetDestination(player);
    rotation = player.x < GetTransform().Position().x ? -1.0f : 1.0f;
    // The fixed step length, although this runs once per frame.
    const float yaw = rotation * rotationSpeed * World::kFixedStep;
    const Quat r = rb->Rotation();
    rb->MoveRotation(Slerp(r, r * AngleAxis(yaw, Vec3(0, 1, 0)), 50.0f * time.deltaTime));
    GetTransform().RotateLocal(Vec3(0.0f, yaw, 0.0f));
}

void Enemy::OnPhysicsStep() {
    const float step = GetWorld().GetTime().deltaTime;
    rb->MovePosition(rb->Position() + rb->Rotation() * Vec3(0, 0, 1) * moveSpeed * step);
}

void Enemy::SpawnRocket() {
    World& w = GetWorld();
    const Vec3 start = firePoint ? firePoint->GetTransform().Position() : GetTransform().Position();
    SceneObject& copy = w.Instantiate(*rocketPrefab, start, Identity());
    auto* rocket = copy.GetComponent<Rocket>();
    assert(rocket && "an enemy's rocket template carries a rocket");
    rocket->shooter = Object().Handle();
    // The copy starts with no rotation, so the launch direction has to come from the enemy's own
    // forward axis.
    if (auto* body = copy.GetComponent<RigidBody>())
        body->AddForce(GetTransform().Forward() * 5000.0f);
    rocket->StartTimers(0.2f, 20.0f);
}

}  // namespace orbit
