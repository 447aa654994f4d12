/*
 * Keeps a Bullet collision world in step with the scene's colliders and rigid bodies, and reports
 * where touches begin. A collider belongs to the nearest body on its object or above it, or else
 * is a static object of its own; it is in one of those two lists, never both. Each step first
 * hands changes in the scene to Bullet, then simulates, copies the poses of moving bodies back and
 * gathers events. Touches with bodies come from Bullet's manifolds, while touches between solid
 * statics are found by separate overlap queries. Raycasts do the same hand-over first, so they see
 * the scene as it is now.
 */
#include "platform/physics/PhysicsWorld.h"

#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>
#include <algorithm>
#include <cassert>
#include <cmath>

#include "platform/math/SimMath.h"
#include "platform/physics/PhysicsInternal.h"
#include "platform/scene/SceneObject.h"

namespace orbit {

namespace {

// Filter bits say what an object is, so that pairs that never report (static with static, kinematic
// with static or kinematic unless a trigger is involved) never reach the narrow phase.
constexpr int kDynamicBit = 1;
constexpr int kKinematicBit = 2;
constexpr int kStaticBit = 4;
constexpr int kTriggerBit = 8;
constexpr int kAllBits = kDynamicBit | kKinematicBit | kStaticBit | kTriggerBit;

// Which of our records a Bullet object's user pointer is.
constexpr int kStaticUser = 1;
constexpr int kBodyUser = 2;

// Contact points this close, or overlapping, count as touching.
constexpr float kTouchDistance = 0.005f;
// Shapes never shrink below this, so that Bullet's arithmetic stays finite at a zero scale.
constexpr float kMinExtent = 1e-4f;
constexpr float kBoxMargin = 0.04f;
// Rays are cut to this length, so an infinite distance still gives Bullet a finite end point.
constexpr float kMaxReach = 1e6f;

// A trigger keeps the bit of its kind: a static trigger is 4 | 8 = 12, so a mask can pick it out
// by either bit.
int GroupOf(int kind, bool trigger) {
    return kind | (trigger ? kTriggerBit : 0);
}

// Bullet pairs two objects only if each one's group meets the other's mask. A solid static (group
// 4, mask 9) and a solid kinematic (group 2, mask 9) give 4 & 9 = 0, so no pair. If the kinematic
// is a trigger (group 10, mask 15), then 10 & 9 = 8 and 4 & 15 = 4, so they pair.
int MaskOf(int kind, bool trigger) {
    if (kind == kDynamicBit)
        return kAllBits;
    // A static trigger leaves out both the static and the trigger bit, so it pairs with bodies but
    // with no static, trigger or not.
    if (trigger)
        return kind == kStaticBit ? (kDynamicBit | kKinematicBit) : kAllBits;
    return kDynamicBit | kTriggerBit;
}

bool EffectivelyEnabled(const Collider& c) {
    return c.Enabled() && c.Object().ActiveInHierarchy();
}

// The search starts at the object itself, so a body on the collider's own object wins over one on
// a parent. Null means the collider is static.
RigidBody* NearestBody(const SceneObject& o) {
    for (const SceneObject* p = &o; p; p = p->Parent())
        if (RigidBody* b = p->Body())
            return b;
    return nullptr;
}

// The size given here is unscaled. ApplyScale sets the real one before the shape is used in the
// world, and it casts the shape by the collider's type, so a new kind of collider needs a branch
// in both.
std::unique_ptr<btConvexInternalShape> CreateShape(const Collider& c) {
    if (auto* sphere = dynamic_cast<const SphereCollider*>(&c))
        return std::make_unique<btSphereShape>(sphere->Radius());
    auto* box = dynamic_cast<const BoxCollider*>(&c);
    assert(box && "every collider kind has a shape");
    return std::make_unique<btBoxShape>(ToBt(box->Size() * 0.5f));
}

// Sizes the collider's shape for its object's world scale, in place.
void ApplyScale(const Collider& c, Collider::Internal& ci, Vec3 scale) {
    // The scale and version are the record that the sync methods compare against to tell whether
    // the shape is out of date.
    ci.scale = scale;
    ci.version = c.Object().GetTransform().Version();
    const Vec3 s = glm::max(glm::abs(scale), Vec3(kMinExtent));
    if (auto* sphere = dynamic_cast<const SphereCollider*>(&c)) {
        // A sphere cannot be stretched, so the largest axis decides: radius 0.5 at scale (1, 3, 2)
        // becomes 1.5.
        const float r = std::fabs(sphere->Radius()) * std::max({s.x, s.y, s.z});
        static_cast<btSphereShape*>(ci.shape.get())->setUnscaledRadius(std::max(r, kMinExtent));
        return;
    }
    const auto& box = static_cast<const BoxCollider&>(c);
    const Vec3 half = glm::max(glm::abs(box.Size()) * 0.5f * s, Vec3(kMinExtent));
    // The margin is part of the box's half extents, so it shrinks for thin boxes. A smallest half
    // extent of 0.2 gives a margin of 0.02 and an inner extent of 0.18 on that axis; from 0.4
    // upwards the margin stays at 0.04.
    const float margin = std::min(kBoxMargin, 0.1f * std::min({half.x, half.y, half.z}));
    auto* shape = static_cast<btBoxShape*>(ci.shape.get());
    // The base class version only stores the margin. The box's own setMargin would also adjust the
    // inner dimensions, which the next line writes outright.
    shape->btConvexInternalShape::setMargin(margin);
    shape->setImplicitShapeDimensions(ToBt(half) - btVector3(margin, margin, margin));
}

// A touching pair, the same whichever side comes first. A pair that turns from solid to trigger (or
// back) begins anew.
uint64_t PairKey(const Collider& a, const Collider& b, bool trigger) {
    const uint32_t ia = a.GetInternal()->id;
    const uint32_t ib = b.GetInternal()->id;
    // The smaller id takes the top 31 bits, the larger the bits from 1 up, and bit 0 tells a
    // trigger pair. Ids 5 and 3 give 3 << 33 | 5 << 1 in either order, plus 1 for a trigger. Ids
    // must stay below 2^31 or the top one loses bits; ForgetStaticPairs unpacks the same layout.
    return (uint64_t{std::min(ia, ib)} << 33) | (uint64_t{std::max(ia, ib)} << 1) |
           (trigger ? 1u : 0u);
}

// With drag 1 and dt 0.02, d is 1 - 1.02^-50, about 0.63, and (1 - d)^0.02 is 1 / 1.02 again. The
// step must be above zero, since the exponent divides by it; zero or negative drag gives no
// damping.
float DampingFor(float drag, float dt) {
    // Bullet scales velocity by (1 - d)^dt per step; this d makes that 1 / (1 + drag * dt).
    return drag > 0.0f ? 1.0f - simmath::Pow(1.0f + drag * dt, -1.0f / dt) : 0.0f;
}

// Closest hit on a solid, enabled collider.
struct ClosestSolidHit : btCollisionWorld::RayResultCallback {
    // All bits are set on both sides so that a ray meets every kind of object. A body that was
    // added with group and mask 0 is still passed over.
    explicit ClosestSolidHit(const PhysicsWorld::Impl& world) : impl(world) {
        m_collisionFilterGroup = kAllBits;
        m_collisionFilterMask = kAllBits;
    }

