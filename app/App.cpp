#include "app/App.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <ostream>
#include <sstream>

#include "app/Bot.h"
#include "app/BotRuns.h"
#include "app/GameHooks.h"
#include "app/Replay.h"
#include "app/RunSummary.h"
#include "content/CatalogueTemplates.h"
#include "content/Content.h"
#include "content/Textures.h"
#include "core/PlayerController.h"
#include "meta/StoredKeys.h"
#include "platform/audio/AudioSystem.h"
#include "platform/input/Input.h"
#include "platform/input/SdlInput.h"
#include "platform/loop/FramePacer.h"
#include "platform/loop/LogFile.h"
#include "platform/loop/World.h"
#include "platform/render/Renderer.h"
#include "platform/render/Window.h"
#include "platform/services/LocalGameServices.h"
#include "platform/services/LocalRewardedVideo.h"
#include "platform/services/SdlHaptics.h"
#include "platform/services/ServiceSettings.h"
#include "platform/store/KeyValueStore.h"
#include "platform/ui/FontLibrary.h"
#include "platform/ui/NumberFormat.h"
#include "platform/ui/SaveNotice.h"

namespace orbit {

namespace {

constexpr const char* kInMemory = ":memory:";

/// The folder of the saved game, created when missing; reports and returns empty when that
/// cannot be done.
std::string DataFolder(const Options& options, std::ostream& err) {
    std::string dir = options.dataDir.empty() ? DefaultDataFolder() : options.dataDir;
    if (dir.empty()) {
        err << "orbit-rush: cannot find or create the per-user data folder; give one with "
               "--data-dir\n";
        return "";
    }
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec) {
        err << "orbit-rush: cannot create the data folder \"" << dir << "\": " << ec.message()
            << "\n";
        return "";
    }
    return dir;
}

const char* WhatWasWrong(SetAsideReason reason) {
    switch (reason) {
        case SetAsideReason::UnsupportedFormat:
            return "is of a format this version cannot use";
        case SetAsideReason::ForeignDatabase:
            return "belongs to another program";
        default:
            return "was damaged";
    }
}

/// Opens the saved game: the player's own in the data folder, or, headless without --data-dir,
/// a fresh one in memory, so that tests and bots never spend the player's bars. Reports and
/// returns null when that cannot be done.
std::unique_ptr<KeyValueStore> OpenSavedGame(const Options& options, Log& log, std::ostream& err,
                                             std::string& path) {
    if (options.headless && options.dataDir.empty()) {
        path = kInMemory;
    } else {
        const std::string dir = DataFolder(options, err);
        if (dir.empty())
            return nullptr;
        path = (std::filesystem::path(dir) / "orbit-rush.db").string();
    }
    StoreOpenResult r = OpenSqliteStore(path, log);
    if (!r.store) {
        err << "orbit-rush: cannot open the saved game: " << r.error << "\n";
        return nullptr;
    }
    if (!r.setAside.empty())
        err << "orbit-rush: the saved game \"" << path << "\" " << WhatWasWrong(r.reason)
            << "; it was moved to \"" << r.setAside << "\" and a fresh one was started\n";
    return std::move(r.store);
}

std::string SceneList(const World& world) {
    std::ostringstream s;
    for (int i = 0; world.SceneName(i); ++i)
        s << (i ? ", " : "") << '"' << *world.SceneName(i) << '"';
    return s.str();
}

bool HasDisplay() {
#ifdef __EMSCRIPTEN__
    return true;  // the page's canvas
#endif
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    if (driver && *driver)
        return std::string(driver) != "offscreen" && std::string(driver) != "dummy";
    return std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY");
}

/// Renders the world's current frame offscreen and writes it as a PNG.
bool SaveScreenshot(World& world, const Options& options, std::ostream& out, std::ostream& err) {
    if (!HasDisplay())
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
    WindowSettings ws;
    ws.width = options.width;
    ws.height = options.height;
    ws.hidden = true;
    ws.vsync = false;
    std::string error;
    auto window = Window::Open(ws, error);
    if (!window) {
        err << "orbit-rush: cannot render the screenshot: " << error << "\n";
        return false;
    }
    Renderer renderer(*window);
    renderer.Render(world);
    if (!window->SavePng(options.screenshot, error)) {
        err << "orbit-rush: " << error << "\n";
        return false;
    }
    out << "screenshot: " << options.screenshot << "\n";
    return true;
}

/// Sound, vibration and game services: the device's in a window, silent ones headless.
void InstallDevices(World& world, const Options& options, const std::string& savePath) {
    world.SetSystem(std::make_unique<AudioSystem>(
        world, options.headless ? AudioBackend::Silent : AudioBackend::Device));
    if (!options.headless) {
        world.SetSystem<Haptics>(std::make_unique<SdlHaptics>(world));
        world.System<Input>().SetAccelerometerPresent(SdlInput::AccelerometerPresent());
    }
    auto services = std::make_unique<LocalGameServices>(world, savePath);
    world.SetSystem<GameServices>(std::move(services));
    world.SetSystem(std::make_unique<ServiceSettings>()).adsGameId = options.adsGameId;
    world.SetSystem<RewardedVideo>(std::make_unique<LocalRewardedVideo>(
        world, *LocalRewardedVideo::ParseMode(options.ads),
        LocalRewardedVideo::Look{textures::RoundedBox(), textures::Ring()}));
}

/// A state hash as the summary shows it: a JSON string of 16 hex digits.
std::string HashJson(uint64_t hash) {
    char text[19];
    std::snprintf(text, sizeof text, "\"%016llx\"", static_cast<unsigned long long>(hash));
    return text;
}

/// Writes the recorded run, if one was recorded.
bool SaveRecording(ReplayRecorder* recorder, const Options& options, std::ostream& out,
                   std::ostream& err) {
    if (!recorder)
        return true;
    std::string error;
    if (!SaveReplay(recorder->Finish(), options.record, error)) {
        err << "orbit-rush: " << error << "\n";
        return false;
    }
    out << "replay: " << options.record << "\n";
    return true;
}

using StartClock = std::chrono::steady_clock;

/// From the start of the run to now, as the summary's "startup_ms" gives it.
std::string MillisecondsSince(StartClock::time_point start) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f",
                  std::chrono::duration<double, std::milli>(StartClock::now() - start).count());
    return text;
}

