// A 10-minute bot run of "Main" recorded, written, loaded and verified headless. Prints the replay
// file's size and how much faster than real time the verification runs, against the recording
// run itself as the baseline measured in the same process.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "bot/Bot.h"
#include "content/Content.h"
#include "core/PlayerCollision.h"
#include "platform/audio/AudioSystem.h"
#include "platform/loop/World.h"
#include "replay/Replay.h"
#include "session/GameHooks.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kFps = 60;
// 36000 frames, or 600 seconds of play.
constexpr int kFrames = 10 * 60 * kFps;

/// Wall time that runs 240 times faster than game time, so that energy bars refill about once
/// per crash and the bot plays all ten minutes.
class FastClock : public orbit::Clock {
public:
    explicit FastClock(const orbit::World& world) : world_(world) {}
    // Taken from game time and not from the machine's clock, so the recording and its replay read
    // the same wall time at the same frame. The ten minutes span 144000 s, or 40 hours.
    double UnixSeconds() const override { return 1.7e9 + world_.GetTime().time * 240.0; }

private:
    const orbit::World& world_;
};

// Both worlds go through this same setup, since a difference between them could make the replay
// diverge.
void SetUp(orbit::World& world) {
    world.GetLog().SetEcho(false);
    world.SetClock(std::make_unique<FastClock>(world));
    world.SetSystem(std::make_unique<orbit::AudioSystem>(world, orbit::AudioBackend::Silent));
    orbit::RegisterScenes(world);
}

double Seconds(Clock::time_point since) {
    return std::chrono::duration<double>(Clock::now() - since).count();
}

/// A folder of this run's own under the temporary folder, removed with the object: two runs at
/// once never share a file, and none is left behind.
class PrivateFolder {
public:
    PrivateFolder() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "orbit-bench-replay-XXXXXX").string();
        if (mkdtemp(pattern.data()))
            path_ = pattern;
    }
    ~PrivateFolder() {
        std::error_code ec;
        if (!path_.empty())
            std::filesystem::remove_all(path_, ec);
    }
    PrivateFolder(const PrivateFolder&) = delete;
    PrivateFolder& operator=(const PrivateFolder&) = delete;
    const std::string& Path() const { return path_; }

private:
    std::string path_;
};

}  // namespace

int main() {
    const PrivateFolder folder;
    if (folder.Path().empty()) {
        std::perror("bench_replay: cannot make a temporary folder");
        return 1;
    }
    const std::string path = folder.Path() + "/run.rpl";
    double recordWall = 0.0;
    {
        orbit::World world(nullptr, 11);
        SetUp(world);
        orbit::ReplayRecorder recorder(world, 11, "Main", {});
        orbit::Bot bot;
        orbit::GameHooks hooks(nullptr, &bot, nullptr, nullptr);
        hooks.SetRecorder(&recorder);
        world.SetHooks(&hooks);
        world.LoadScene("Main");
        const auto start = Clock::now();
        for (int i = 0; i < kFrames; ++i) {
            recorder.BeginFrame(1.0f / kFps);
            world.Frame(1.0f / kFps);
            recorder.EndFrame();
        }
        recordWall = Seconds(start);
        world.SetHooks(nullptr);
        std::string error;
        if (!orbit::SaveReplay(recorder.Finish(), path, error)) {
            std::fprintf(stderr, "bench_replay: %s\n", error.c_str());
            return 1;
        }
    }
    const auto bytes = std::filesystem::file_size(path);

    std::string error;
    auto replay = orbit::LoadReplay(path, error);
    if (!replay) {
        std::fprintf(stderr, "bench_replay: %s\n", error.c_str());
        return 1;
    }
    orbit::World world(nullptr, replay->seed);
    SetUp(world);
    orbit::ReplayPlayer player(world, std::move(*replay));
    const int crashesBefore = orbit::PlayerCollision::crashes;
    orbit::GameHooks hooks(nullptr, nullptr, nullptr, nullptr);
    hooks.SetPlayer(&player);
    world.SetHooks(&hooks);
    world.LoadScene("Main");
    const auto start = Clock::now();
    while (player.HasFrame()) {
        const float dt = player.BeginFrame();
        world.Frame(dt);
        player.EndFrame();
    }
    const double verifyWall = Seconds(start);
    world.SetHooks(nullptr);
    const std::string sceneAtEnd = world.ActiveSceneName();
    const int crashes = orbit::PlayerCollision::crashes - crashesBefore;

    const double gameSeconds = kFrames / static_cast<double>(kFps);
    std::printf("replay of %d frames (%.0f s of play): %.1f KB\n", kFrames, gameSeconds,
                static_cast<double>(bytes) / 1024.0);
    std::printf("recording run: %.2f s wall, %.0fx real time\n", recordWall,
                gameSeconds / recordWall);
    std::printf("verification:  %.2f s wall, %.0fx real time, %s\n", verifyWall,
                gameSeconds / verifyWall, player.Verified() ? "verified" : "DIVERGED");
    std::printf("the run: %d crashes, \"%s\" at the end\n", crashes, sceneAtEnd.c_str());
    std::printf(
        "{\"frames\":%d,\"replay_bytes\":%ju,\"record_wall_s\":%.3f,\"verify_wall_s\":%.3f,"
        "\"verify_speed_ratio\":%.1f,\"verify_vs_record_ratio\":%.3f,\"verified\":%s,"
        "\"crashes\":%d,\"scene_at_end\":\"%s\"}\n",
        kFrames, static_cast<uintmax_t>(bytes), recordWall, verifyWall, gameSeconds / verifyWall,
        verifyWall / recordWall, player.Verified() ? "true" : "false", crashes, sceneAtEnd.c_str());
    return player.Verified() ? 0 : 1;
}
