// Frame cost of the renderer at 1280 x 720 offscreen. First the scenes "Menu 1", "Main" and
// "Garage" in the finished look (multisampling, sky and ground light, contact shadows, stars)
// against the plain look of the first renderer (one sample, no shadows or stars), in turns; the
// goal is at most 1.25 x. Then "Main" with 50, 500 and 2000 extra static copies of one
// scenery mesh on the planet, against a frame that only clears the screen: draw calls should not
// grow with the number of copies.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "content/Content.h"
#include "core/Planet.h"
#include "platform/audio/AudioSystem.h"
#include "platform/loop/World.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/Renderer.h"
#include "platform/render/Window.h"
#include "platform/store/KeyValueStore.h"

namespace {

using namespace orbit;

constexpr int kWarmUpFrames = 10;
constexpr int kMeasuredFrames = 60;
constexpr int kSettleFrames = 30;
constexpr int kRounds = 3;
constexpr float kFrameTime = 1.0f / 60.0f;

template <typename Draw>
double MsPerFrame(Renderer& renderer, Window& window, Draw draw) {
    using Clock = std::chrono::steady_clock;
    double total = 0.0;
    for (int i = 0; i < kWarmUpFrames + kMeasuredFrames; ++i) {
        const auto start = Clock::now();
        draw();
        renderer.Finish();
        const auto end = Clock::now();
        window.Present();
        if (i >= kWarmUpFrames)
            total += std::chrono::duration<double, std::milli>(end - start).count();
    }
    return total / kMeasuredFrames;
}

}  // namespace

int main() {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    WindowSettings settings;
    settings.title = "bench_render";
    settings.hidden = true;
    settings.vsync = false;
    std::string error;
    auto window = Window::Open(settings, error);
    if (!window) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    Renderer renderer(*window);
    World world;
    world.GetLog().SetEcho(false);
    world.SetSystem(std::make_unique<AudioSystem>(world, AudioBackend::Silent));
    RegisterScenes(world);
    std::printf("render at %dx%d, %s, %d samples against 1\n", settings.width, settings.height,
                window->ContextDescription().c_str(), renderer.Samples());

    std::string scenesJson = "\"scenes\":[";
    for (const char* scene : {"Menu 1", "Main", "Garage"}) {
        if (!world.LoadSceneNow(scene)) {
            std::fprintf(stderr, "bench: no scene \"%s\"\n", scene);
            return 1;
        }
        // Let the scene settle, then hold it still: both looks draw the same frame.
        world.Run(kSettleFrames, kFrameTime);
        // Rounds of each in turn, the best of each kept: the machine's other work slows some
        // rounds, and it should not fall on one look only.
        double plainMs = 1e9, ms = 1e9;
        for (int round = 0; round < kRounds; ++round)
            for (const bool plain : {true, false}) {
                renderer.SetPlainLook(plain);
                double& best = plain ? plainMs : ms;
                best =
                    std::min(best, MsPerFrame(renderer, *window, [&] { renderer.Render(world); }));
            }
        std::printf("%-8s finished %.3f ms, plain %.3f ms per frame (%.2f x), %d draw calls\n",
                    scene, ms, plainMs, ms / plainMs, renderer.Stats().drawCalls);
        scenesJson += std::string(scenesJson.back() == '[' ? "" : ",") + "{\"scene\":\"" + scene +
                      "\",\"ms_per_frame\":" + std::to_string(ms) +
                      ",\"plain_ms_per_frame\":" + std::to_string(plainMs) +
                      ",\"ratio\":" + std::to_string(ms / plainMs) + "}";
    }
    scenesJson += "]";

    if (!world.LoadSceneNow("Main"))
        return 1;
    world.Run(kSettleFrames, kFrameTime);

    const double clearMs =
        MsPerFrame(renderer, *window, [&] { renderer.RenderClear(Vec3(0.2f, 0.3f, 0.5f)); });
    std::printf("clear only: %.3f ms per frame\n", clearMs);

    auto rock = Mesh::Icosphere(1, 0.35f, 0.25f, 11);
    auto stone = Material::Create(Vec4(0.55f, 0.5f, 0.45f, 1));
    Random& random = world.GetRandom();
    std::string json =
        "{" + scenesJson + ",\"clear_ms\":" + std::to_string(clearMs) + ",\"results\":[";
    int placed = 0;
    for (int copies : {50, 500, 2000}) {
        for (; placed < copies; ++placed) {
            const Vec3 up = random.OnUnitSphere();
            SceneObject& o = world.CreateObject("Rock");
            o.GetTransform().SetPositionAndRotation(up * Planet::Size(),
                                                    FromToRotation(Vec3(0, 1, 0), up));
            o.AddComponent<MeshRenderer>(rock, stone);
        }
        const double ms = MsPerFrame(renderer, *window, [&] { renderer.Render(world); });
        const RenderStats stats = renderer.Stats();
        std::printf(
            "%5d copies: %.3f ms per frame, %d draw calls, %d instances, %d triangles (%.2f x "
            "clear)\n",
            copies, ms, stats.drawCalls, stats.instances, stats.triangles, ms / clearMs);
        json += std::string(copies == 50 ? "" : ",") + "{\"copies\":" + std::to_string(copies) +
                ",\"ms_per_frame\":" + std::to_string(ms) +
                ",\"draw_calls\":" + std::to_string(stats.drawCalls) +
                ",\"ratio_to_clear\":" + std::to_string(ms / clearMs) + "}";
    }
    std::printf("%s]}\n", json.c_str());
    return 0;
}
