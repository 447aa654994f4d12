#include "app/App.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <ostream>
#include <random>
#include <sstream>
#include <thread>

#include "app/BoardWatch.h"
#include "app/BotRuns.h"
#include "app/DailyBest.h"
#include "app/DailyStart.h"
#include "app/GhostRace.h"
#include "app/OutputPaths.h"
#include "app/RunSummary.h"
#include "app/RunUploads.h"
#include "app/SubmitReplay.h"
#include "bot/Bot.h"
#include "content/CatalogueTemplates.h"
#include "content/Content.h"
#include "content/Textures.h"
#include "content/audio/SoundBank.h"
#include "core/Planet.h"
#include "core/PlayerController.h"
#include "meta/StoredKeys.h"
#include "platform/audio/AudioSystem.h"
#include "platform/input/Input.h"
#include "platform/input/SdlInput.h"
#include "platform/loop/FileReplace.h"
#include "platform/loop/FramePacer.h"
#include "platform/loop/GameFrameClock.h"
#include "platform/loop/LogFile.h"
#include "platform/loop/World.h"
#include "platform/net/HttpClient.h"
#include "platform/render/PixelRatioCap.h"
#include "platform/render/Renderer.h"
#include "platform/render/Window.h"
#include "platform/services/LocalGameServices.h"
#include "platform/services/LocalRewardedVideo.h"
#include "platform/services/OnlineGameServices.h"
#include "platform/services/SdlHaptics.h"
#include "platform/services/ServiceSettings.h"
#include "platform/store/KeyValueStore.h"
#include "platform/store/SavedGame.h"
#include "platform/ui/FontLibrary.h"
#include "platform/ui/NumberFormat.h"
#include "platform/ui/SaveNotice.h"
#include "replay/Replay.h"
#include "replay/ReplayCheck.h"
#include "replay/RunStatics.h"
#include "replay/Simulation.h"
#include "services/LanguageChoice.h"
#include "session/GameHooks.h"

