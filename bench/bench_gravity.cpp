// Planet-held bodies: the full engine fixed step (behaviours, planet gravity, physics, events)
// against a bare Bullet world that steps the same bodies with the same pull and upright turn, in
// one run. Usage: bench_gravity [body counts...] (500 1000 2000 5000 when none are given).
// Per body count: mean and 99th-percentile step times of both and their ratios, the heap
// allocations per step of both (counted at malloc, so Bullet's own show too) and the engine's own
// allocations (the difference), and the resident memory.

#include <btBulletDynamicsCommon.h>

#include <unistd.h>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "bench/MallocCount.h"
#include "core/FauxGravityAttractor.h"
#include "core/FauxGravityBody.h"
#include "platform/loop/World.h"
#include "platform/physics/Collider.h"
#include "platform/physics/RigidBody.h"
#include "platform/store/KeyValueStore.h"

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

// The fixed seed gives the same layout on each call with the same n. Centres lie 10.6 to 11 from
// the planet's centre, so shapes of half-size 0.5 start 0.1 to 0.5 above the ground, turned
// upright. Even indices are boxes: n = 5 gives three boxes and two spheres.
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
        // Ordinary world gravity is off here as in the bare scene, which leaves the planet's pull
        // alone.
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
    // One frame as long as the fixed step, to set against the bare world's single step.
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
            // There is no motion state, so the pose is set by hand below. With a mass of 1 a force
            // equals the acceleration it causes, so Step can apply kPull directly.
            auto body = std::make_unique<btRigidBody>(
                btRigidBody::btRigidBodyConstructionInfo(1.0f, nullptr, shape.get(), inertia));
            const btTransform pose(
                btQuaternion(p.rotation.x, p.rotation.y, p.rotation.z, p.rotation.w),
                btVector3(p.position.x, p.position.y, p.position.z));
            body->setWorldTransform(pose);
            body->setInterpolationWorldTransform(pose);
            // Resting bodies would otherwise fall asleep and drop out of the step, making the bare
            // world look cheaper once the bodies have settled.
            body->forceActivationState(DISABLE_DEACTIVATION);
            // This has to come before addRigidBody, which gives a body without the flag the
            // world's default gravity.
            body->setFlags(body->getFlags() | BT_DISABLE_WORLD_GRAVITY);
            body->setGravity(btVector3(0, 0, 0));
            body->setDamping(0.0f, angularDamping);
            world_.addRigidBody(body.get());
            // The world and the body hold only raw pointers; these vectors own the objects. Growth
            // moves the unique_ptrs but not what they point to, so the raw pointers stay valid.
            shapes_.push_back(std::move(shape));
            bodies_.push_back(std::move(body));
        }
    }
    // Members die in reverse order of declaration, so the bodies, the shapes and the planet go
    // before world_. Taking them out first keeps the world's own destructor from reaching freed
    // objects.
    ~BareScene() {
        for (auto& b : bodies_)
            world_.removeRigidBody(b.get());
        world_.removeCollisionObject(&planet_);
    }

    void Step() {
        for (auto& b : bodies_) {
            btTransform t = b->getWorldTransform();
            // The planet's centre is the origin, so a body's normalized position is its outward
            // direction.
            btVector3 up = t.getOrigin().normalized();
            b->applyCentralForce(up * -kPull);
            const btQuaternion r = t.getRotation();
            btVector3 bodyUp = quatRotate(r, btVector3(0, 1, 0));
            // The arc from the body's up to the outward direction is a world-space turn, so it
            // multiplies r from the left.
            const btQuaternion target = shortestArcQuatNormalize2(bodyUp, up) * r;
            // The share of the turn made in one step grows with its length: 0.01 s would cover
            // half of it, 0.02 s or more all of it. The cap keeps the body from turning past
            // upright.
            t.setRotation(r.slerp(target, std::fmin(1.0f, 50.0f * kStep)));
            b->setWorldTransform(t);
            b->setInterpolationWorldTransform(t);
        }
        // With 0 as the substep limit Bullet makes exactly one step of kStep, without splitting or
        // interpolating. It clears the forces afterwards, which is why the pull is applied anew
        // each time.
        world_.stepSimulation(kStep, 0);
    }

private:
    // world_ keeps pointers to the four objects declared before it, so they must be built earlier
    // and destroyed later than it.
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

/// Times each step and counts the allocations made inside them.
struct Samples {
    std::vector<double> us;
    long long mallocs = 0;
};

// A null `out` runs the steps without recording them, for the warm-up.
template <typename Scene>
void TimeSteps(Scene& scene, int steps, Samples* out) {
    for (int i = 0; i < steps; ++i) {
        const long long before = bench::MallocCount();
        const auto start = std::chrono::steady_clock::now();
        scene.Step();
        const auto end = std::chrono::steady_clock::now();
        if (!out)
            continue;
        // The count is read before push_back, so that growth of the sample vector is not charged
        // to the scene.
        out->mallocs += bench::MallocCount() - before;
        out->us.push_back(std::chrono::duration<double, std::micro>(end - start).count());
    }
}

double Mean(const std::vector<double>& v) {
    double sum = 0;
    for (double x : v)
        sum += x;
    return v.empty() ? 0.0 : sum / static_cast<double>(v.size());
}

