/*
 * Handles the first contact: places the impact object, then hands the shutdown to StopOnImpact.
 */
#include "world/Meteor.h"

#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/render/ParticleSystem.h"
#include "world/Impact.h"

namespace orbit {

void Meteor::OnContact(const Contact& contact) {
    if (!Enabled())
        return;
    World& w = GetWorld();
    const Vec3 d = Normalize(GetTransform().Position());
    // LookRotation aims z away from the world origin; the quarter turn about x then brings the y
    // axis onto that direction.
    const Quat r = LookRotation(d, Vec3(0, 1, 0)) * AngleAxis(90.0f, Vec3(1, 0, 0));
    if (explosion)
        w.Instantiate(*explosion, contact.point, r);
    StopOnImpact(*this, sphereCol.Get(), trail.Get(), 4.0f);
}

}  // namespace orbit