    // Objects that are triggers as a whole are dropped here, before the exact ray test. A trigger
    // inside a body that also has solid colliders gets through and is turned away in
    // addSingleResult.
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        if (!RayResultCallback::needsCollision(proxy))
            return false;
        const auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        return !(o->getCollisionFlags() & btCollisionObject::CF_NO_CONTACT_RESPONSE);
    }

    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r,
                             bool normalInWorldSpace) override {
        // For a compound, Bullet puts the index of the child that was hit in m_triangleIndex; a
        // lone shape brings no shape info, and -1 stands for that.
        const int child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
        Collider* c = impl.ColliderOf(r.m_collisionObject, child);
        // Returning the fraction unchanged leaves the ray at its present length, so a solid behind
        // the trigger can still be found.
        if (!c || c->IsTrigger())
            return m_closestHitFraction;
        collider = c;
        m_closestHitFraction = r.m_hitFraction;
        m_collisionObject = r.m_collisionObject;
        normal = normalInWorldSpace
                     ? r.m_hitNormalLocal
                     : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
        return r.m_hitFraction;
    }

    const PhysicsWorld::Impl& impl;
    Collider* collider = nullptr;
    btVector3 normal{0, 0, 0};
};

// What a static collider overlaps among the other solid statics: the first point with each.
struct StaticOverlaps : btCollisionWorld::ContactResultCallback {
    StaticOverlaps(PhysicsWorld::Impl& world, const btCollisionObject& o) : impl(world), self(o) {
        m_collisionFilterGroup = kAllBits;
        m_collisionFilterMask = kAllBits;
    }

    // Only solid statics other than the queried one pass. The base class test is not called, so
    // the filter bits given at insertion, which keep statics apart, do not get in the way here.
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        const auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        return o != &self && o->getUserIndex() == kStaticUser &&
               !(o->getCollisionFlags() & btCollisionObject::CF_NO_CONTACT_RESPONSE);
    }

    btScalar addSingleResult(btManifoldPoint& pt, const btCollisionObjectWrapper* w0, int, int,
                             const btCollisionObjectWrapper* w1, int, int) override {
        if (pt.getDistance() > kTouchDistance)
            return 0;
        Collider* a = impl.ColliderOf(w0->getCollisionObject(), -1);
        Collider* b = impl.ColliderOf(w1->getCollisionObject(), -1);
        // Bullet may hand over the pair in either order, so the other side is found by comparing
        // with the queried object. The event keeps Bullet's order, because the normal points from
        // b towards a.
        Collider* other = w0->getCollisionObject() == &self ? b : a;
        for (const auto& h : impl.staticHits)
            if (h.other == other)
                return 0;
        const Vec3 point = FromBt((pt.getPositionWorldOnA() + pt.getPositionWorldOnB()) * 0.5f);
        impl.staticHits.push_back({other, {a, b, point, FromBt(pt.m_normalWorldOnB), false}});
        return 0;
    }

    PhysicsWorld::Impl& impl;
    const btCollisionObject& self;
};

}  // namespace

