/*
 * Picks a target once, at creation, then flies towards it frame by frame while both target and
 * player exist. A contact hands the rocket to the shared impact routine, and its destruction,
 * whether by impact or by the lifetime timer, takes the notifier along.
 */
#include "world/Rocket.h"

#include "platform/physics/Collider.h"
#include "platform/render/ParticleSystem.h"
#include "platform/ui/RawImage.h"
#include "world/Impact.h"

namespace orbit {

void Rocket::OnCreate() {
    World& w = GetWorld();
    SceneObject* canvas = w.Find("Canvas");
    if (SceneObject* p = w.FindWithTag("Player"))
        Player = p->Handle();
    if (rocketNotifierPrefab) {
        SceneObject& n = w.Instantiate(*rocketNotifierPrefab, Vec3(0.0f), Identity());
        if (canvas)
            n.SetParent(canvas, false);
        // Zero scale keeps the notifier invisible until its scale is changed.
        n.GetTransform().SetLocalScale(Vec3(0.0f));
        rocketNotifier = n.HandleTo(n.GetComponent<RawImage>());
    }
    if (isTrageted)
        ChooseTarget();
}

// Distance is measured from the rocket, direction from the player: a candidate must be within 6
// units and less than about 78 degrees off the player's forward axis. The last match wins, not the
// nearest, and trees come after obstacles.
void Rocket::ChooseTarget() {
    if (!Player)
        return;
    World& w = GetWorld();
    const Transform& player = Player->GetTransform();
    const Vec3 self = GetTransform().Position();
    for (const char* tag : {"Obstacle", "Tree"}) {
        for (SceneObject* c : w.FindAllWithTag(tag)) {
            const Vec3 p = c->GetTransform().Position();
            const Vec3 d = Normalize(p - player.Position());
            if (glm::distance(self, p) < 6.0f && glm::dot(d, player.Forward()) > 0.2f)
                target = c->Handle();
        }
    }
}

void Rocket::OnFrame() {
    if (!isTrageted || !target || !Player)
        return;
    Transform& self = GetTransform();
    const Vec3 targetPosition = target->GetTransform().Position();
    self.SetRotation(LookRotation(targetPosition - self.Position(), Vec3(0, 1, 0)));
    const Vec3 up = Player->GetTransform().Up();
    // Height is taken along the player's up axis from the world origin; at 1 or below the rocket
    // still turns but is not moved here.
    if (glm::dot(self.Position(), up) > 1.0f) {
        const Vec3 aim = targetPosition + up * 0.5f;
        self.SetPosition(MoveTowards(self.Position(), aim, 15.0f * GetWorld().GetTime().deltaTime));
    }
}

void Rocket::StartTimers(float solidAfter, float lifetime) {
    CallLater(
        [this] {
            if (auto* col = Object().GetComponent<SphereCollider>())
                col->SetEnabled(true);
        },
        solidAfter);
    GetWorld().Destroy(Object(), lifetime);
}

void Rocket::OnContact(const Contact&) {
    if (!Enabled())
        return;
    StopOnImpact(*this, sphereCol.Get(), trail.Get(), 0.1f);
}

void Rocket::OnDestroyed() {
    // The notifier is an object of its own, so it would otherwise stay on screen.
    if (rocketNotifier)
        GetWorld().Destroy(rocketNotifier->Object());
}

}  // namespace orbit
