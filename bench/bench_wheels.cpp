// Wheels: the engine's fixed step of the sandbox car driving in circles among 50 bouncing balls on
// flat ground, against the same world with the car's wheels switched off (the car hovers at its
// ride height, weightless, so that the rest of the world does the same work), in one run. Also the
// allocations per step of the car alone on its wheels, which must be none.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <vector>

#include "content/Library.h"
#include "platform/input/Input.h"
#include "platform/loop/World.h"
#include "platform/physics/Collider.h"
#include "platform/physics/RigidBody.h"
#include "platform/physics/WheelCollider.h"
#include "world/MultiPlayerController.h"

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
constexpr int kBalls = 50;
constexpr int kWarmUpSteps = 200;
constexpr int kTimedSteps = 3000;
constexpr int kBlocks = 10;  // the two worlds alternate in blocks, so drift hits both alike

class Sandbox {
public:
    Sandbox(bool wheels, int balls) {
        world_.GetLog().SetEcho(false);
        SceneObject& ground = world_.CreateObject("Ground");
        ground.GetTransform().SetPosition(Vec3(0, -0.5f, 0));
        ground.AddComponent<BoxCollider>(Vec3(200, 1, 200));
        const Library& lib = Library::Get();
        SceneObject& car = world_.Instantiate(lib.sandboxCar, Vec3(0, 0.5f, 0), Identity());
        if (!wheels) {
            car.Body()->SetUseGravity(false);
            for (const auto& w : car.GetComponent<MultiPlayerController>()->m_WheelColliders)
                w->SetEnabled(false);
        }
        // Balls dropped over the circle the car drives, from heights that keep them apart in time.
        Random random(7);
        for (int i = 0; i < balls; ++i) {
            const Vec3 at(random.Range(-15.0f, 15.0f), random.Range(1.0f, 4.0f),
                          random.Range(-5.0f, 25.0f));
            world_.Instantiate(lib.ball, at, Identity());
        }
        // Full throttle, a quarter turn to the right: the car keeps circling.
        Input& input = world_.System<Input>();
        input.SetTriggers(Vec2(0.0f, 1.0f));
        input.SetLeftStick(Vec2(0.5f, 0.0f));
    }
    void Step() { world_.Frame(kStep); }

private:
    World world_;
};

double TimeSteps(Sandbox& scene, int steps) {
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < steps; ++i)
        scene.Step();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace
}  // namespace orbit

int main() {
    using namespace orbit;
    Sandbox withWheels(true, kBalls);
    Sandbox without(false, kBalls);
    TimeSteps(withWheels, kWarmUpSteps);
    TimeSteps(without, kWarmUpSteps);
    const int block = kTimedSteps / kBlocks;
    std::vector<double> ratios;
    double wheelSeconds = 0.0;
    double bareSeconds = 0.0;
    for (int b = 0; b < kBlocks; ++b) {
        const double w = TimeSteps(withWheels, block);
        const double n = TimeSteps(without, block);
        wheelSeconds += w;
        bareSeconds += n;
        ratios.push_back(w / n);
    }
    std::sort(ratios.begin(), ratios.end());
    const double ratio = wheelSeconds / bareSeconds;
    const double medianRatio = (ratios[kBlocks / 2 - 1] + ratios[kBlocks / 2]) / 2.0;

    // The car alone, with and without its wheels: what the wheel update itself costs a step.
    Sandbox alone(true, 0);
    Sandbox aloneOff(false, 0);
    TimeSteps(alone, kWarmUpSteps);
    TimeSteps(aloneOff, kWarmUpSteps);
    const long long before = allocations;
    const double aloneSeconds = TimeSteps(alone, kTimedSteps);
    const double allocsPerStep = static_cast<double>(allocations - before) / kTimedSteps;
    const double wheelUpdateUs =
        (aloneSeconds - TimeSteps(aloneOff, kTimedSteps)) * 1e6 / kTimedSteps;

    const double wheelUs = wheelSeconds * 1e6 / kTimedSteps;
    const double bareUs = bareSeconds * 1e6 / kTimedSteps;
    std::printf(
        "car and %d balls: with wheels %.1f us/step, wheels off %.1f us/step, ratio %.3f "
        "(median of blocks %.3f); the car alone: its wheels cost %.2f us a step and it "
        "allocates %.2f times a step\n",
        kBalls, wheelUs, bareUs, ratio, medianRatio, wheelUpdateUs, allocsPerStep);
    std::printf(
        "{\"balls\":%d,\"wheels_us_per_step\":%.1f,\"no_wheels_us_per_step\":%.1f,"
        "\"ratio\":%.3f,\"median_ratio\":%.3f,\"wheel_update_us_per_step\":%.2f,"
        "\"allocs_per_step\":%.2f}\n",
        kBalls, wheelUs, bareUs, ratio, medianRatio, wheelUpdateUs, allocsPerStep);
    return 0;
}
