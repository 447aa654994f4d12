#include "platform/physics/WheelCollider.h"

#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>
#include <algorithm>
#include <cassert>
#include <cfloat>
#include <cmath>
#include <memory>
#include <vector>

#include "platform/loop/World.h"
#include "platform/math/SimMath.h"
#include "platform/physics/PhysicsInternal.h"
#include "platform/scene/SceneObject.h"

// The wheels of a body are one Bullet ray-cast vehicle. Bullet's vehicle casts the suspension rays
// and keeps each wheel's contact state (mount point, contact, suspension length and its rate,
// travel limits). Its spring scales with the chassis mass and its tyre ignores the brake while the
// motor pulls and reports no slip, so the spring, the damper and the tyre are ours: forces in
// newtons from the settings, motor and brake at once, one grip circle per wheel, slip figures.
// Bullet would step the vehicle as an action, after it has moved the bodies, so that a car at rest
// would read the last step's pull of its springs as an upward velocity; the vehicles of a world
// are stepped before each of its steps instead, by a callback that is only there while some wheel
// is, so that a world without wheels runs none of this.

namespace orbit {

namespace {

// Tyre forces act this share of the way from the centre of mass's height down to the ground, so
// that hard cornering leans the car instead of rolling it over.
constexpr float kRollInfluence = 0.1f;

// Closest solid collider along a suspension ray, the car's own body aside.
struct GroundRay : btCollisionWorld::ClosestRayResultCallback {
    GroundRay(const btVector3& from, const btVector3& to, const PhysicsWorld::Impl& world,
              const btCollisionObject* self)
        : ClosestRayResultCallback(from, to), impl(world), chassis(self) {
        // Bullet's default ray test stops a few millimetres short of a box.
        m_flags = btTriangleRaycastCallback::kF_UseGjkConvexCastRaytest;
    }

    bool needsCollision(btBroadphaseProxy* proxy) const override {
        const auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        return o != chassis &&
               !(o->getCollisionFlags() & btCollisionObject::CF_NO_CONTACT_RESPONSE) &&
               ClosestRayResultCallback::needsCollision(proxy);
    }

    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r,
                             bool normalInWorldSpace) override {
        // A trigger among a body's solid colliders is still a trigger.
        const int child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
        const Collider* c = impl.ColliderOf(r.m_collisionObject, child);
        if (!c || c->IsTrigger())
            return m_closestHitFraction;
        return ClosestRayResultCallback::addSingleResult(r, normalInWorldSpace);
    }

    const PhysicsWorld::Impl& impl;
    const btCollisionObject* chassis;
};

class GroundRaycaster : public btVehicleRaycaster {
public:
    GroundRaycaster(const PhysicsWorld::Impl& world, const btCollisionObject& chassis)
        : impl_(world), chassis_(chassis) {}

    void* castRay(const btVector3& from, const btVector3& to,
                  btVehicleRaycasterResult& result) override {
        GroundRay ray(from, to, impl_, &chassis_);
        impl_.world.rayTest(from, to, ray);
        if (!ray.hasHit())
            return nullptr;
        result.m_hitPointInWorld = ray.m_hitPointWorld;
        result.m_hitNormalInWorld = ray.m_hitNormalWorld.normalized();
        result.m_distFraction = ray.m_closestHitFraction;
        return const_cast<btCollisionObject*>(ray.m_collisionObject);
    }

private:
    const PhysicsWorld::Impl& impl_;
    const btCollisionObject& chassis_;
};

// Bullet's vehicle frame: x right, y up, z forward, with the axle pointing left so that a wheel at
// rest has the chassis's own orientation.
const btVector3 kDown(0, -1, 0);
const btVector3 kAxle(-1, 0, 0);

}  // namespace

class WheelSet;

/// The wheel sets of one Bullet world, which steps them at the start of each of its steps.
class WheelSets : public std::enable_shared_from_this<WheelSets> {
public:
    explicit WheelSets(btDynamicsWorld& world) : world_(world) {
        world_.setInternalTickCallback(&PreTick, this, true);
    }
    ~WheelSets() { world_.setInternalTickCallback(nullptr, nullptr, true); }
    WheelSets(const WheelSets&) = delete;
    WheelSets& operator=(const WheelSets&) = delete;

    /// The world's sets, made when the first one joins.
    static std::shared_ptr<WheelSets> Of(btDynamicsWorld& world) {
        if (auto* sets = static_cast<WheelSets*>(world.getWorldUserInfo()))
            return sets->shared_from_this();
        return std::make_shared<WheelSets>(world);
    }

    std::vector<WheelSet*> sets;

private:
    static void PreTick(btDynamicsWorld* world, btScalar dt);
    btDynamicsWorld& world_;
};

struct WheelCollider::Internal {
    WheelCollider* owner = nullptr;
    RigidBody* body = nullptr;
    std::shared_ptr<WheelSet> set;
    int index = 0;  ///< in the set's Bullet wheels
    WheelHit hit;
    bool grounded = false;
    float suspensionLength = 0.0f;
    float rolled = 0.0f;  ///< radians the wheel has turned about its axle
};