int RunHeadless(World& world, const Options& options, StartClock::time_point start,
                ReplayRecorder* recorder, std::ostream& out, std::ostream& err) {
    Bot bot;
    GameHooks hooks(nullptr, options.bot ? &bot : nullptr, nullptr, nullptr);
    hooks.SetRecorder(recorder);
    world.SetHooks(&hooks);
    std::string startupMs = "0.0";
    int frames = 0;
    for (; frames < options.frames && !hooks.Quit() && !world.QuitRequested(); ++frames) {
        if (recorder)
            recorder->BeginFrame(options.frameTime);
        world.Frame(options.frameTime);
        if (recorder)
            recorder->EndFrame();
        if (frames == 0)
            startupMs = MillisecondsSince(start);
    }
    world.SetHooks(nullptr);
    const bool saved = SaveRecording(recorder, options, out, err);
    const bool shot = options.screenshot.empty() || SaveScreenshot(world, options, out, err);
    RunSummary summary(world);
    summary.Add("startup_ms", startupMs);
    if (recorder)
        summary.Add("replay_hash", HashJson(recorder->Finish().finalHash));
    summary.Print(out, frames);
    return shot && saved ? 0 : 1;
}

/// Plays a replay headless as fast as it goes and checks every state hash it kept.
int VerifyReplay(World& world, ReplayPlayer& player, std::ostream& out) {
    GameHooks hooks(nullptr, nullptr, nullptr, nullptr);
    hooks.SetPlayer(&player);
    world.SetHooks(&hooks);
    while (player.HasFrame()) {
        const float dt = player.BeginFrame();
        world.Frame(dt);
        player.EndFrame();
    }
    world.SetHooks(nullptr);
    RunSummary summary(world);
    summary.Add("replay_frames", std::to_string(player.Played()));
    summary.Add("replay_hash", HashJson(player.LastHash()));
    summary.Add("replay_verified", player.Verified() ? "true" : "false");
    if (player.DivergedAt() >= 0)
        summary.Add("replay_diverged_at", std::to_string(player.DivergedAt()));
    summary.Print(out, player.Played());
    return player.Verified() ? 0 : 3;
}