// ---------------------------------------------------------------------------------------------
// Impl

PhysicsWorld::Impl::Impl() {
    world.setGravity(btVector3(0.0f, -9.81f, 0.0f));
}

// The body found must already have entered the world, because its internal record is used at once.
// Joining a body rebuilds it; with no body the collider gets a Bullet object of its own.
void PhysicsWorld::Impl::Attach(Collider& c) {
    Collider::Internal& ci = *c.GetInternal();
    RigidBody* body = NearestBody(c.Object());
    if (!body) {
        MakeStatic(ci);
        return;
    }
    ci.body = body;
    RigidBody::Internal& bi = *body->GetInternal();
    bi.colliders.push_back(&c);
    RefreshBody(bi);
}

// Undoes Attach: a static loses its Bullet object, and a body is rebuilt without the collider. The
// collider's shape survives, so it can be attached again elsewhere.
void PhysicsWorld::Impl::Detach(Collider& c) {
    Collider::Internal& ci = *c.GetInternal();
    if (!ci.body) {
        RemoveStatic(ci);
        return;
    }
    RigidBody::Internal& bi = *ci.body->GetInternal();
    bi.colliders.erase(std::find(bi.colliders.begin(), bi.colliders.end(), &c));
    ci.body = nullptr;
    RefreshBody(bi);
}

void PhysicsWorld::Impl::MakeStatic(Collider::Internal& ci) {
    ci.body = nullptr;
    ci.object = std::make_unique<btCollisionObject>();
    ci.object->setCollisionShape(ci.shape.get());
    ci.object->setUserPointer(&ci);
    ci.object->setUserIndex(kStaticUser);
    ci.object->setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT);
    // Asleep, so that the step leaves its bounds alone until it moves.
    ci.object->setActivationState(ISLAND_SLEEPING);
    // Marked as outside Bullet so that SyncStatic treats everything as changed: it sizes the
    // shape, places the object and adds it, or leaves it out if the collider is disabled.
    ci.inBullet = false;
    ci.staticIndex = statics.size();
    statics.push_back(&ci);
    SyncStatic(ci);
}

void PhysicsWorld::Impl::RemoveStatic(Collider::Internal& ci) {
    if (ci.inBullet)
        world.removeCollisionObject(ci.object.get());
    ci.inBullet = false;
    // With no list of pairs to keep, every static touch of this collider is dropped, so the same
    // pair would begin anew if it came back.
    ForgetStaticPairs(*ci.collider, nullptr);
    if (ci.arrived)
        arrivals.erase(std::find(arrivals.begin(), arrivals.end(), &ci));
    ci.arrived = false;
    // The last entry takes the freed slot and its stored index follows, which makes removal cheap
    // but changes the order of the list. If this is the last entry, it is written onto itself and
    // then popped.
    Collider::Internal* last = statics.back();
    statics[ci.staticIndex] = last;
    last->staticIndex = ci.staticIndex;
    statics.pop_back();
    ci.object.reset();
}

// Brings one static up to date with its collider and transform, doing as little as it can:
// nothing, new bounds, or removal and insertion. Each change that can alter its touches also
// queues it for CollectStaticEvents.
void PhysicsWorld::Impl::SyncStatic(Collider::Internal& ci) {
    const Collider& c = *ci.collider;
    btCollisionObject& o = *ci.object;
    if (!EffectivelyEnabled(c)) {
        if (ci.inBullet) {
            world.removeCollisionObject(&o);
            // Leaving counts as an arrival too: the next collection finds it outside Bullet and
            // forgets its touches.
            Arrived(ci);
        }
        ci.inBullet = false;
        return;
    }
    const Transform& t = c.Object().GetTransform();
    const Vec3 scale = t.LossyScale();
    const Quat rotation = t.Rotation();
    // This is the centre of the collider, not of its object: an unrotated object at (10, 0, 0)
    // with scale 2 and centre (0, 1, 0) gives (10, 2, 0).
    const Vec3 position = t.Position() + rotation * (scale * c.Center());
    ci.version = t.Version();
    bool changed = !ci.inBullet;
    if (changed || scale != ci.scale) {
        ApplyScale(c, ci, scale);
        changed = true;
    }
    if (changed || position != ci.position || rotation != ci.rotation) {
        ci.position = position;
        ci.rotation = rotation;
        o.setWorldTransform(btTransform(ToBt(rotation), ToBt(position)));
        changed = true;
    }
    // Bullet takes the filter bits when an object is added, so a switch between solid and trigger
    // needs it taken out and put back.
    if (ci.inBullet && c.IsTrigger() != ci.trigger) {
        world.removeCollisionObject(&o);
        ci.inBullet = false;
    }
    if (!ci.inBullet) {
        ci.trigger = c.IsTrigger();
        const int flags = o.getCollisionFlags() & ~btCollisionObject::CF_NO_CONTACT_RESPONSE;
        o.setCollisionFlags(ci.trigger ? flags | btCollisionObject::CF_NO_CONTACT_RESPONSE : flags);
        world.addCollisionObject(&o, GroupOf(kStaticBit, ci.trigger),
                                 MaskOf(kStaticBit, ci.trigger));
        ci.inBullet = true;
        Arrived(ci);
    } else if (changed) {
        // Sleeping statics are left out of the step's own bounds update, so without this call the
        // broadphase would still have the old place.
        world.updateSingleAabb(&o);
        Arrived(ci);
    }
}

