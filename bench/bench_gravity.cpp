// Planet-held bodies: the full engine fixed step (behaviours, planet gravity, physics, events)
// against a bare Bullet world that steps the same bodies with the same pull and upright turn, in
// one run.

#include <btBulletDynamicsCommon.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "core/FauxGravityAttractor.h"
#include "core/FauxGravityBody.h"
#include "platform/loop/World.h"
#include "platform/physics/Collider.h"
#include "platform/physics/RigidBody.h"
#include "platform/store/KeyValueStore.h"

namespace {
long long allocations = 0;
}  // namespace

void* operator new(std::size_t size) {
    ++allocations;
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}

namespace orbit {
namespace {

constexpr float kStep = World::kFixedStep;
constexpr float kPlanetRadius = 10.0f;
constexpr float kPull = 100.0f;
constexpr float kAngularDrag = 0.05f;  // the rigid body's default
constexpr int kWarmUpSteps = 300;
constexpr int kBlocks = 4;  // engine and bare steps alternate in blocks, so drift hits both alike

struct Placement {
    Vec3 position;
    Quat rotation;
    bool box;
};

std::vector<Placement> Place(int n) {
    Random random(42);
    std::vector<Placement> out;
    for (int i = 0; i < n; ++i) {
        const Vec3 up = random.OnUnitSphere();
        const float height = kPlanetRadius + random.Range(0.6f, 1.0f);
        out.push_back({up * height, FromToRotation(Vec3(0, 1, 0), up), i % 2 == 0});
    }
    return out;
}

class EngineScene {
public:
    explicit EngineScene(const std::vector<Placement>& placements) {
        world_.GetLog().SetEcho(false);
        SceneObject& planet = world_.CreateObject("Planet");
        planet.AddComponent<SphereCollider>(kPlanetRadius);
        planet.AddComponent<FauxGravityAttractor>();
        RigidBody::Settings s;
        s.useGravity = false;
        for (const Placement& p : placements) {
            SceneObject& o = world_.CreateObject("Body");
            o.GetTransform().SetPositionAndRotation(p.position, p.rotation);
            o.AddComponent<RigidBody>(s);
            if (p.box)
                o.AddComponent<BoxCollider>(Vec3(1.0f));
            else
                o.AddComponent<SphereCollider>(0.5f);
            o.AddComponent<FauxGravityBody>();
        }
    }
    void Step() { world_.Frame(kStep); }

private:
    World world_;
};

class BareScene {
public:
    explicit BareScene(const std::vector<Placement>& placements) {
        planet_.setCollisionShape(&planetShape_);
        planet_.setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT);
        world_.addCollisionObject(&planet_, btBroadphaseProxy::StaticFilter,
                                  btBroadphaseProxy::AllFilter ^ btBroadphaseProxy::StaticFilter);
        // Bullet keeps velocity * (1 - d)^dt: this d is the engine's angular drag at the fixed
        // step.
        const float angularDamping = 1.0f - std::pow(1.0f + kAngularDrag * kStep, -1.0f / kStep);
        for (const Placement& p : placements) {
            std::unique_ptr<btCollisionShape> shape;
            if (p.box)
                shape = std::make_unique<btBoxShape>(btVector3(0.5f, 0.5f, 0.5f));
            else
                shape = std::make_unique<btSphereShape>(0.5f);
            btVector3 inertia(0, 0, 0);
            shape->calculateLocalInertia(1.0f, inertia);
            auto body = std::make_unique<btRigidBody>(
                btRigidBody::btRigidBodyConstructionInfo(1.0f, nullptr, shape.get(), inertia));
            const btTransform pose(
                btQuaternion(p.rotation.x, p.rotation.y, p.rotation.z, p.rotation.w),
                btVector3(p.position.x, p.position.y, p.position.z));
            body->setWorldTransform(pose);
            body->setInterpolationWorldTransform(pose);
            body->forceActivationState(DISABLE_DEACTIVATION);
            body->setFlags(body->getFlags() | BT_DISABLE_WORLD_GRAVITY);
            body->setGravity(btVector3(0, 0, 0));
            body->setDamping(0.0f, angularDamping);
            world_.addRigidBody(body.get());
            shapes_.push_back(std::move(shape));
            bodies_.push_back(std::move(body));
        }
    }
    ~BareScene() {
        for (auto& b : bodies_)
            world_.removeRigidBody(b.get());
        world_.removeCollisionObject(&planet_);
    }

