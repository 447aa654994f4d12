/*
 * Plays a session without showing a window, as fast as the loop allows, by feeding the game clock
 * a fixed display interval instead of measured time. Run stops at the frame limit or when the
 * hooks or the world ask to quit, then finishes the session, writes its output, takes the optional
 * screenshot and prints a summary.
 */
#include "session/HeadlessSession.h"

#include <cstdlib>
#include <ostream>

#include "platform/loop/GameFrameClock.h"
#include "platform/render/Renderer.h"
#include "platform/render/Window.h"
#include "session/GameHooks.h"
#include "session/RunSummary.h"

namespace orbit {

namespace {

/// Renders the world's current frame offscreen and writes it as a PNG.
bool SaveScreenshot(World& world, const SessionSettings& settings, std::ostream& out,
                    std::ostream& err) {
    // SDL reads this variable when its video starts, so it must be set before the window opens.
    // The last argument overwrites a value such as "dummy".
    if (!HasDisplay())
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
    WindowSettings ws;
    ws.width = settings.width;
    ws.height = settings.height;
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
    if (!window->SavePng(settings.screenshot, error)) {
        err << "orbit-rush: " << error << "\n";
        return false;
    }
    out << "screenshot: " << settings.screenshot << "\n";
    return true;
}

}  // namespace

bool HasDisplay() {
#ifdef __EMSCRIPTEN__
    return true;  // the page's canvas
#endif
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    // A driver that is set decides alone: "dummy" means no display even when DISPLAY is set.
    if (driver && *driver)
        return std::string(driver) != "offscreen" && std::string(driver) != "dummy";
    return std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY");
}

HeadlessSession::HeadlessSession(World& world, SessionSettings settings,
                                 StartClock::time_point start)
    : Session(world, std::move(settings), start) {
    // With no device, window or renderer, input comes from the bot or a replay, and the hooks'
    // Render returns at once.
    Attach(std::make_unique<GameHooks>(nullptr, ChosenBot(), nullptr, nullptr));
}

int HeadlessSession::Run(std::ostream& out, std::ostream& err) {
    // Seconds of real time a displayed frame stands for.
    const double displayFrame = 1.0 / (settings_.displayHz > 0 ? settings_.displayHz : 60);
    GameFrameClock clock;
    int frames = 0;
    // The remaining count caps each batch: with 98 of 100 frames done, at most 2 more are asked
    // for.
    while (frames < settings_.frames && !Hooks().Quit() && !world_.QuitRequested())
        frames += RunFrames(clock, displayFrame, settings_.frames - frames);
    Finish();
    const bool saved = Write(out, err);
    // Saving has already been tried, so its failure does not skip the screenshot; either failure
    // makes the exit code 1.
    const bool shot = settings_.screenshot.empty() || SaveScreenshot(world_, settings_, out, err);
    RunSummary summary(world_);
    Summarise(summary);
    summary.Print(out, frames);
    return shot && saved ? 0 : 1;
}

}  // namespace orbit