// The flag keeps a static that changes several times between steps from being queued twice.
// RemoveStatic also relies on it to know whether there is an entry to erase.
void PhysicsWorld::Impl::Arrived(Collider::Internal& ci) {
    if (ci.arrived)
        return;
    ci.arrived = true;
    arrivals.push_back(&ci);
}

// Drops the remembered touches of one static, or only those not in the list of pairs to keep. Keys
// are built as solid pairs, since triggers take no part in static touches. Erasing leaves the rest
// sorted, as the binary search in CollectStaticEvents needs.
void PhysicsWorld::Impl::ForgetStaticPairs(const Collider& c, const std::vector<StaticHit>* keep) {
    const uint64_t id = c.GetInternal()->id;
    std::erase_if(staticTouching, [&](uint64_t key) {
        const uint64_t low = (key >> 1) & 0xffffffffu;
        const uint64_t high = key >> 33;
        if (low != id && high != id)
            return false;
        if (!keep)
            return true;
        return std::none_of(keep->begin(), keep->end(),
                            [&](const StaticHit& h) { return PairKey(c, *h.other, false) == key; });
    });
}

// The filter bits keep static pairs out of Bullet's manifolds, so solid statics are asked for
// their overlaps here, and only those that changed since the last collection.
void PhysicsWorld::Impl::CollectStaticEvents(std::vector<ContactEvent>& events) {
    // Each arrival is asked in turn; a pair both of whose sides arrived begins once.
    for (size_t i = 0; i < arrivals.size(); ++i) {
        Collider::Internal& ci = *arrivals[i];
        ci.arrived = false;
        staticHits.clear();
        // A static that was taken out or became a trigger skips the query, so the hit list stays
        // empty and all its old touches are forgotten below.
        if (ci.inBullet && !ci.trigger) {
            StaticOverlaps overlaps(*this, *ci.object);
            world.contactTest(ci.object.get(), overlaps);
        }
        ForgetStaticPairs(*ci.collider, &staticHits);
        for (const StaticHit& h : staticHits) {
            const uint64_t key = PairKey(*ci.collider, *h.other, false);
            const auto at = std::lower_bound(staticTouching.begin(), staticTouching.end(), key);
            // If A and B both arrived, A's turn inserts their key and reports it; on B's turn the
            // key is found and nothing is added. Inserting at the lower bound keeps the list
            // sorted.
            if (at != staticTouching.end() && *at == key)
                continue;
            staticTouching.insert(at, key);
            events.push_back(h.event);
        }
    }
    arrivals.clear();
}

void PhysicsWorld::Impl::SyncStatics() {
    // Only what moved, or was switched on or off by an activation, is handed to Bullet again.
    for (Collider::Internal* ci : statics) {
        const Collider& c = *ci->collider;
        if (ci->inBullet != EffectivelyEnabled(c) ||
            ci->version != c.Object().GetTransform().Version())
            SyncStatic(*ci);
    }
}

