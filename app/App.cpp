#include "app/App.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <sstream>

#include "app/Bot.h"
#include "app/DebugOverlay.h"
#include "app/RunSummary.h"
#include "content/Content.h"
#include "core/PlayerController.h"
#include "platform/audio/AudioSystem.h"
#include "platform/input/Input.h"
#include "platform/input/SdlInput.h"
#include "platform/loop/World.h"
#include "platform/render/Renderer.h"
#include "platform/render/Window.h"
#include "platform/services/LocalGameServices.h"
#include "platform/services/SdlHaptics.h"
#include "platform/store/KeyValueStore.h"
#include "platform/ui/FontLibrary.h"

namespace orbit {

namespace {

/// Opens the saved game in the data folder; reports and returns null when that cannot be done.
std::unique_ptr<KeyValueStore> OpenSavedGame(const Options& options, Log& log, std::ostream& err,
                                             std::string& path) {
    std::string dir = options.dataDir.empty() ? DefaultDataFolder() : options.dataDir;
    if (dir.empty()) {
        err << "orbit-rush: cannot find or create the per-user data folder; give one with "
               "--data-dir\n";
        return nullptr;
    }
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec) {
        err << "orbit-rush: cannot create the data folder \"" << dir << "\": " << ec.message()
            << "\n";
        return nullptr;
    }
    path = (std::filesystem::path(dir) / "orbit-rush.db").string();
    StoreOpenResult r = OpenSqliteStore(path, log);
    if (!r.store) {
        err << "orbit-rush: cannot open the saved game: " << r.error << "\n";
        return nullptr;
    }
    if (!r.setAside.empty())
        err << "orbit-rush: the saved game \"" << path << "\" was damaged; it was moved to \""
            << r.setAside << "\" and a fresh one was started\n";
    return std::move(r.store);
}

std::string SceneList(const World& world) {
    std::ostringstream s;
    for (int i = 0; world.SceneName(i); ++i)
        s << (i ? ", " : "") << '"' << *world.SceneName(i) << '"';
    return s.str();
}

bool HasDisplay() {
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    if (driver && *driver)
        return std::string(driver) != "offscreen" && std::string(driver) != "dummy";
    return std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY");
}

/// Input for a frame: the device (in a window), the desktop's extra keys, the bot.
class Hooks : public FrameHooks {
public:
    Hooks(SdlInput* device, Bot* bot, Window* window, Renderer* renderer)
        : device_(device), bot_(bot), window_(window), renderer_(renderer) {}

    void PollInput(World& world) override {
        if (device_) {
            const PollResult r = device_->Poll(world);
            quit_ = quit_ || r.quit;
            Input& in = world.System<Input>();
            if (in.KeyDown(Key::Space) || in.ButtonDown(GamepadButton::A))
                if (PlayerController* p = PlayerController::instance.Get())
                    p->addRocket();
            if (in.KeyDown(Key::F) && window_)
                window_->SetFullscreen(!window_->Fullscreen());
            // The sandbox's own driver takes Escape back to the menu.
            if (in.KeyDown(Key::Escape) && world.ActiveSceneName() != "Sandbox")
                quit_ = true;
            if (in.KeyDown(Key::F3))
                overlay_.Toggle(world);
        }
        if (bot_)
            bot_->Drive(world);
    }
    void Render(World& world) override {
        if (!renderer_)
            return;
        renderer_->Render(world);
        window_->Present();
        overlay_.Update(world, renderer_->Stats(), world.GetTime().frameDeltaTime);
    }
    bool Quit() const { return quit_; }

private:
    SdlInput* device_;
    Bot* bot_;
    Window* window_;
    Renderer* renderer_;
    DebugOverlay overlay_;
    bool quit_ = false;
};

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
    if (!options.headless)
        world.SetSystem<Haptics>(std::make_unique<SdlHaptics>(world));
    auto services = std::make_unique<LocalGameServices>(world, savePath);
    world.SetSystem<GameServices>(std::move(services));
}

int RunHeadless(World& world, const Options& options, std::ostream& out, std::ostream& err) {
    Bot bot;
    Hooks hooks(nullptr, options.bot ? &bot : nullptr, nullptr, nullptr);
    world.SetHooks(&hooks);
    for (int i = 0; i < options.frames; ++i)
        world.Frame(options.frameTime);
    world.SetHooks(nullptr);
    const bool shot = options.screenshot.empty() || SaveScreenshot(world, options, out, err);
    RunSummary(world).Print(out, options.frames);
    return shot ? 0 : 1;
}

int RunWindow(World& world, const Options& options, std::ostream& err) {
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
    Hooks hooks(&device, options.bot ? &bot : nullptr, window.get(), &renderer);
    world.SetHooks(&hooks);
    using Clock = std::chrono::steady_clock;
    auto last = Clock::now();
    for (int frame = 0; !hooks.Quit() && !(options.framesGiven && frame >= options.frames);
         ++frame) {
        const auto now = Clock::now();
        // A stall must not run dozens of fixed steps at once.
        const float dt = std::fmin(std::chrono::duration<float>(now - last).count(), 0.25f);
        last = now;
        world.Frame(dt > 0.0f ? dt : 1.0f / 60.0f);
    }
    world.SetHooks(nullptr);
    if (!options.screenshot.empty()) {
        // The shown frame is gone after the swap: draw the last one again to read it back.
        renderer.Render(world);
        if (!window->SavePng(options.screenshot, error))
            err << "orbit-rush: " << error << "\n";
    }
    return 0;
}

}  // namespace

int RunGame(const Options& options, std::ostream& out, std::ostream& err) {
    if (options.help) {
        out << UsageText();
        return 0;
    }
    if (options.version) {
        out << "orbit-rush " << ORBIT_VERSION << "\n";
        return 0;
    }
    Options run = options;
    const bool fallBack = !run.headless && !HasDisplay();
    if (fallBack) {
        run.headless = true;
        run.bot = true;
        err << "orbit-rush: no display found; running headless with the bot and writing a "
               "screenshot\n";
    }
    Log bootLog;
    bootLog.SetEcho(false);  // its lines go to the world's log below
    std::string savePath;
    auto store = OpenSavedGame(run, bootLog, err, savePath);
    if (!store)
        return 2;
    World world(std::move(store), run.seed);
    for (const LogLine& l : bootLog.Lines())
        world.GetLog().Write(l.level, l.text);
    InstallDevices(world, run, savePath);
    if (fallBack && run.screenshot.empty())
        run.screenshot =
            (std::filesystem::path(savePath).parent_path() / "screenshot.png").string();
    if (!run.headless || !run.screenshot.empty()) {
        // Without a font the game still plays, but every label is blank: say so once, clearly.
        const FontLoadResult font = world.System<FontLibrary>().LoadFont();
        if (!font.ok)
            err << "orbit-rush: " << font.error << "\n";
    }
    RegisterScenes(world);

    const std::string scene = run.scene.empty() ? "Main" : run.scene;
    if (!world.HasScene(scene)) {
        err << "orbit-rush: no scene named \"" << scene << "\"; the scenes are " << SceneList(world)
            << "\n";
        return 2;
    }
    world.LoadSceneNow(scene);
    return run.headless ? RunHeadless(world, run, out, err) : RunWindow(world, run, err);
}

}  // namespace orbit