    void Step() {
        for (auto& b : bodies_) {
            btTransform t = b->getWorldTransform();
            btVector3 up = t.getOrigin().normalized();
            b->applyCentralForce(up * -kPull);
            const btQuaternion r = t.getRotation();
            btVector3 bodyUp = quatRotate(r, btVector3(0, 1, 0));
            const btQuaternion target = shortestArcQuatNormalize2(bodyUp, up) * r;
            t.setRotation(r.slerp(target, std::fmin(1.0f, 50.0f * kStep)));
            b->setWorldTransform(t);
            b->setInterpolationWorldTransform(t);
        }
        world_.stepSimulation(kStep, 0);
    }

private:
    btDefaultCollisionConfiguration config_;
    btCollisionDispatcher dispatcher_{&config_};
    btDbvtBroadphase broadphase_;
    btSequentialImpulseConstraintSolver solver_;
    btDiscreteDynamicsWorld world_{&dispatcher_, &broadphase_, &solver_, &config_};
    btSphereShape planetShape_{kPlanetRadius};
    btCollisionObject planet_;
    std::vector<std::unique_ptr<btCollisionShape>> shapes_;
    std::vector<std::unique_ptr<btRigidBody>> bodies_;
};

template <typename Scene>
double TimeSteps(Scene& scene, int steps) {
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < steps; ++i)
        scene.Step();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

struct Result {
    int n;
    double engineUs;
    double bulletUs;
    double allocsPerStep;
};

Result Measure(int n, int timedSteps) {
    const std::vector<Placement> placements = Place(n);
    EngineScene engine(placements);
    BareScene bare(placements);
    TimeSteps(engine, kWarmUpSteps);
    TimeSteps(bare, kWarmUpSteps);

    const int block = std::max(1, timedSteps / kBlocks);
    double engineSeconds = 0.0;
    double bareSeconds = 0.0;
    long long engineAllocations = 0;
    for (int b = 0; b < kBlocks; ++b) {
        const long long before = allocations;
        engineSeconds += TimeSteps(engine, block);
        engineAllocations += allocations - before;
        bareSeconds += TimeSteps(bare, block);
    }
    const int steps = block * kBlocks;
    return {n, engineSeconds * 1e6 / steps, bareSeconds * 1e6 / steps,
            static_cast<double>(engineAllocations) / steps};
}

}  // namespace
}  // namespace orbit

int main() {
    using orbit::Result;
    struct Size {
        int n;
        int timedSteps;
    };
    const Size sizes[] = {{100, 1000}, {1000, 200}, {5000, 20}};
    std::vector<Result> results;
    for (const Size& s : sizes) {
        const Result r = orbit::Measure(s.n, s.timedSteps);
        std::printf(
            "n=%d  engine %.1f us/step  bullet %.1f us/step  ratio %.3f  allocs/step %.2f\n", r.n,
            r.engineUs, r.bulletUs, r.engineUs / r.bulletUs, r.allocsPerStep);
        std::fflush(stdout);
        results.push_back(r);
    }
    std::string json = "{\"results\":[";
    for (size_t i = 0; i < results.size(); ++i) {
        const Result& r = results[i];
        char item[256];
        std::snprintf(
            item, sizeof item,
            "%s{\"n\":%d,\"engine_us_per_step\":%.1f,\"bullet_us_per_step\":%.1f,\"ratio\":%.3f,"
            "\"allocs_per_step\":%.2f}",
            i ? "," : "", r.n, r.engineUs, r.bulletUs, r.engineUs / r.bulletUs, r.allocsPerStep);
        json += item;
    }
    json += "]}";
    std::printf("%s\n", json.c_str());
    return 0;
}