// Rebuilds all that Bullet knows of the body from its settings and colliders, apart from its pose
// and velocity. It is the costly path, since leaving the world drops the body's pairs and
// contacts; a mere change of scale goes through RescaleBody instead.
void PhysicsWorld::Impl::RefreshBody(RigidBody::Internal& bi) {
    ++bodyRefreshes;
    const RigidBody& body = *bi.owner;
    const RigidBody::Settings& s = body.GetSettings();
    const SceneObject& obj = body.Object();
    btRigidBody& rb = *bi.rb;
    // The body leaves first because its flags and filter bits decide how Bullet files it on
    // insertion; it goes back in at the end, once all are set.
    if (bi.inWorld)
        world.removeRigidBody(&rb);
    bi.inWorld = false;
    bi.active = obj.ActiveInHierarchy();

    bi.parts.clear();
    bool trigger = false;
    for (Collider* c : bi.colliders) {
        Collider::Internal& ci = *c->GetInternal();
        ci.enabled = EffectivelyEnabled(*c);
        ci.trigger = c->IsTrigger();
        ApplyScale(*c, ci, c->Object().GetTransform().LossyScale());
        if (!ci.enabled)
            continue;
        // The body counts as a trigger only if every enabled collider is one: a trigger followed
        // by a solid gives true, then true && false.
        trigger = bi.parts.empty() ? ci.trigger : trigger && ci.trigger;
        // The order of parts is also the order of the compound's children, which is how ColliderOf
        // turns a child index back into a collider.
        bi.parts.push_back(c);
    }

    // One collider centred on the body's own object is the shape itself; anything else a compound.
    btCompoundShape& compound = *bi.compound;
    while (compound.getNumChildShapes() > 0)
        compound.removeChildShapeByIndex(compound.getNumChildShapes() - 1);
    btCollisionShape* shape = &compound;
    // Disabled colliders count here: a body with two colliders, one of them disabled, still gets a
    // compound with a single child.
    const bool direct = bi.colliders.size() == 1 && &bi.colliders[0]->Object() == &obj &&
                        bi.colliders[0]->Center() == Vec3(0.0f) &&
                        body.CenterOfMass() == Vec3(0.0f);
    if (direct) {
        shape = bi.colliders[0]->GetInternal()->shape.get();
    } else {
        const Transform& bt = obj.GetTransform();
        const Vec3 bodyPosition = bt.Position();
        const Quat toBody = glm::inverse(bt.Rotation());
        for (Collider* c : bi.parts) {
            const Transform& ct = c->Object().GetTransform();
            Vec3 p = ct.LossyScale() * c->Center();
            Quat q = Identity();
            // Bullet's body has no scale, so the scale goes into the offset. On the body's own
            // object that offset is already in the body's frame; a collider further down goes
            // through world space and back by the inverse of the body's rotation.
            if (&c->Object() != &obj) {
                const Quat r = ct.Rotation();
                p = toBody * (ct.Position() + r * p - bodyPosition);
                q = toBody * r;
            }
            compound.addChildShape(btTransform(ToBt(q), ToBt(p - body.CenterOfMass())),
                                   c->GetInternal()->shape.get());
        }
        compound.recalculateLocalAabb();
    }
    rb.setCollisionShape(shape);
    SetSweep(bi);

    int flags = rb.getCollisionFlags() & ~(btCollisionObject::CF_NO_CONTACT_RESPONSE |
                                           btCollisionObject::CF_KINEMATIC_OBJECT);
    if (trigger)
        flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
    if (s.isKinematic)
        flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
    rb.setCollisionFlags(flags);

    assert((s.isKinematic || s.mass > 0.0f) && "a moving body has a positive mass");
    btVector3 inertia(0, 0, 0);
    if (s.isKinematic) {
        // Zero mass is Bullet's mark for a body that forces cannot move, so a kinematic body
        // pushes others without being pushed.
        rb.setMassProps(0.0f, inertia);
    } else {
        shape->calculateLocalInertia(s.mass, inertia);
        rb.setMassProps(s.mass, inertia);
    }
    rb.updateInertiaTensor();
    rb.setAngularFactor(s.freezeRotation ? 0.0f : 1.0f);
    // Without this flag Bullet would put the world's gravity back on the body when it is added and
    // whenever the world's gravity changes.
    rb.setFlags(s.useGravity ? rb.getFlags() & ~BT_DISABLE_WORLD_GRAVITY
                             : rb.getFlags() | BT_DISABLE_WORLD_GRAVITY);
    // Must follow setMassProps, since Bullet turns the acceleration into a force with the mass it
    // has at this moment.
    rb.setGravity(s.useGravity ? world.getGravity() : btVector3(0, 0, 0));
    ApplyDamping(bi);

    if (!bi.active)
        return;
    const int kind = s.isKinematic ? kKinematicBit : kDynamicBit;
    const bool touchesAny = !bi.parts.empty();
    // A body with no enabled colliders still enters the world, so it goes on falling and keeps its
    // velocity, but group and mask 0 let it pair with nothing.
    world.addRigidBody(&rb, touchesAny ? GroupOf(kind, trigger) : 0,
                       touchesAny ? MaskOf(kind, trigger) : 0);
    bi.inWorld = true;
}

// Finds the cheapest update that is enough: a rebuild if the body or a collider was switched on or
// off or changed between solid and trigger, a resize if only a scale differs, otherwise nothing.
void PhysicsWorld::Impl::SyncBody(RigidBody::Internal& bi) {
    bool changed = bi.owner->Object().ActiveInHierarchy() != bi.active;
    bool rescaled = false;
    for (size_t i = 0; i < bi.colliders.size() && !changed; ++i) {
        const Collider& c = *bi.colliders[i];
        Collider::Internal& ci = *c.GetInternal();
        changed = EffectivelyEnabled(c) != ci.enabled || c.IsTrigger() != ci.trigger;
        const Transform& t = c.Object().GetTransform();
        if (t.Version() != ci.version) {
            // The version is the quick test, and scales are compared only when it has moved on.
            // With an equal scale the new version is stored, so the next call skips the
            // comparison; with a different one, ApplyScale stores it.
            rescaled = rescaled || t.LossyScale() != ci.scale;
            if (t.LossyScale() == ci.scale)
                ci.version = t.Version();
        }
    }
    if (changed)
        RefreshBody(bi);
    else if (rescaled)
        RescaleBody(bi);
}