/// The wheels of one rigid body.
class WheelSet : public btRaycastVehicle {
public:
    WheelSet(PhysicsWorld::Impl& world, RigidBody& body)
        : btRaycastVehicle(btVehicleTuning(), body.GetInternal()->rb.get(), &raycaster_),
          raycaster_(world, *body.GetInternal()->rb),
          sets_(WheelSets::Of(world.world)),
          body_(body) {
        setCoordinateSystem(0, 1, 2);
        sets_->sets.push_back(this);
    }
    ~WheelSet() override { std::erase(sets_->sets, this); }
    WheelSet(const WheelSet&) = delete;
    WheelSet& operator=(const WheelSet&) = delete;

    void Add(WheelCollider::Internal& w) {
        const WheelCollider::Settings& s = w.owner->GetSettings();
        w.index = getNumWheels();
        addWheel(btVector3(0, 0, 0), kDown, kAxle, s.suspensionDistance, s.radius,
                 btVehicleTuning(), false);
        wheels_.push_back(&w);
    }

    void Remove(WheelCollider::Internal& w) {
        const int last = getNumWheels() - 1;
        m_wheelInfo.swap(w.index, last);
        m_wheelInfo.pop_back();
        wheels_[w.index] = wheels_[last];
        wheels_[w.index]->index = w.index;
        wheels_.pop_back();
    }

    void updateVehicle(btScalar dt) override;

private:
    void Tyre(WheelCollider::Internal& w, const btWheelInfo& info, float share, float dt);

    GroundRaycaster raycaster_;
    std::shared_ptr<WheelSets> sets_;
    RigidBody& body_;
    std::vector<WheelCollider::Internal*> wheels_;
};

void WheelSets::PreTick(btDynamicsWorld* world, btScalar dt) {
    for (WheelSet* set : static_cast<WheelSets*>(world->getWorldUserInfo())->sets)
        set->updateVehicle(dt);
}

void WheelSet::updateVehicle(btScalar dt) {
    btRigidBody& chassis = *getRigidBody();
    const bool live = chassis.isInWorld() && !chassis.isStaticOrKinematicObject();
    // Mount points in the body's frame come from the scene, the body's pose from Bullet.
    const Transform& bodyPose = body_.GetTransform();
    const Quat toBody = glm::inverse(bodyPose.Rotation());
    int grounded = 0;
    for (size_t i = 0; i < wheels_.size(); ++i) {
        WheelCollider::Internal& w = *wheels_[i];
        btWheelInfo& info = m_wheelInfo[static_cast<int>(i)];
        const WheelCollider& c = *w.owner;
        const WheelCollider::Settings& s = c.GetSettings();
        w.grounded = false;
        w.hit = WheelHit{};
        w.suspensionLength = s.suspensionDistance;
        info.m_raycastInfo.m_isInContact = false;
        info.m_wheelsSuspensionForce = 0.0f;
        if (!live || !c.Enabled() || !c.Object().ActiveInHierarchy())
            continue;
        const Vec3 mount = c.GetTransform().TransformPoint(c.Center());
        info.m_chassisConnectionPointCS =
            ToBt(toBody * (mount - bodyPose.Position()) - body_.CenterOfMass());
        info.m_wheelsRadius = s.radius;
        info.m_suspensionRestLength1 = s.suspensionDistance;
        info.m_maxSuspensionTravelCm = s.suspensionDistance * 100.0f;
        info.m_steering = c.SteerAngle() * kDegToRad;
        rayCast(info);
        w.suspensionLength = info.m_raycastInfo.m_suspensionLength;
        if (!info.m_raycastInfo.m_isInContact)
            continue;
        ++grounded;
        w.grounded = true;
        const float compression = s.suspensionDistance - info.m_raycastInfo.m_suspensionLength;
        // The ray's relative velocity is the speed of extension.
        const float force = s.spring * compression - s.damper * info.m_suspensionRelativeVelocity;
        info.m_wheelsSuspensionForce = std::max(force, 0.0f);
        w.hit.point = FromBt(info.m_raycastInfo.m_contactPointWS);
        w.hit.normal = FromBt(info.m_raycastInfo.m_contactNormalWS);
    }
    if (!live)
        return;
    const btVector3 centre = chassis.getCenterOfMassPosition();
    for (size_t i = 0; i < wheels_.size(); ++i) {
        const btWheelInfo& info = m_wheelInfo[static_cast<int>(i)];
        if (!wheels_[i]->grounded)
            continue;
        const btVector3& n = info.m_raycastInfo.m_contactNormalWS;
        chassis.applyImpulse(n * info.m_wheelsSuspensionForce * dt,
                             info.m_raycastInfo.m_contactPointWS - centre);
    }
    for (size_t i = 0; i < wheels_.size(); ++i) {
        WheelCollider::Internal& w = *wheels_[i];
        if (w.grounded)
            Tyre(w, m_wheelInfo[static_cast<int>(i)], 1.0f / static_cast<float>(grounded), dt);
    }
}