namespace orbit {

namespace {

constexpr const char* kInMemory = ":memory:";

#ifdef __EMSCRIPTEN__
World::Insets pageInsets;
GameHooks* pageHooks = nullptr;  ///< the running page's, for the page's script
#endif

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

/// Opens the saved game: the player's own in the data folder, or, headless without --data-dir,
/// a fresh one in memory, so that tests and bots never spend the player's bars. A replay plays
/// on its own recorded saved game and never opens the player's. Reports and returns no store
/// when that cannot be done; `folder` is the data folder, empty for a game in memory by choice.
SavedGame OpenPlayersGame(const Options& options, bool replay, Log& log, std::ostream& err,
                          std::string& folder) {
    SavedGame saved;
    if ((options.headless && options.dataDir.empty()) || replay) {
        saved.store = OpenSqliteStore(kInMemory, log).store;
        saved.tablesPath = kInMemory;
        return saved;
    }
    const std::string dir = DataFolder(options, err);
    if (dir.empty())
        return saved;
    folder = dir;
    saved = OpenSavedGame(dir, log);
    if (!saved.notice.empty())
        err << "orbit-rush: " << saved.notice << "\n";
    if (!saved.store)
        err << "orbit-rush: cannot open the saved game in \"" << dir << "\"\n";
    return saved;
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

/// The local rewarded videos, answering as `options.ads` says.
void InstallRewardedVideo(World& world, const Options& options) {
    world.SetSystem<RewardedVideo>(std::make_unique<LocalRewardedVideo>(
        world, *LocalRewardedVideo::ParseMode(options.ads),
        LocalRewardedVideo::Look{textures::RoundedBox(), textures::Ring()}));
}

/// Sound, vibration and game services: the device's in a window, silent ones headless; the
/// leaderboard server's services when `serverUrl` names one. Returns those, or null.
OnlineGameServices* InstallDevices(World& world, const Options& options,
                                   const std::string& savePath, const std::string& serverUrl) {
    world.SetSystem(std::make_unique<AudioSystem>(
        world, options.headless ? AudioBackend::Silent : AudioBackend::Device));
    if (!options.headless) {
        world.SetSystem<Haptics>(std::make_unique<SdlHaptics>(world));
        world.System<Input>().SetAccelerometerPresent(SdlInput::AccelerometerPresent());
    }
    OnlineGameServices* online = nullptr;
    if (serverUrl.empty()) {
        world.SetSystem<GameServices>(std::make_unique<LocalGameServices>(world, savePath));
    } else {
        auto services =
            std::make_unique<OnlineGameServices>(world, serverUrl, savePath, HttpClient::Make());
        online = services.get();
        world.SetSystem<GameServices>(std::move(services));
    }
    world.SetSystem(std::make_unique<ServiceSettings>()).adsGameId = options.adsGameId;
    InstallRewardedVideo(world, options);
    return online;
}

/// A state hash as the summary shows it: a JSON string of 16 hex digits.
std::string HashJson(uint64_t hash) {
    return "\"" + HashHex(hash) + "\"";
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

/// Seconds of real time a headless displayed frame stands for.
double HeadlessDisplayFrame(const Options& options) {
    return 1.0 / (options.displayHz > 0 ? options.displayHz : 60);
}

/// Runs the game frames that a displayed frame of `realSeconds` makes due, `limit` at the most,
/// recording each when recording (and each online run), a ghost's frame after each; returns how
/// many ran.
int RunGameFrames(World& world, const GameHooks& hooks, GameFrameClock& clock, double realSeconds,
                  int limit, ReplayRecorder* recorder, RunUploads* uploads, GhostRace* ghost) {
    const int due = std::min(clock.Advance(realSeconds), limit);
    int ran = 0;
    for (; ran < due && !hooks.Quit() && !world.QuitRequested(); ++ran) {
        if (recorder)
            recorder->BeginFrame(GameFrameClock::kGameFrameTime);
        if (uploads)
            uploads->BeginFrame(GameFrameClock::kGameFrameTime);
        world.Frame(GameFrameClock::kGameFrameTime);
        if (recorder)
            recorder->EndFrame();
        if (uploads)
            uploads->EndFrame();
        if (ghost)
            ghost->AfterFrame(world, GameFrameClock::kGameFrameTime);
    }
    return ran;
}

/// Plays the next `n` recorded game frames, fewer when the replay ends first.
void PlayGameFrames(World& world, ReplayPlayer& player, int n) {
    for (int i = 0; i < n && player.HasFrame(); ++i) {
        world.Frame(player.BeginFrame());
        player.EndFrame();
    }
}

/// 64 bits from the system's entropy.
uint64_t EntropySeed() {
    std::random_device entropy;
    return static_cast<uint64_t>(entropy()) << 32 | entropy();
}

/// Hands each run that ended to the player's kept daily bests, when there are some.
RunUploads::Finished KeepBest(World& world, DailyBest* kept) {
    if (!kept)
        return {};
    return [&world, kept](const Replay& replay, long long score) {
        kept->Offer(replay, score, WorldUnixSeconds(world));
    };
}

/// How long the end of an online headless run waits for the server's answers still to come: a
/// server that has answered in this session may be verifying a run, which it answers once it has
/// played it, up to a request's own limit; one that has answered nothing gets a short wait only.
constexpr auto kExitWait = std::chrono::seconds(HttpClient::kTimeoutSeconds);
constexpr auto kSilentExitWait = std::chrono::seconds(2);

/// The end of an online headless run: its last run queued, then a wait for the server's answers
/// still to come. What is not answered by then stays queued in the saved game for the next
/// session. `signedIn`: the device was registered before the session began.
void FinishUploads(RunUploads& uploads, OnlineGameServices& online, bool signedIn) {
    uploads.Finish();
    const auto start = StartClock::now();
    for (online.OnFrameEnd(); online.Sending(); online.OnFrameEnd()) {
        const OnlineGameServices::Counts& counts = online.GetCounts();
        const bool answered =
            counts.accepted + counts.refused > 0 || (!signedIn && online.IsAuthenticated());
        const auto waited = StartClock::now() - start;
        if (waited >= kExitWait || (!answered && waited >= kSilentExitWait))
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

int RunHeadless(World& world, const Options& options, StartClock::time_point start,
                ReplayRecorder* recorder, OnlineGameServices* online, DailyBest* kept,
                GhostRace* ghost, std::ostream& out, std::ostream& err) {
    Bot bot;
    GameHooks hooks(nullptr, options.bot ? &bot : nullptr, nullptr, nullptr);
    hooks.SetRecorder(recorder);
    world.SetHooks(&hooks);
    std::optional<RunUploads> uploads;
    if ((online || kept) && !recorder)
        uploads.emplace(
            world, online, options.ads,
            [&world, &options] { InstallRewardedVideo(world, options); }, &hooks,
            KeepBest(world, kept));
    const bool signedIn = online && online->IsAuthenticated();
    GameFrameClock clock;
    std::string startupMs = "0.0";
    int frames = 0;
    while (frames < options.frames && !hooks.Quit() && !world.QuitRequested()) {
        const bool first = frames == 0;
        frames +=
            RunGameFrames(world, hooks, clock, HeadlessDisplayFrame(options),
                          options.frames - frames, recorder, uploads ? &*uploads : nullptr, ghost);
        if (first && frames > 0)
            startupMs = MillisecondsSince(start);
    }
    if (uploads && online)
        FinishUploads(*uploads, *online, signedIn);
    else if (uploads)
        uploads->Finish();
    world.SetHooks(nullptr);
    const bool saved = SaveRecording(recorder, options, out, err);
    const bool shot = options.screenshot.empty() || SaveScreenshot(world, options, out, err);
    RunSummary summary(world);
    summary.Add("startup_ms", startupMs);
    if (recorder)
        summary.Add("replay_hash", HashJson(recorder->Finish().finalHash));
    if (online) {
        const OnlineGameServices::Counts& counts = online->GetCounts();
        summary.Add("submitted", std::to_string(counts.submitted));
        summary.Add("accepted", std::to_string(counts.accepted));
        summary.Add("refused", std::to_string(counts.refused));
        summary.Add("queued", std::to_string(online->QueuedRuns()));
    }
    summary.Print(out, frames);
    return shot && saved ? 0 : 1;
}

/// Plays a replay headless as fast as it goes and checks every state hash it kept.
int VerifyReplay(World& world, ReplayPlayer& player, std::ostream& out, std::ostream& err) {
    PlayToEnd(world, player);
    RunSummary summary(world);
    summary.Add("replay_frames", std::to_string(player.Played()));
    summary.Add("replay_hash", HashJson(player.LastHash()));
    summary.Add("replay_verified", player.Verified() ? "true" : "false");
    if (player.DivergedAt() >= 0)
        summary.Add("replay_diverged_at", std::to_string(player.DivergedAt()));
    summary.Print(out, player.Played());
    if (player.DivergedAt() >= 0)
        err << "orbit-rush: replay: diverged at frame " << player.DivergedAt() << " of "
            << player.Recorded().frameCount
            << ": the game's state there (the bodies' places, the score and the saved game) "
               "hashes to "
            << HashJson(player.LastHash()) << ", the recording's to "
            << HashJson(player.ExpectedHash()) << "\n";
    return player.Verified() ? 0 : 3;
}

/// Real time between displayed frames in a window.
class DisplayTimer {
public:
    /// Seconds since the last call; the first call gives one game frame, so that the first
    /// displayed frame has a game frame to show.
    double Next() {
        const auto now = std::chrono::steady_clock::now();
        const double seconds = started_ ? std::chrono::duration<double>(now - last_).count()
                                        : GameFrameClock::kGameFrame;
        started_ = true;
        last_ = now;
        return seconds;
    }

private:
    std::chrono::steady_clock::time_point last_;
    bool started_ = false;
};

/// A replay in the window: Space or P pauses, 1, 2 and 4 set the speed, Escape leaves.
void WatchReplay(World& world, ReplayPlayer& player, GameHooks& hooks, SdlInput& device,
                 Window& window, FramePacer& pacer) {
    Input viewer(world);
    bool paused = false;
    int speed = 1;
    bool quit = false;
    GameFrameClock clock;
    DisplayTimer timer;
    while (!quit && player.HasFrame()) {
        quit = device.Poll(world, viewer).quit || viewer.KeyDown(Key::Escape);
        if (viewer.KeyDown(Key::Space) || viewer.KeyDown(Key::P))
            paused = !paused;
        for (auto [key, factor] : {std::pair{Key::Digit1, 1}, {Key::Digit2, 2}, {Key::Digit4, 4}})
            if (viewer.KeyDown(key))
                speed = factor;
        if (viewer.KeyDown(Key::F))
            window.SetFullscreen(!window.Fullscreen());
        const double seconds = timer.Next();
        // Paused, the clock still runs, so that going on does not make up the pause.
        const int due = clock.Advance(seconds);
        if (!paused)
            PlayGameFrames(world, player, due * speed);
        hooks.Render(world, seconds);
        pacer.Pace();
    }
}

/// A board's run chosen on the leaderboard screen, watched in a world and run state of its own;
/// the world it was chosen in stands still meanwhile and is back as it was after.
void WatchBoardRun(const Replay& replay, World& from, Window& window, Renderer& renderer,
                   SdlInput& device, FramePacer& pacer) {
    RunStatics statics;
    RunStatics::Scope scope(statics);
    ReplayWorld opened = OpenReplayWorld(replay);
    if (!opened.error.empty()) {
        from.GetLog().Warning("watch: the run cannot be played: " + opened.error);
        return;
    }
    World& world = *opened.world;
    if (const FontLoadResult font = world.System<FontLibrary>().LoadFont(); !font.ok)
        world.GetLog().Warning(font.error);
    world.SetScreenSize(window.DrawableSize());
    world.SetSafeInsets(from.SafeInsets());
    GameHooks hooks(nullptr, nullptr, &window, &renderer);
    hooks.SetPlayer(opened.player.get());
    world.SetHooks(&hooks);
    WatchReplay(world, *opened.player, hooks, device, window, pacer);
    world.SetHooks(nullptr);
}

/// Displayed frames a second in the window: as asked, or the display's own.
double DisplayRate(const Options& options, const Window& window) {
    if (options.displayHz > 0)
        return options.displayHz;
    const int rate = window.RefreshRate();
    return rate > 0 ? rate : 60.0;
}

int RunWindow(World& world, const Options& options, StartClock::time_point start,
              const std::string& folder, ReplayRecorder* recorder, ReplayPlayer* player,
              OnlineGameServices* online, DailyBest* kept, GhostRace* ghost, BoardWatch* watch,
              std::ostream& out, std::ostream& err) {
    WindowSettings ws;
    ws.width = options.width;
    ws.height = options.height;
    ws.fullscreen = options.fullscreen;
    // The asked rate, not the display's, sets the pace.
    ws.vsync = options.displayHz == 0;
    std::string error;
    auto window = Window::Open(ws, error);
    if (!window) {
        err << "orbit-rush: cannot open the game window: " << error << "\n";
        return 1;
    }
    Renderer renderer(*window);
    SdlInput device;
    // Asked once the window's video part has started.
    world.System<Input>().SetTouchScreenPresent(SdlInput::TouchScreenPresent());
    world.System<Input>().SetKeyboardPresent(SdlInput::KeyboardPresent());
    Bot bot;
    GameHooks hooks(player ? nullptr : &device, options.bot ? &bot : nullptr, window.get(),
                    &renderer);
    hooks.SetRecorder(recorder);
    hooks.SetPlayer(player);
    world.SetHooks(&hooks);
    std::optional<RunUploads> uploads;
    if ((online || kept) && !recorder && !player)
        uploads.emplace(
            world, online, options.ads,
            [&world, &options] { InstallRewardedVideo(world, options); }, &hooks,
            KeepBest(world, kept));
    const double displayRate = DisplayRate(options, *window);
    world.GetLog().Info(std::string("render: ") + window->ContextDescription() + ", " +
                            (window->SwapInterval() < 0   ? "adaptive vsync"
                             : window->SwapInterval() > 0 ? "vsync"
                                                          : "no vsync") +
                            ", at most " + JsonNumber(displayRate, 0) +
                            " frames per second, 60 game frames per second",
                        LogEcho::FileOnly);
    world.SetScreenSize(window->DrawableSize());
    world.SetSafeInsets(options.safeArea);
    device.LoadGamepadMappings((std::filesystem::path(folder) / "gamecontrollerdb.txt").string(),
                               world.GetLog());
    SteadyPacerClock pacerClock;
    FramePacer pacer(pacerClock, displayRate);
    if (player) {
        WatchReplay(world, *player, hooks, device, *window, pacer);
        world.SetHooks(nullptr);
        return 0;
    }
#ifdef __EMSCRIPTEN__
    // The browser runs the loop: one call per display refresh, handing control back after each.
    // The stack stays as it is while the page lives, so the loop's state can live on it.
    struct BrowserLoop {
        World& world;
        GameHooks& hooks;
        Window& window;
        RunUploads* uploads;
        GhostRace* ghost;
        GameFrameClock clock{};
        PixelRatioCap pixelRatio{};
        double last = emscripten_get_now() / 1000.0 - GameFrameClock::kGameFrame;
        static void Step(void* self) {
            auto& loop = *static_cast<BrowserLoop*>(self);
            const double now = emscripten_get_now() / 1000.0;
            const double seconds = std::fmax(now - loop.last, 0.0);
            loop.last = now;
            loop.world.SetSafeInsets(pageInsets);
            RunGameFrames(loop.world, loop.hooks, loop.clock, seconds, INT_MAX, nullptr,
                          loop.uploads, loop.ghost);
            loop.window.CapPixelRatio(loop.pixelRatio.Update(seconds));
            loop.hooks.Render(loop.world, seconds);
            if (loop.hooks.Quit())
                emscripten_cancel_main_loop();
        }
    };
    BrowserLoop loop{world, hooks, *window, uploads ? &*uploads : nullptr, ghost};
    pageHooks = &hooks;
    emscripten_set_main_loop_arg(&BrowserLoop::Step, &loop, 0, true);
#endif
    GameFrameClock clock;
    DisplayTimer timer;
    std::string startupMs = "0.0";
    int frame = 0;
    while (!hooks.Quit() && !world.QuitRequested() &&
           !(options.framesGiven && frame >= options.frames)) {
        const double seconds = timer.Next();
        const bool first = frame == 0;
        frame += RunGameFrames(world, hooks, clock, seconds,
                               options.framesGiven ? options.frames - frame : INT_MAX, recorder,
                               uploads ? &*uploads : nullptr, ghost);
        if (first && frame > 0)
            startupMs = MillisecondsSince(start);
        hooks.Render(world, seconds);
        if (std::optional<Replay> chosen = watch ? watch->Next(world) : std::nullopt) {
            WatchBoardRun(*chosen, world, *window, renderer, device, pacer);
            // The time spent watching is not made up.
            timer.Next();
        }
        if (hooks.Away())
            device.WaitForEvent(250);
        else
            pacer.Pace();
    }
    if (uploads)
        uploads->Finish();
    world.SetHooks(nullptr);
    bool shot = true;
    if (!options.screenshot.empty()) {
        // The shown frame is gone after the swap: draw the last one again to read it back.
        renderer.Render(world);
        shot = window->SavePng(options.screenshot, error);
        if (!shot)
            err << "orbit-rush: " << error << "\n";
    }
    // Scripts that drive the window read the same summary as a headless run's.
    if (options.framesGiven) {
        RunSummary summary(world);
        summary.Add("startup_ms", startupMs);
        summary.Print(out, frame);
    }
    return SaveRecording(recorder, options, out, err) && shot ? 0 : 1;
}

}  // namespace

#ifdef __EMSCRIPTEN__
// The page's script calls these from the canvas's and the document's own events.
extern "C" EMSCRIPTEN_KEEPALIVE void orbit_context_lost() {
    if (pageHooks)
        pageHooks->ContextLost();
}

extern "C" EMSCRIPTEN_KEEPALIVE void orbit_context_restored() {
    if (pageHooks)
        pageHooks->ContextRestored();
}

extern "C" EMSCRIPTEN_KEEPALIVE int orbit_fullscreen_key_free() {
    return pageHooks && pageHooks->FullscreenKeyFree(World::Current());
}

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

/// The page's safe-area insets in the canvas's pixels; the page calls it when it starts and
/// whenever its shape changes, and the next frame takes them.
extern "C" EMSCRIPTEN_KEEPALIVE void orbit_set_safe_insets(float left, float top, float right,
                                                           float bottom) {
    orbit::pageInsets = {.left = left, .right = right, .top = top, .bottom = bottom};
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
    // A sound device plays every clip soon: made ahead, before the templates first read them.
    if (!options.headless)
        SoundBank::MakeAhead();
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
    if (const std::string refused = RefusedOutput(options); !refused.empty()) {
        err << "orbit-rush: " << refused << "\n";
        return 2;
    }
    if (options.botRuns > 0)
        return RunBotRuns(options, out, err);
    Options run = options;
    // Each device its own worlds, unless the seed is given (tests, bots, benchmarks).
    if (!run.seedGiven)
        run.seed = EntropySeed();
    const bool fallBack = !run.headless && !HasDisplay() && run.submit.empty();
    if (fallBack) {
        run.headless = true;
        run.bot = true;
        err << "orbit-rush: no display found; running headless with the bot and writing a "
               "screenshot\n";
    }
    // Without --claim a submitted replay is played first, for its own score.
    if (!run.submit.empty() && run.claim < 0)
        run.replay = run.submit;
    std::optional<Replay> replay;
    std::optional<DailyChallenge> daily;
    if (!run.replay.empty()) {
        std::string error;
        replay = LoadReplay(run.replay, error);
        if (!replay) {
            err << "orbit-rush: " << error << "\n";
            return 2;
        }
        if (const std::string refusal = SimulationRefusal(*replay); !refusal.empty()) {
            err << "orbit-rush: replay: \"" << run.replay << "\" is refused: " << refusal << "\n";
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
        // A daily run plays on the day's planet, as it was recorded.
        std::string dailyError;
        daily = ReplayDaily(*replay, dailyError);
        if (!dailyError.empty()) {
            err << "orbit-rush: replay: \"" << run.replay << "\" is refused: " << dailyError
                << "\n";
            return 2;
        }
    }
    Log bootLog;
    bootLog.SetEcho(false);  // its lines go to the world's log below
    std::string folder;
    SavedGame saved = OpenPlayersGame(run, replay.has_value(), bootLog, err, folder);
    if (!saved.store)
        return 2;
    // A submission plays its replay on the replay's own saved game, but signs in with the
    // device kept in the player's.
    std::string savePath = saved.tablesPath;
    SavedGame playersGame;
    if (!run.submit.empty() && replay && !(run.headless && run.dataDir.empty())) {
        const std::string dir = DataFolder(run, err);
        if (dir.empty())
            return 2;
        playersGame = OpenSavedGame(dir, bootLog);
        if (!playersGame.store)
            return 2;
        savePath = playersGame.tablesPath;
    }
    if (run.planet >= 0)
        saved.store->SetInt(keys::kPlanet, run.planet);
    // Beside the saved game, for bug reports; it outlives the world, whose log writes to it. A
    // saved game in memory by choice has no folder to keep it in.
    LogFile logFile;
    std::string logError;
    if (!folder.empty() &&
        !logFile.Open((std::filesystem::path(folder) / "orbit-rush.log").string(), logError))
        err << "orbit-rush: " << logError << "\n";
    World world(std::move(saved.store), run.seed);
    world.GetLog().SetFile(&logFile);
    world.GetLog().SetTerminal(run.verbose ? LogTerminal::Verbose : LogTerminal::Quiet);
    for (const LogLine& l : bootLog.Lines())
        world.GetLog().Write(l.level, l.text);
    // Replays play offline; a submission needs a server.
    std::string serverUrl = run.server;
    if (serverUrl.empty() && savePath != kInMemory)
        serverUrl = OnlineGameServices::StoredServerUrl(savePath);
    if (replay && run.submit.empty())
        serverUrl.clear();
    if (!run.submit.empty() && serverUrl.empty()) {
        err << "orbit-rush: --submit needs a server: give --server URL\n";
        return 2;
    }
    OnlineGameServices* online = InstallDevices(world, run, savePath, serverUrl);
    if (run.daily) {
        daily = StartDaily(world, online, static_cast<int>(planets));
        run.seed = daily->seed;
        world.GetRandom().Seed(run.seed);
    }
    if (daily)
        world.System<RunChallenge>().Set(daily);
    SaveNotice& notice = world.System<SaveNotice>();
    if (!saved.told.empty())
        notice.Tell(saved.told);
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
        languagechoice::Apply(world,
                              run.language < 0 ? std::nullopt : std::optional<int>(run.language));
    }
    RegisterScenes(world);

    // The window opens on the menu; a headless run goes straight into a run.
    const std::string scene = !run.scene.empty()          ? run.scene
                              : run.headless || run.daily ? "Main"
                                                          : "Menu 1";
    if (!world.HasScene(scene)) {
        err << "orbit-rush: no scene named \"" << scene << "\"; the scenes are " << SceneList(world)
            << "\n";
        return 2;
    }
    // Headless, the screen is the screenshot's size, so the user interface lays out as it is drawn.
    world.SetScreenSize(Vec2(static_cast<float>(run.width), static_cast<float>(run.height)));
    world.SetSafeInsets(run.safeArea);
    if (!run.submit.empty()) {
        long long claim = run.claim;
        if (replay) {
            ReplayPlayer player(world, std::move(*replay));
            Planet::Score = 0.0f;
            world.LoadScene(scene);
            claim = PlayToEnd(world, player);
        }
        return SubmitReplay(world, *online, claim, run.submit, out, err);
    }
    if (replay) {
        ReplayPlayer player(world, std::move(*replay));
        // Loaded inside the first frame, as when it was recorded.
        world.LoadScene(scene);
        return run.headless ? VerifyReplay(world, player, out, err)
                            : RunWindow(world, run, start, folder, nullptr, &player, nullptr,
                                        nullptr, nullptr, nullptr, out, err);
    }
    // Made after the world, so gone before it.
    std::unique_ptr<Ghost> given;
    if (!run.ghost.empty()) {
        std::string error;
        given = Ghost::Load(run.ghost, !run.headless, error);
        if (!given) {
            err << "orbit-rush: " << error << "\n";
            return 2;
        }
    }
    // The player's own best daily runs are kept in the data folder: a window's session may start
    // the daily from its menu. A saved game in memory keeps none.
    std::optional<DailyBest> kept;
    if (!folder.empty() && (run.daily || !run.headless))
        kept.emplace(folder, world.GetLog());
    std::unique_ptr<GhostRace> ghost;
    if (given || !serverUrl.empty() || kept)
        ghost = std::make_unique<GhostRace>(world, std::move(given), serverUrl, online,
                                            kept ? &*kept : nullptr, !run.headless);
    std::optional<BoardWatch> watch;
    if (!run.headless && !serverUrl.empty())
        watch.emplace(serverUrl);
    std::unique_ptr<ReplayRecorder> recorder;
    if (!run.record.empty()) {
        // A session killed while it wrote this file left its part behind.
        RemoveLeftoverPart(run.record);
        std::vector<std::pair<std::string, std::string>> settings{{"ads", run.ads}};
        if (daily)
            for (auto& setting : DailySettings(*daily))
                settings.push_back(std::move(setting));
        recorder = std::make_unique<ReplayRecorder>(world, run.seed, scene, std::move(settings));
        world.LoadScene(scene);
        if (online)
            world.GetLog().Warning(
                "services: a session recorded with --record is not submitted "
                "run by run; submit its file with --submit");
    } else if (online || kept) {
        // Inside the first frame, so that the first run is recorded from its load too.
        world.LoadScene(scene);
    } else {
        world.LoadSceneNow(scene);
    }
    return run.headless ? RunHeadless(world, run, start, recorder.get(), online,
                                      kept ? &*kept : nullptr, ghost.get(), out, err)
                        : RunWindow(world, run, start, folder, recorder.get(), nullptr, online,
                                    kept ? &*kept : nullptr, ghost.get(), watch ? &*watch : nullptr,
                                    out, err);
}

}  // namespace orbit