// Takes a copy because it sorts. The index is 0.99 of the size, rounded down: 200 samples give
// index 198, with one slower step above it, and 100 samples give index 99, the slowest.
double P99(std::vector<double> v) {
    if (v.empty())
        return 0.0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, static_cast<size_t>(0.99 * static_cast<double>(v.size())))];
}

// The second field of statm is the resident set in pages. It covers the whole process, so both
// scenes and whatever the heap kept from earlier sizes are in it. An unreadable file gives 0.
double ResidentMb() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / 1048576.0;
}

struct Result {
    int n;
    double engineUs, bulletUs;
    double engineP99, bulletP99;
    double engineMallocs, bulletMallocs;  // per step
    double rssMb;
};

/// Enough steps for a 99th percentile at every size, fewer where a step is slow.
int TimedSteps(int n) {
    // 500 bodies get 800 steps and 2000 get 200; 5000 would get 80 and are raised to 100.
    return std::clamp(400000 / std::max(n, 1), 100, 2000);
}

Result Measure(int n) {
    const std::vector<Placement> placements = Place(n);
    EngineScene engine(placements);
    BareScene bare(placements);
    // Bodies settle onto the planet first; crowding sets the cost.
    const int warmUp = std::clamp(150000 / std::max(n, 1), 60, kWarmUpSteps);
    // Both scenes warm up equally long: 300 steps for 500 bodies, 150 for 1000, and the minimum of
    // 60 for 5000.
    TimeSteps(engine, warmUp, nullptr);
    TimeSteps(bare, warmUp, nullptr);

    const int block = std::max(1, TimedSteps(n) / kBlocks);
    Samples e, b;
    for (int i = 0; i < kBlocks; ++i) {
        TimeSteps(engine, block, &e);
        TimeSteps(bare, block, &b);
    }
    // The steps really run, which the division into blocks can make fewer than TimedSteps: 700
    // bodies give 571, so four blocks of 142, or 568.
    const double steps = static_cast<double>(block * kBlocks);
    // The values are matched to Result's fields by position, so both orders must change together.
    return {n,
            Mean(e.us),
            Mean(b.us),
            P99(e.us),
            P99(b.us),
            static_cast<double>(e.mallocs) / steps,
            static_cast<double>(b.mallocs) / steps,
            ResidentMb()};
}

}  // namespace
}  // namespace orbit

int main(int argc, char** argv) {
    using orbit::Result;
    std::vector<int> sizes;
    for (int i = 1; i < argc; ++i) {
        char* end = nullptr;
        const long n = std::strtol(argv[i], &end, 10);
        // A leftover character refuses "500x". An empty argument parses as 0 and an overflowing
        // one as the largest long, so the range test catches both.
        if (!end || *end || n < 1 || n > 100000) {
            std::fprintf(stderr, "bench_gravity: \"%s\" is not a body count (1 to 100000)\n",
                         argv[i]);
            return 2;
        }
        sizes.push_back(static_cast<int>(n));
    }
    if (sizes.empty())
        sizes = {500, 1000, 2000, 5000};
    if (!bench::kMallocCounted)
        std::printf("(allocations are not counted under AddressSanitizer)\n");
    std::vector<Result> results;
    for (int n : sizes) {
        const Result r = orbit::Measure(n);
        std::printf(
            "n=%d  engine %.1f us/step (p99 %.1f)  bullet %.1f us/step (p99 %.1f)  ratio %.3f  "
            "p99 ratio %.3f  mallocs/step engine %.2f bullet %.2f own %.2f  rss %.1f MB\n",
            r.n, r.engineUs, r.engineP99, r.bulletUs, r.bulletP99, r.engineUs / r.bulletUs,
            r.engineP99 / r.bulletP99, r.engineMallocs, r.bulletMallocs,
            std::max(0.0, r.engineMallocs - r.bulletMallocs), r.rssMb);
        // Shows each size's line as soon as it is done, even when the output goes to a pipe.
        std::fflush(stdout);
        results.push_back(r);
    }
    std::string json = "{\"results\":[";
    for (size_t i = 0; i < results.size(); ++i) {
        const Result& r = results[i];
        char item[512];
        // A longer item would be cut off at the buffer's size and break the JSON, so new fields
        // need room here.
        std::snprintf(
            item, sizeof item,
            "%s{\"n\":%d,\"engine_us_per_step\":%.1f,\"bullet_us_per_step\":%.1f,\"ratio\":%.3f,"
            "\"engine_p99_us\":%.1f,\"bullet_p99_us\":%.1f,\"p99_ratio\":%.3f,"
            "\"engine_mallocs_per_step\":%.2f,\"bullet_mallocs_per_step\":%.2f,"
            "\"allocs_per_step\":%.2f,\"rss_mb\":%.1f}",
            i ? "," : "", r.n, r.engineUs, r.bulletUs, r.engineUs / r.bulletUs, r.engineP99,
            r.bulletP99, r.engineP99 / r.bulletP99, r.engineMallocs, r.bulletMallocs,
            std::max(0.0, r.engineMallocs - r.bulletMallocs), r.rssMb);
        json += item;
    }
    // Tells a reader whether zero allocations were measured or just not counted.
    json += "],\"allocations_counted\":";
    json += bench::kMallocCounted ? "true" : "false";
    json += "}";
    std::printf("%s\n", json.c_str());
    return 0;
}