void PhysicsWorld::Impl::RescaleBody(RigidBody::Internal& bi) {
    // In place: the body keeps its broadphase entry, its pairs and their contact caches.
    ++bodyRescales;
    const SceneObject& obj = bi.owner->Object();
    for (Collider* c : bi.colliders)
        ApplyScale(*c, *c->GetInternal(), c->Object().GetTransform().LossyScale());
    btRigidBody& rb = *bi.rb;
    btCollisionShape* shape = rb.getCollisionShape();
    if (shape == bi.compound.get()) {
        btCompoundShape& compound = *bi.compound;
        const Transform& bt = obj.GetTransform();
        const Vec3 bodyPosition = bt.Position();
        const Quat toBody = glm::inverse(bt.Rotation());
        for (size_t i = 0; i < bi.parts.size(); ++i) {
            const Collider& c = *bi.parts[i];
            const Transform& ct = c.Object().GetTransform();
            Vec3 p = ct.LossyScale() * c.Center();
            Quat q = Identity();
            if (&c.Object() != &obj) {
                const Quat r = ct.Rotation();
                p = toBody * (ct.Position() + r * p - bodyPosition);
                q = toBody * r;
            }
            compound.updateChildTransform(static_cast<int>(i), btTransform(ToBt(q), ToBt(p)),
                                          false);
        }
        compound.recalculateLocalAabb();
    }
    SetSweep(bi);
    const RigidBody::Settings& s = bi.owner->GetSettings();
    // The inertia depends on the size, so it is worked out anew for the same mass. A kinematic
    // body has zero mass and needs none.
    if (!s.isKinematic) {
        btVector3 inertia(0, 0, 0);
        shape->calculateLocalInertia(s.mass, inertia);
        rb.setMassProps(s.mass, inertia);
        rb.updateInertiaTensor();
    }
    if (bi.inWorld) {
        world.updateSingleAabb(&rb);
        // Noted so that ForgetRescaledPoints can clear its contacts before the next step. A
        // raycast can resize bodies too, so entries may wait here between steps.
        resized.push_back(&rb);
    }
}

void PhysicsWorld::Impl::ForgetRescaledPoints() {
    if (resized.empty())
        return;
    // Contact points are kept in the bodies' own frames: after a resize they lie on the old
    // surface. The pairs stay; the next step finds their points afresh.
    const int manifolds = dispatcher.getNumManifolds();
    for (int i = 0; i < manifolds; ++i) {
        btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
        const auto wasResized = [&](const btCollisionObject* o) {
            return std::find(resized.begin(), resized.end(), o) != resized.end();
        };
        if (wasResized(m->getBody0()) || wasResized(m->getBody1()))
            m->clearManifold();
    }
    resized.clear();
}

void PhysicsWorld::Impl::SetSweep(RigidBody::Internal& bi) {
    // Fast bodies (meteors, rockets) would pass through thin things or sink deep in one step: sweep
    // them when they move more than half their size.
    btVector3 centre;
    btScalar radius = 0;
    if (!bi.parts.empty())
        bi.rb->getCollisionShape()->getBoundingSphere(centre, radius);
    // A bounding radius of 2 gives a threshold and a swept radius of 1. With no enabled colliders
    // both are 0, which turns Bullet's sweep off.
    bi.rb->setCcdMotionThreshold(radius * 0.5f);
    bi.rb->setCcdSweptSphereRadius(radius * 0.5f);
}

void PhysicsWorld::Impl::ApplyDamping(RigidBody::Internal& bi) {
    const RigidBody::Settings& s = bi.owner->GetSettings();
    bi.rb->setDamping(DampingFor(s.drag, dampingStep), DampingFor(s.angularDrag, dampingStep));
}

// Takes the pose of the object's origin, while Bullet's transform sits at the centre of mass,
// hence the rotated offset.
void PhysicsWorld::Impl::SetBodyPose(RigidBody::Internal& bi, Vec3 p, Quat q, bool teleport) {
    const btTransform t(ToBt(q), ToBt(p + q * bi.owner->CenterOfMass()));
    bi.rb->setWorldTransform(t);
    // A kinematic body that is moved (not placed) takes its velocity from the move.
    if (teleport || !bi.owner->IsKinematic())
        bi.rb->setInterpolationWorldTransform(t);
}

// The user index must be read first, because it tells which record type the user pointer holds.
// For a compound, a child index outside the parts gives null, so callers have to check the result.
Collider* PhysicsWorld::Impl::ColliderOf(const btCollisionObject* o, int childIndex) const {
    if (o->getUserIndex() == kStaticUser)
        return static_cast<Collider::Internal*>(o->getUserPointer())->collider;
    const auto* bi = static_cast<const RigidBody::Internal*>(o->getUserPointer());
    if (bi->parts.empty())
        return nullptr;
    if (o->getCollisionShape() != bi->compound.get())
        return bi->parts[0];
    return childIndex >= 0 && childIndex < static_cast<int>(bi->parts.size())
               ? bi->parts[childIndex]
               : nullptr;
}