void WheelSet::Tyre(WheelCollider::Internal& w, const btWheelInfo& info, float share, float dt) {
    btRigidBody& chassis = *getRigidBody();
    const WheelCollider& c = *w.owner;
    const float radius = c.Radius();
    const btMatrix3x3& basis = chassis.getCenterOfMassTransform().getBasis();
    const float steer = c.SteerAngle() * kDegToRad;
    const btVector3 heading = basis * btVector3(simmath::Sin(steer), 0, simmath::Cos(steer));
    const btVector3 up = basis * -kDown;
    const btVector3& n = info.m_raycastInfo.m_contactNormalWS;
    const btVector3& point = info.m_raycastInfo.m_contactPointWS;
    btVector3 forward = heading - n * n.dot(heading);
    if (forward.length2() < 1e-8f)
        return;
    forward.normalize();
    const btVector3 right = n.cross(forward);
    const btVector3 rel = point - chassis.getCenterOfMassPosition();
    const btVector3 v = chassis.getVelocityInLocalPoint(rel);
    const float vf = v.dot(forward);
    const float vs = v.dot(right);

    // Impulses this step: the motor's, the brake's (rolling resistance included) up to the impulse
    // that stops the wheel's share of the car (motor included), and the sideways one that stops
    // the wheel sliding.
    const WheelCollider::Settings& s = c.GetSettings();
    const float load = info.m_wheelsSuspensionForce;
    const float motor = c.MotorTorque() / radius * dt;
    const float brake =
        std::min(c.BrakeTorque() / radius + s.rollingResistance * load, FLT_MAX) * dt;
    const float stop = -vf / chassis.computeImpulseDenominator(point, forward) * share;
    const float along = motor + std::clamp(stop - motor, -brake, brake);
    const float across = -vs / chassis.computeImpulseDenominator(point, right) * share;

    const float limit = s.grip * load * dt;
    const float asked = simmath::Hypot(along, across);
    const float kept = asked > limit ? limit / asked : 1.0f;
    if (asked > 0.0f) {
        const float scale = std::max(asked, limit);
        w.hit.forwardSlip = along * (1.0f - kept) / scale;
        w.hit.sidewaysSlip = -across * (1.0f - kept) / scale;
    }
    btVector3 at = rel - up * (rel.dot(up) * (1.0f - kRollInfluence));
    chassis.applyImpulse(forward * (along * kept) + right * (across * kept), at);
    w.rolled = std::fmod(w.rolled + vf * dt / radius, 2.0f * kPi);
}

// ---------------------------------------------------------------------------------------------
// WheelCollider

WheelCollider::~WheelCollider() {
    assert(!internal_ && "a wheel collider leaves the world before it is destroyed");
}

RigidBody* WheelCollider::AttachedBody() const {
    return internal_ ? internal_->body : nullptr;
}

bool WheelCollider::GetGroundHit(WheelHit& hit) const {
    const bool grounded = IsGrounded();
    hit = grounded ? internal_->hit : WheelHit{};
    return grounded;
}

bool WheelCollider::IsGrounded() const {
    return internal_ && internal_->grounded && enabled_ && Object().ActiveInHierarchy();
}

void WheelCollider::GetWorldPose(Vec3& position, Quat& rotation) const {
    const Transform& t = GetTransform();
    const RigidBody* body = AttachedBody();
    const Quat frame = body ? body->GetTransform().Rotation() : t.Rotation();
    const float length = internal_ ? internal_->suspensionLength : settings_.suspensionDistance;
    const float rolled = internal_ ? internal_->rolled : 0.0f;
    position = t.TransformPoint(center_) + frame * Vec3(0, -length, 0);
    rotation = frame * AngleAxis(steerAngle_, Vec3(0, 1, 0)) *
               AngleAxis(rolled * kRadToDeg, Vec3(1, 0, 0));
}

void WheelCollider::OnEnterWorld() {
    World* world = Object().GetWorld();
    if (!world)
        return;
    RigidBody* body = nullptr;
    for (const SceneObject* o = &Object(); o && !body; o = o->Parent())
        body = o->Body();
    assert(body && body->GetInternal() &&
           "a wheel collider needs a rigid body on its object or above");
    internal_ = new Internal;
    internal_->owner = this;
    internal_->body = body;
    internal_->suspensionLength = settings_.suspensionDistance;
    // The body's other wheels already have its set.
    std::vector<WheelCollider*> siblings;
    body->Object().GetComponentsInChildren(siblings, true);
    for (WheelCollider* w : siblings)
        if (w != this && w->internal_ && w->internal_->body == body)
            internal_->set = w->internal_->set;
    if (!internal_->set)
        internal_->set = std::make_shared<WheelSet>(*world->Physics().impl_, *body);
    internal_->set->Add(*internal_);
}

void WheelCollider::OnLeaveWorld() {
    if (!internal_)
        return;
    internal_->set->Remove(*internal_);
    delete internal_;
    internal_ = nullptr;
}

}  // namespace orbit
