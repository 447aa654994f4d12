#include "session/PageSession.h"

#ifdef __EMSCRIPTEN__

#include <emscripten.h>

#include <climits>
#include <cmath>
#include <sstream>
#include <string>

#include "session/GameHooks.h"
#include "session/RunSummary.h"

namespace orbit {

namespace {

World::Insets pageInsets;
PageSession* running = nullptr;  ///< the page's, for the page's script

}  // namespace

PageSession::~PageSession() {
    running = nullptr;
}

void PageSession::Play(FramePacer& /*pacer*/) {
    // The stack stays as it is while the page lives, so the session can live on it.
    last_ = emscripten_get_now() / 1000.0 - GameFrameClock::kGameFrame;
    running = this;
    emscripten_set_main_loop_arg([](void* self) { static_cast<PageSession*>(self)->Step(); }, this,
                                 0, true);
}

void PageSession::Step() {
    const double now = emscripten_get_now() / 1000.0;
    const double seconds = std::fmax(now - last_, 0.0);
    last_ = now;
    world_.SetSafeInsets(pageInsets);
    RunFrames(clock_, seconds, INT_MAX);
    GetWindow().CapPixelRatio(pixelRatio_.Update(seconds));
    Hooks().Render(world_, seconds);
    if (Hooks().Quit())
        emscripten_cancel_main_loop();
}

}  // namespace orbit

// The page's script calls these from the canvas's and the document's own events.
extern "C" EMSCRIPTEN_KEEPALIVE void orbit_context_lost() {
    if (orbit::running)
        orbit::running->Hooks().ContextLost();
}

extern "C" EMSCRIPTEN_KEEPALIVE void orbit_context_restored() {
    if (orbit::running)
        orbit::running->Hooks().ContextRestored();
}

extern "C" EMSCRIPTEN_KEEPALIVE int orbit_fullscreen_key_free() {
    return orbit::running && orbit::running->Hooks().FullscreenKeyFree(orbit::World::Current());
}

/// The run summary's JSON line of the running game, for the page's own scripts.
extern "C" EMSCRIPTEN_KEEPALIVE const char* orbit_summary() {
    using orbit::World;
    static std::string line;
    std::ostringstream text;
    orbit::RunSummary(World::Current())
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