void PhysicsWorld::Impl::CollectEvents(std::vector<ContactEvent>& events) {
    const int manifolds = dispatcher.getNumManifolds();
    // Each manifold adds at most one key, so the number of manifolds is room enough.
    nowTouching.Reset(static_cast<size_t>(manifolds));
    for (int i = 0; i < manifolds; ++i) {
        const btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
        for (int j = 0; j < m->getNumContacts(); ++j) {
            const btManifoldPoint& pt = m->getContactPoint(j);
            if (pt.getDistance() > kTouchDistance)
                continue;
            // Every point of a manifold lies between the same two colliders: the first one decides.
            // A pair may have several manifolds (compounds): its first one in order reports.
            Collider* a = ColliderOf(m->getBody0(), pt.m_index0);
            Collider* b = ColliderOf(m->getBody1(), pt.m_index1);
            if (a && b && a != b) {
                const bool trigger = a->IsTrigger() || b->IsTrigger();
                const uint64_t key = PairKey(*a, *b, trigger);
                // The first test drops a second manifold of the same pair, the second a touch that
                // was already there after the last step. What is left has just begun.
                if (nowTouching.Insert(key) && !touching.Contains(key)) {
                    const Vec3 point =
                        FromBt((pt.getPositionWorldOnA() + pt.getPositionWorldOnB()) * 0.5f);
                    events.push_back({a, b, point, FromBt(pt.m_normalWorldOnB), trigger});
                }
            }
            break;
        }
    }
    // This step's pairs become the ones to compare with next time. A pair that parted is missing
    // from them, so it reports again when it next touches.
    touching.Swap(nowTouching);
}

// ---------------------------------------------------------------------------------------------
// PhysicsWorld

PhysicsWorld::PhysicsWorld() : impl_(std::make_unique<Impl>()) {
    // Bodies never sleep, so this refreshes only their bounds; a static's are refreshed when it
    // moves (SyncStatic).
    impl_->world.setForceUpdateAllAabbs(false);
}

// Objects leave Bullet's world before their records are deleted, as the records own the Bullet
// objects and shapes. Owners get a null internal pointer, so they do not keep one to freed memory.
PhysicsWorld::~PhysicsWorld() {
    // Normally every component has left already; whatever has not is let go here.
    auto release = [](Collider& c) {
        delete c.internal_;
        c.internal_ = nullptr;
    };
    for (RigidBody::Internal* bi : impl_->bodies) {
        if (bi->inWorld)
            impl_->world.removeRigidBody(bi->rb.get());
        for (Collider* c : bi->colliders)
            release(*c);
        bi->owner->internal_ = nullptr;
        delete bi;
    }
    for (Collider::Internal* ci : impl_->statics) {
        if (ci->inBullet)
            impl_->world.removeCollisionObject(ci->object.get());
        release(*ci->collider);
    }
}

void PhysicsWorld::Step(float dt, std::vector<ContactEvent>& events) {
    Impl& w = *impl_;
    events.clear();
    // The damping factor depends on the length of the step, so a new length means working it out
    // again for every body. A zero step is left out because DampingFor divides by it.
    if (dt > 0.0f && dt != w.dampingStep) {
        w.dampingStep = dt;
        for (RigidBody::Internal* bi : w.bodies)
            w.ApplyDamping(*bi);
    }
    w.SyncStatics();
    for (RigidBody::Internal* bi : w.bodies)
        w.SyncBody(*bi);
    // Has to come after the syncs, which fill the list of resized bodies, and before the step,
    // which would otherwise start from points on the old surface.
    w.ForgetRescaledPoints();

    // With 0 substeps Bullet takes a single step of exactly dt, with no fixed step and no time
    // carried over; for a dt of 0 it takes none.
    w.world.stepSimulation(dt, 0);

    for (RigidBody::Internal* bi : w.bodies) {
        if (!bi->inWorld || bi->owner->IsKinematic())
            continue;
        const btTransform& t = bi->rb->getWorldTransform();
        const Quat q = FromBt(t.getRotation());
        // Turns the centre of mass back into the object's origin: with centre of mass (0, 1, 0),
        // no rotation and Bullet's origin at (0, 5, 0), the object goes to (0, 4, 0).
        bi->owner->GetTransform().SetWorldPoseFromPhysics(
            FromBt(t.getOrigin()) - q * bi->owner->CenterOfMass(), q);
    }
    w.CollectEvents(events);
    w.CollectStaticEvents(events);
}

bool PhysicsWorld::Raycast(Vec3 origin, Vec3 direction, float maxDistance, RayHit& hit) const {
    const Vec3 dir = Normalize(direction);
    const float reach = std::min(maxDistance, kMaxReach);
    // Written as a negated test so that a NaN distance is refused along with zero and negative
    // ones. On a miss or a refusal the caller's hit is left as it was.
    if (dir == Vec3(0.0f) || !(reach > 0.0f))
        return false;
    Impl& w = *impl_;
    // Objects may have been moved since the last step.
    w.SyncStatics();
    for (RigidBody::Internal* bi : w.bodies)
        w.SyncBody(*bi);
    // Renews the bounds of the bodies, which may have been placed elsewhere since the step;
    // statics had theirs renewed in SyncStatic.
    w.world.updateAabbs();

    ClosestSolidHit result(w);
    // Bullet's default ray test against spheres is off by a few millimetres at a glancing angle.
    result.m_flags = btTriangleRaycastCallback::kF_UseGjkConvexCastRaytest;
    w.world.rayTest(ToBt(origin), ToBt(origin + dir * reach), result);
    if (!result.collider)
        return false;
    hit.collider = result.collider;
    // The fraction is of the shortened ray, so it is multiplied by reach and not by maxDistance:
    // 0.00001 of 1e6 is 10.
    hit.distance = result.m_closestHitFraction * reach;
    hit.point = origin + dir * hit.distance;
    hit.normal = Normalize(FromBt(result.normal));
    return true;
}