/// A replay in the window: Space or P pauses, 1, 2 and 4 set the speed, Escape leaves.
void WatchReplay(World& world, ReplayPlayer& player, GameHooks& hooks, SdlInput& device,
                 Renderer& renderer, Window& window, FramePacer& pacer) {
    Input viewer(world);
    bool paused = false;
    int speed = 1;
    bool quit = false;
    while (!quit && player.HasFrame()) {
        quit = device.Poll(world, viewer).quit || viewer.KeyDown(Key::Escape);
        if (viewer.KeyDown(Key::Space) || viewer.KeyDown(Key::P))
            paused = !paused;
        for (auto [key, factor] : {std::pair{Key::Digit1, 1}, {Key::Digit2, 2}, {Key::Digit4, 4}})
            if (viewer.KeyDown(key))
                speed = factor;
        if (viewer.KeyDown(Key::F))
            window.SetFullscreen(!window.Fullscreen());
        if (paused) {
            renderer.Render(world);
            window.Present();
        }
        for (int i = 0; !paused && i < speed && player.HasFrame(); ++i) {
            hooks.SetDrawing(i == speed - 1);
            const float dt = player.BeginFrame();
            world.Frame(dt);
            player.EndFrame();
        }
        pacer.Pace();
    }
}

int RunWindow(World& world, const Options& options, StartClock::time_point start,
              const std::string& savePath, ReplayRecorder* recorder, ReplayPlayer* player,
              std::ostream& out, std::ostream& err) {
    WindowSettings ws;
    ws.width = options.width;
    ws.height = options.height;
    ws.fullscreen = options.fullscreen;
    std::string error;
    auto window = Window::Open(ws, error);
    if (!window) {
        err << "orbit-rush: cannot open the game window: " << error << "\n";
        return 1;
    }
    Renderer renderer(*window);
    SdlInput device;
    Bot bot;
    GameHooks hooks(player ? nullptr : &device, options.bot ? &bot : nullptr, window.get(),
                    &renderer);
    hooks.SetRecorder(recorder);
    hooks.SetPlayer(player);
    world.SetHooks(&hooks);
    world.GetLog().Info(std::string("render: ") + window->ContextDescription() + ", " +
                            (window->SwapInterval() < 0   ? "adaptive vsync"
                             : window->SwapInterval() > 0 ? "vsync"
                                                          : "no vsync") +
                            ", at most 60 frames per second",
                        LogEcho::FileOnly);
    world.SetScreenSize(window->DrawableSize());
    device.LoadGamepadMappings(
        (std::filesystem::path(savePath).parent_path() / "gamecontrollerdb.txt").string(),
        world.GetLog());
    SteadyPacerClock pacerClock;
    FramePacer pacer(pacerClock);
    if (player) {
        WatchReplay(world, *player, hooks, device, renderer, *window, pacer);
        world.SetHooks(nullptr);
        return 0;
    }
#ifdef __EMSCRIPTEN__
    // The browser runs the loop: one call per display refresh, handing control back after each.
    // The stack stays as it is while the page lives, so the loop's state can live on it.
    struct BrowserLoop {
        World& world;
        GameHooks& hooks;
        double last;
        static void Step(void* self) {
            auto& loop = *static_cast<BrowserLoop*>(self);
            const double now = emscripten_get_now() / 1000.0;
            // Displays above 60 Hz skip refreshes, so every machine scores alike.
            if (now - loop.last < 1.0 / 60.0 - 0.002)
                return;
            const float dt = static_cast<float>(std::fmin(now - loop.last, 0.25));
            loop.last = now;
            loop.world.Frame(dt);
            if (loop.hooks.Quit())
                emscripten_cancel_main_loop();
        }
    };
    BrowserLoop loop{world, hooks, emscripten_get_now() / 1000.0 - 1.0 / 60.0};
    emscripten_set_main_loop_arg(&BrowserLoop::Step, &loop, 0, true);
#endif
    using Clock = std::chrono::steady_clock;
    auto last = Clock::now();
    std::string startupMs = "0.0";
    int frame = 0;
    for (; !hooks.Quit() && !world.QuitRequested() &&
           !(options.framesGiven && frame >= options.frames);
         ++frame) {
        const auto now = Clock::now();
        // A stall must not run dozens of fixed steps at once.
        float dt = std::fmin(std::chrono::duration<float>(now - last).count(), 0.25f);
        dt = dt > 0.0f ? dt : 1.0f / 60.0f;
        last = now;
        if (recorder)
            recorder->BeginFrame(dt);
        world.Frame(dt);
        if (recorder)
            recorder->EndFrame();
        if (frame == 0)
            startupMs = MillisecondsSince(start);
        if (hooks.Away())
            device.WaitForEvent(250);
        else
            pacer.Pace();
    }
    world.SetHooks(nullptr);
    if (!options.screenshot.empty()) {
        // The shown frame is gone after the swap: draw the last one again to read it back.
        renderer.Render(world);
        if (!window->SavePng(options.screenshot, error))
            err << "orbit-rush: " << error << "\n";
    }
    // Scripts that drive the window read the same summary as a headless run's.
    if (options.framesGiven) {
        RunSummary summary(world);
        summary.Add("startup_ms", startupMs);
        summary.Print(out, frame);
    }
    return SaveRecording(recorder, options, out, err) ? 0 : 1;
}

}  // namespace

