// A long headless run of "Main" with the bot driving: 10 minutes of game time at 60 frames per
// second. Prints the speed against real time, the objects alive at the end, the peak memory, the
// per-frame cost of the last minute against the first and the heap allocations per frame after the
// first minute: of every frame, and of the quiet frames, in which no object was made or removed in
// that frame or the one before (whose first-frame steps run then): spawns and effects aside, what
// the engine and the bot allocate in steady play, where 0 is the goal.
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <vector>

#include "bench/MallocCount.h"
#include "bot/Bot.h"
#include "content/Content.h"
#include "core/PlayerCollision.h"
#include "core/PlayerController.h"
#include "platform/audio/AudioSystem.h"
#include "platform/loop/World.h"
#include "platform/store/KeyValueStore.h"

namespace {

class BotHooks : public orbit::FrameHooks {
public:
    void PollInput(orbit::World& w) override { bot.Drive(w); }
    orbit::Bot bot;
};

}  // namespace

int main() {
    using Clock = std::chrono::steady_clock;
    constexpr int kFps = 60;
    constexpr int kFrames = 10 * 60 * kFps;
    constexpr int kMinute = 60 * kFps;

    orbit::World world(nullptr, 7);
    world.GetLog().SetEcho(false);
    world.SetSystem(std::make_unique<orbit::AudioSystem>(world, orbit::AudioBackend::Silent));
    orbit::RegisterScenes(world);
    BotHooks hooks;
    world.SetHooks(&hooks);
    world.LoadSceneNow("Main");

    std::vector<double> frameSeconds;
    frameSeconds.reserve(kFrames);
    size_t peakObjects = 0;
    long long steadyMallocs = 0, quietMallocs = 0, quietFrames = 0;
    bool lastFrameQuiet = false;
    const auto start = Clock::now();
    for (int i = 0; i < kFrames; ++i) {
        // Keep energy up so that crashes restart the run instead of leaving for the menu.
        if (world.Store().GetInt("Bar", 5) < 2)
            world.Store().SetInt("Bar", 5);
        const long long objectsMade = world.ObjectsCreated();
        const size_t objects = world.ObjectCount();
        const long long mallocs = bench::MallocCount();
        const auto t0 = Clock::now();
        world.Frame(1.0f / kFps);
        frameSeconds.push_back(std::chrono::duration<double>(Clock::now() - t0).count());
        if (i >= kMinute) {
            const long long made = bench::MallocCount() - mallocs;
            steadyMallocs += made;
            const bool quiet =
                world.ObjectsCreated() == objectsMade && world.ObjectCount() == objects;
            if (quiet && lastFrameQuiet) {
                quietMallocs += made;
                ++quietFrames;
            }
            lastFrameQuiet = quiet;
        }
        if (world.ObjectCount() > peakObjects)
            peakObjects = world.ObjectCount();
    }
    const double wall = std::chrono::duration<double>(Clock::now() - start).count();

    double first = 0, last = 0;
    for (int i = 0; i < kMinute; ++i) {
        first += frameSeconds[i];
        last += frameSeconds[kFrames - kMinute + i];
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const double gameSeconds = static_cast<double>(kFrames) / kFps;
    const double speedup = gameSeconds / wall;
    const double peakMb = static_cast<double>(usage.ru_maxrss) / 1024.0;

    std::printf("game time:          %.0f s in %.2f s of wall time\n", gameSeconds, wall);
    std::printf("speed-up:           %.1fx real time\n", speedup);
    std::printf("objects at the end: %zu (peak %zu)\n", world.ObjectCount(), peakObjects);
    std::printf("peak memory:        %.1f MB\n", peakMb);
    std::printf("runs ended:         %d, rockets fired: %d\n", orbit::PlayerCollision::crashes,
                orbit::PlayerController::rocketsFired);
    const double allocsPerFrame = static_cast<double>(steadyMallocs) / (kFrames - kMinute);
    const double allocsPerQuietFrame =
        quietFrames ? static_cast<double>(quietMallocs) / static_cast<double>(quietFrames) : 0.0;
    if (!bench::kMallocCounted)
        std::printf("(allocations are not counted under AddressSanitizer)\n");
    std::printf("allocations:        %.2f per frame, %.2f per quiet frame (%lld quiet frames)\n",
                allocsPerFrame, allocsPerQuietFrame, quietFrames);
    std::printf("first minute:       %.3f ms per frame\n", first / kMinute * 1e3);
    std::printf("last minute:        %.3f ms per frame (%.2fx the first)\n", last / kMinute * 1e3,
                last / first);
    std::printf(
        "{\"wall_s\":%.3f,\"speedup\":%.1f,\"objects\":%zu,\"peak_objects\":%zu,\"peak_rss_mb\":%."
        "1f,"
        "\"first_minute_ms_per_frame\":%.4f,\"last_minute_ms_per_frame\":%.4f,\"last_to_first\":%."
        "3f,"
        "\"crashes\":%d,\"allocs_per_frame\":%.3f,\"allocs_per_quiet_frame\":%.3f}\n",
        wall, speedup, world.ObjectCount(), peakObjects, peakMb, first / kMinute * 1e3,
        last / kMinute * 1e3, last / first, orbit::PlayerCollision::crashes, allocsPerFrame,
        allocsPerQuietFrame);
    return 0;
}