PhysicsStats PhysicsWorld::Stats() const {
    return {impl_->bodies.size(), impl_->statics.size(), impl_->bodyRefreshes, impl_->bodyRescales};
}

void PhysicsWorld::SetGravity(Vec3 g) {
    // Bullet passes this on to the bodies in its world that use world gravity. A body outside it
    // picks up the new value in RefreshBody when it comes back.
    impl_->world.setGravity(ToBt(g));
}

void PhysicsWorld::AddCollider(Collider& c) {
    assert(!c.internal_ && "a collider enters the world once");
    auto* ci = new Collider::Internal;
    ci->collider = &c;
    ci->physics = this;
    // Ids count up and are not given out again here, so a key left in a touching set cannot be
    // taken for a newer collider's pair.
    ci->id = impl_->nextId++;
    assert(ci->id < (1u << 31) && "collider ids fit a pair key");
    ci->shape = CreateShape(c);
    c.internal_ = ci;
    impl_->Attach(c);
}

void PhysicsWorld::RemoveCollider(Collider& c) {
    assert(c.internal_ && c.internal_->physics == this);
    impl_->Detach(c);
    delete c.internal_;
    c.internal_ = nullptr;
}

void PhysicsWorld::UpdateCollider(Collider& c) {
    Collider::Internal& ci = *c.internal_;
    if (ci.body)
        impl_->RefreshBody(*ci.body->internal_);
    else
        impl_->SyncStatic(ci);
}

void PhysicsWorld::AddBody(RigidBody& b) {
    assert(!b.internal_ && "a rigid body enters the world once");
    Impl& w = *impl_;
    auto* bi = new RigidBody::Internal;
    bi->owner = &b;
    bi->physics = this;
    bi->compound = std::make_unique<btCompoundShape>();
    // Mass and shape are only a start, as RefreshBody sets both below. There is no motion state,
    // so poses are written to the body and read from it directly.
    bi->rb = std::make_unique<btRigidBody>(
        btRigidBody::btRigidBodyConstructionInfo(b.Mass(), nullptr, bi->compound.get()));
    bi->rb->setUserPointer(bi);
    bi->rb->setUserIndex(kBodyUser);
    // The game pushes its bodies every step itself: none may fall asleep.
    bi->rb->forceActivationState(DISABLE_DEACTIVATION);
    const Transform& t = b.GetTransform();
    const btTransform pose(ToBt(t.Rotation()),
                           ToBt(t.Position() + t.Rotation() * b.CenterOfMass()));
    bi->rb->setWorldTransform(pose);
    bi->rb->setInterpolationWorldTransform(pose);
    bi->index = w.bodies.size();
    w.bodies.push_back(bi);
    b.internal_ = bi;

    // Colliders that entered before this body (on its object or below it) now belong to it.
    w.scratch.clear();
    b.Object().GetComponentsInChildren(w.scratch, true);
    for (Collider* c : w.scratch) {
        Collider::Internal* ci = c->internal_;
        // Skips colliders that have not entered this world, are already on this body, or have
        // another body nearer to them.
        if (!ci || ci->physics != this || ci->body == &b || NearestBody(c->Object()) != &b)
            continue;
        // Detach takes the collider from its old body or removes its static object. It is then
        // added to the list by hand and not through Attach, so this body is rebuilt once at the
        // end and not for each collider.
        w.Detach(*c);
        ci->body = &b;
        bi->colliders.push_back(c);
    }
    w.RefreshBody(*bi);
}

void PhysicsWorld::RemoveBody(RigidBody& b) {
    assert(b.internal_ && b.internal_->physics == this);
    Impl& w = *impl_;
    RigidBody::Internal* bi = b.internal_;
    if (bi->inWorld)
        w.world.removeRigidBody(bi->rb.get());
    // Bodies resized since the last step are held by bare pointer, so this one must be taken out
    // before it is deleted.
    std::erase(w.resized, bi->rb.get());
    RigidBody::Internal* last = w.bodies.back();
    w.bodies[bi->index] = last;
    last->index = bi->index;
    w.bodies.pop_back();
    b.internal_ = nullptr;
    // Its colliders fall to the next body up, or become static.
    for (Collider* c : bi->colliders) {
        // The object must no longer report this body by now: Attach looks for the nearest body
        // again and uses its internal record, which is already null for this one.
        c->internal_->body = nullptr;
        w.Attach(*c);
    }
    // Deleted only after the loop, which runs over the collider list held in this record.
    delete bi;
}

void PhysicsWorld::UpdateBody(RigidBody& b) {
    impl_->RefreshBody(*b.internal_);
}

}  // namespace orbit
