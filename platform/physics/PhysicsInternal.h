#pragma once

// Bullet-side state of the physics layer, shared by its .cpp files only.

#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/RigidBody.h"

namespace orbit {

inline btVector3 ToBt(Vec3 v) {
    return btVector3(v.x, v.y, v.z);
}
inline btQuaternion ToBt(Quat q) {
    return btQuaternion(q.x, q.y, q.z, q.w);
}
inline Vec3 FromBt(const btVector3& v) {
    return Vec3(v.x(), v.y(), v.z());
}
inline Quat FromBt(const btQuaternion& q) {
    return Quat(q.w(), q.x(), q.y(), q.z());
}

/// The pair keys of one step: an open-addressed set that keeps its storage from step to step, so
/// that the per-step bookkeeping of contacts neither sorts nor allocates. Keys are never 0.
class PairKeySet {
public:
    /// Empties the set, with room for `expected` keys (the storage only ever grows).
    void Reset(size_t expected) {
        size_t capacity = 64;
        while (capacity < expected * 2)
            capacity <<= 1;
        if (capacity > slots_.size())
            slots_.assign(capacity, 0);
        else
            std::fill(slots_.begin(), slots_.end(), 0);
        mask_ = slots_.size() - 1;
    }
    /// True when `key` was not in the set yet.
    bool Insert(uint64_t key) {
        for (size_t i = Slot(key);; i = (i + 1) & mask_) {
            if (slots_[i] == key)
                return false;
            if (slots_[i] == 0) {
                slots_[i] = key;
                return true;
            }
        }
    }
    bool Contains(uint64_t key) const {
        if (slots_.empty())
            return false;
        for (size_t i = Slot(key);; i = (i + 1) & mask_) {
            if (slots_[i] == key)
                return true;
            if (slots_[i] == 0)
                return false;
        }
    }
    void Swap(PairKeySet& other) {
        slots_.swap(other.slots_);
        std::swap(mask_, other.mask_);
    }

private:
    size_t Slot(uint64_t key) const {
        return static_cast<size_t>((key * 0x9E3779B97F4A7C15ull) >> 32) & mask_;
    }
    std::vector<uint64_t> slots_;
    size_t mask_ = 0;
};

struct Collider::Internal {
    Collider* collider = nullptr;
    PhysicsWorld* physics = nullptr;
    uint32_t id = 0;  ///< stable order of creation: keys the touching pairs
    std::unique_ptr<btConvexInternalShape> shape;
    RigidBody* body = nullptr;                  ///< the owner, or null for a static collider
    std::unique_ptr<btCollisionObject> object;  ///< static colliders only
    size_t staticIndex = 0;
    bool inBullet = false;  ///< static object in the collision world
    bool arrived = false;   ///< static moved, joined or changed since its overlaps were last asked
    // State last handed to Bullet, compared in the per-step sync.
    bool enabled = false;
    bool trigger = false;
    unsigned version = 0;  ///< of the object's transform when last synced
    Vec3 scale{0.0f};
    Vec3 position{0.0f};
    Quat rotation = Identity();
};

struct RigidBody::Internal {
    RigidBody* owner = nullptr;
    PhysicsWorld* physics = nullptr;
    std::unique_ptr<btRigidBody> rb;
    /// Holds the colliders when they cannot be the shape themselves (also stands in for none).
    std::unique_ptr<btCompoundShape> compound;
    std::vector<Collider*> colliders;  ///< every collider that belongs to this body
    std::vector<Collider*> parts;      ///< the ones that touch, in child order of the shape
    size_t index = 0;
    bool inWorld = false;
    bool active = false;  ///< object active in the hierarchy when last applied
};

struct PhysicsWorld::Impl {
    Impl();

    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};

    float dampingStep = 0.02f;  ///< the step length the drag of every body is mapped for
    uint32_t nextId = 1;
    long long bodyRefreshes = 0;  ///< bodies rebuilt (out of the world and back)
    long long bodyRescales = 0;   ///< bodies resized in place
    std::vector<Collider::Internal*> statics;
    std::vector<RigidBody::Internal*> bodies;
    std::vector<Collider*> scratch;
    std::vector<const btCollisionObject*> resized;  ///< bodies resized since the last step

    PairKeySet touching;  ///< pairs touching after the last step
    PairKeySet nowTouching;

    // Bullet never pairs two static objects: a static that arrives somewhere asks what it overlaps.
    struct StaticHit {
        Collider* other;
        ContactEvent event;
    };
    std::vector<Collider::Internal*> arrivals;
    std::vector<StaticHit> staticHits;
    std::vector<uint64_t> staticTouching;  ///< static pairs touching, sorted

    void Attach(Collider& c);
    void Detach(Collider& c);
    void MakeStatic(Collider::Internal& ci);
    void RemoveStatic(Collider::Internal& ci);
    void SyncStatic(Collider::Internal& ci);
    void SyncStatics();
    void RefreshBody(RigidBody::Internal& bi);
    void RescaleBody(RigidBody::Internal& bi);
    void ForgetRescaledPoints();
    void SyncBody(RigidBody::Internal& bi);
    /// Continuous collision for the body's current shape.
    void SetSweep(RigidBody::Internal& bi);
    void ApplyDamping(RigidBody::Internal& bi);
    void SetBodyPose(RigidBody::Internal& bi, Vec3 p, Quat q, bool teleport);
    void CollectEvents(std::vector<ContactEvent>& events);
    void Arrived(Collider::Internal& ci);
    void CollectStaticEvents(std::vector<ContactEvent>& events);
    void ForgetStaticPairs(const Collider& c, const std::vector<StaticHit>* keep);
    Collider* ColliderOf(const btCollisionObject* o, int childIndex) const;
};

}  // namespace orbit
