#include "session/WindowSession.h"

#include <chrono>
#include <climits>
#include <filesystem>
#include <ostream>

#include "platform/input/Input.h"
#include "platform/loop/FramePacer.h"
#include "platform/loop/GameFrameClock.h"
#include "platform/render/Renderer.h"
#include "platform/ui/FontLibrary.h"
#include "replay/Replay.h"
#include "replay/ReplayCheck.h"
#include "session/GameHooks.h"
#include "session/RunSummary.h"

namespace orbit {

namespace {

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

/// Plays the next `n` recorded game frames, fewer when the replay ends first.
void PlayGameFrames(World& world, ReplayPlayer& player, int n) {
    for (int i = 0; i < n && player.HasFrame(); ++i) {
        world.Frame(player.BeginFrame());
        player.EndFrame();
    }
}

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

/// A board's run chosen on the leaderboard screen, watched in a world of its own (current while it
/// lasts); the world it was chosen in stands still meanwhile and is back as it was after.
void WatchBoardRun(const Replay& replay, World& from, Window& window, Renderer& renderer,
                   SdlInput& device, FramePacer& pacer) {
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

}  // namespace

WindowSession::WindowSession(World& world, SessionSettings settings, std::string folder,
                             StartClock::time_point start)
    : Session(world, std::move(settings), start), folder_(std::move(folder)) {}

WindowSession::~WindowSession() = default;

bool WindowSession::Open(std::ostream& err) {
    WindowSettings ws;
    ws.width = settings_.width;
    ws.height = settings_.height;
    ws.fullscreen = settings_.fullscreen;
    // The asked rate, not the display's, sets the pace.
    ws.vsync = settings_.displayHz == 0;
    std::string error;
    window_ = Window::Open(ws, error);
    if (!window_) {
        err << "orbit-rush: cannot open the game window: " << error << "\n";
        return false;
    }
    renderer_ = std::make_unique<Renderer>(*window_);
    device_ = std::make_unique<SdlInput>();
    // Asked once the window's video part has started.
    world_.System<Input>().SetTouchScreenPresent(SdlInput::TouchScreenPresent());
    world_.System<Input>().SetKeyboardPresent(SdlInput::KeyboardPresent());
    Attach(std::make_unique<GameHooks>(device_.get(), ChosenBot(), window_.get(), renderer_.get()));
    return true;
}

void WindowSession::Watch(ReplayPlayer& player) {
    player_ = &player;
    Hooks().SetPlayer(&player);
}

void WindowSession::WatchBoards(std::string serverUrl) {
    watch_.emplace(std::move(serverUrl));
}

int WindowSession::Run(std::ostream& out, std::ostream& err) {
    // Displayed frames a second: as asked, or the display's own.
    const int refresh = window_->RefreshRate();
    const double displayRate = settings_.displayHz > 0 ? settings_.displayHz
                               : refresh > 0           ? refresh
                                                       : 60.0;
    world_.GetLog().Info(std::string("render: ") + window_->ContextDescription() + ", " +
                             (window_->SwapInterval() < 0   ? "adaptive vsync"
                              : window_->SwapInterval() > 0 ? "vsync"
                                                            : "no vsync") +
                             ", at most " + JsonNumber(displayRate, 0) +
                             " frames per second, 60 game frames per second",
                         LogEcho::FileOnly);
    world_.SetScreenSize(window_->DrawableSize());
    world_.SetSafeInsets(settings_.safeArea);
    device_->LoadGamepadMappings((std::filesystem::path(folder_) / "gamecontrollerdb.txt").string(),
                                 world_.GetLog());
    SteadyPacerClock pacerClock;
    FramePacer pacer(pacerClock, displayRate);
    if (player_) {
        WatchReplay(world_, *player_, Hooks(), *device_, *window_, pacer);
        Finish();
        return 0;
    }
    Play(pacer);
    Finish();
    bool shot = true;
    if (!settings_.screenshot.empty()) {
        // The shown frame is gone after the swap: draw the last one again to read it back.
        renderer_->Render(world_);
        std::string error;
        shot = window_->SavePng(settings_.screenshot, error);
        if (!shot)
            err << "orbit-rush: " << error << "\n";
    }
    // Scripts that drive the window read the same summary as a headless run's.
    if (settings_.framesGiven) {
        RunSummary summary(world_);
        summary.Add("startup_ms", StartupMs());
        summary.Print(out, frames_);
    }
    return Write(out, err) && shot ? 0 : 1;
}

void WindowSession::Play(FramePacer& pacer) {
    GameFrameClock clock;
    DisplayTimer timer;
    GameHooks& hooks = Hooks();
    while (!hooks.Quit() && !world_.QuitRequested() &&
           !(settings_.framesGiven && frames_ >= settings_.frames)) {
        const double seconds = timer.Next();
        frames_ +=
            RunFrames(clock, seconds, settings_.framesGiven ? settings_.frames - frames_ : INT_MAX);
        hooks.Render(world_, seconds);
        if (std::optional<Replay> chosen = watch_ ? watch_->Next(world_) : std::nullopt) {
            WatchBoardRun(*chosen, world_, *window_, *renderer_, *device_, pacer);
            // The time spent watching is not made up.
            timer.Next();
        }
        if (hooks.Away())
            device_->WaitForEvent(250);
        else
            pacer.Pace();
    }
}

}  // namespace orbit