#ifdef __EMSCRIPTEN__
/// The run summary's JSON line of the running game, for the page's own scripts.
extern "C" EMSCRIPTEN_KEEPALIVE const char* orbit_summary() {
    static std::string line;
    std::ostringstream text;
    RunSummary(World::Current())
        .Print(text, static_cast<int>(World::Current().GetTime().frameCount));
    line = text.str();
    line.pop_back();
    line = line.substr(line.rfind('\n') + 1);
    return line.c_str();
}
#endif

int RunGame(const Options& options, std::ostream& out, std::ostream& err) {
    const auto start = StartClock::now();
    if (options.help) {
        out << UsageText();
        return 0;
    }
    if (options.version) {
        out << "orbit-rush " << ORBIT_VERSION << "\n";
        return 0;
    }
    // A damaged catalogue would leave a half-built shop: nothing starts without a sound one.
    std::string catalogueError;
    if (!CatalogueTemplates::Load(catalogueError)) {
        err << "orbit-rush: " << catalogueError << "\n";
        return 2;
    }
    const size_t planets = CatalogueTemplates::Get().planets.size();
    if (options.planet >= 0 && static_cast<size_t>(options.planet) >= planets) {
        err << "orbit-rush: --planet " << options.planet
            << " is not a planet; the planets are 0 to " << planets - 1 << "\n";
        return 2;
    }
    if (options.botRuns > 0)
        return RunBotRuns(options, out, err);
    Options run = options;
    const bool fallBack = !run.headless && !HasDisplay();
    if (fallBack) {
        run.headless = true;
        run.bot = true;
        err << "orbit-rush: no display found; running headless with the bot and writing a "
               "screenshot\n";
    }
    std::optional<Replay> replay;
    if (!run.replay.empty()) {
        std::string error;
        replay = LoadReplay(run.replay, error);
        if (!replay) {
            err << "orbit-rush: " << error << "\n";
            return 2;
        }
        if (replay->build != BuildId()) {
            err << "orbit-rush: replay: \"" << run.replay << "\" is refused: it was recorded by "
                << "build " << replay->build << "; this is build " << BuildId()
                << ", which may play it differently\n";
            return 2;
        }
        run.seed = replay->seed;
        run.scene = replay->scene;
        // The videos answer as they did in the recording.
        run.ads = replay->Setting("ads", run.ads);
        if (!LocalRewardedVideo::ParseMode(run.ads)) {
            err << "orbit-rush: replay: \"" << run.replay << "\" is refused: its rewarded videos "
                << "answered as \"" << run.ads << "\", which this build does not know\n";
            return 2;
        }
    }
    SetNumberLocale(PlatformNumberLocale());
    Log bootLog;
    bootLog.SetEcho(false);  // its lines go to the world's log below
    std::string savePath;
    auto store = OpenSavedGame(run, bootLog, err, savePath);
    if (!store)
        return 2;
    if (run.planet >= 0)
        store->SetInt(keys::kPlanet, run.planet);
    if (replay) {
        // A replay starts from its own saved game, and never writes the player's.
        StoreOpenResult memory = OpenSqliteStore(":memory:", bootLog);
        store = std::move(memory.store);
    }
    // Beside the saved game, for bug reports; it outlives the world, whose log writes to it. A
    // saved game in memory has no folder to keep it in.
    LogFile logFile;
    std::string logError;
    if (savePath != kInMemory &&
        !logFile.Open((std::filesystem::path(savePath).parent_path() / "orbit-rush.log").string(),
                      logError))
        err << "orbit-rush: " << logError << "\n";
    World world(std::move(store), run.seed);
    world.GetLog().SetFile(&logFile);
    world.GetLog().SetTerminal(run.verbose ? LogTerminal::Verbose : LogTerminal::Quiet);
    for (const LogLine& l : bootLog.Lines())
        world.GetLog().Write(l.level, l.text);
    InstallDevices(world, run, savePath);
    world.System<SaveNotice>();
    if (fallBack && run.screenshot.empty()) {
        const std::string dir = DataFolder(run, err);
        if (dir.empty())
            return 2;
        run.screenshot = (std::filesystem::path(dir) / "screenshot.png").string();
    }
    if (!run.headless || !run.screenshot.empty()) {
        // Without a font the game still plays, but every label is blank: say so once, clearly.
        const FontLoadResult font = world.System<FontLibrary>().LoadFont();
        if (!font.ok)
            err << "orbit-rush: " << font.error << "\n";
    }
    RegisterScenes(world);

    // The window opens on the menu; a headless run goes straight into a run.
    const std::string scene = !run.scene.empty() ? run.scene : run.headless ? "Main" : "Menu 1";
    if (!world.HasScene(scene)) {
        err << "orbit-rush: no scene named \"" << scene << "\"; the scenes are " << SceneList(world)
            << "\n";
        return 2;
    }
    // Headless, the screen is the screenshot's size, so the user interface lays out as it is drawn.
    world.SetScreenSize(Vec2(static_cast<float>(run.width), static_cast<float>(run.height)));
    if (replay) {
        ReplayPlayer player(world, std::move(*replay));
        // Loaded inside the first frame, as when it was recorded.
        world.LoadScene(scene);
        return run.headless ? VerifyReplay(world, player, out)
                            : RunWindow(world, run, start, savePath, nullptr, &player, out, err);
    }
    std::unique_ptr<ReplayRecorder> recorder;
    if (!run.record.empty()) {
        recorder = std::make_unique<ReplayRecorder>(
            world, run.seed, scene,
            std::vector<std::pair<std::string, std::string>>{{"ads", run.ads}});
        world.LoadScene(scene);
    } else {
        world.LoadSceneNow(scene);
    }
    return run.headless ? RunHeadless(world, run, start, recorder.get(), out, err)
                        : RunWindow(world, run, start, savePath, recorder.get(), nullptr, out, err);
}

}  // namespace orbit
