/*
 * Opens an SDL window with an OpenGL context and reports its size, refresh rate and pixels. Open
 * starts video once per process, tries each context kind with a window of its own, then loads the
 * GL functions and sets the swap interval. A failure returns null with a message in error, and the
 * half-built Window frees what it had made. In the browser the drawable size comes from the
 * canvas, elsewhere from SDL.
 */
#include "platform/render/Window.h"

#include <SDL.h>

#ifdef __EMSCRIPTEN__
#include <emscripten/html5.h>
#endif

#include <algorithm>
#include <cstring>

#include "platform/render/GlApi.h"
#include "platform/render/PngFile.h"

namespace orbit {

namespace {

struct ContextKind {
    const char* name;
    int profile;
    int major;
    int minor;
};

// Tried in this order by Open; the first kind that yields a context wins.
constexpr ContextKind kKinds[] = {
    {"OpenGL ES 3.0", SDL_GL_CONTEXT_PROFILE_ES, 3, 0},
    {"OpenGL 3.3 core", SDL_GL_CONTEXT_PROFILE_CORE, 3, 3},
};

void* GetProc(const char* name) {
    return SDL_GL_GetProcAddress(name);
}

// Video and the GL driver stay loaded for the rest of the process once started: unloading the
// driver with each window would make every new window load it again, and strands the state the
// driver keeps for the process.
bool StartVideo(std::string& error) {
    // Set only once both steps have worked, so a later Open tries again after a failure.
    static bool started = false;
    if (started)
        return true;
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        const char* driver = SDL_getenv("SDL_VIDEODRIVER");
        error = std::string("render: cannot start SDL video (driver ") +
                (driver ? driver : "default") + "): " + SDL_GetError();
        return false;
    }
#ifndef __EMSCRIPTEN__  // a browser's WebGL needs no library loaded
    if (SDL_GL_LoadLibrary(nullptr) != 0) {
        error = std::string("render: cannot load the OpenGL library: ") + SDL_GetError();
        // Undoes the successful start above, so that the next attempt begins from the same state.
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return false;
    }
#endif
    started = true;
    return true;
}

}  // namespace

glm::ivec2 Window::FitToDesktop(glm::ivec2 size, glm::ivec2 usable, glm::ivec2 frame) {
    const glm::vec2 room(usable - frame);
    // A 1280 x 720 window on a 1280 x 720 desktop with a 30-pixel title bar has room for 1280 x
    // 690. The scale is 690 / 720, about 0.958, and the result 1227 x 690. The 1.0 keeps a small
    // window from being enlarged.
    const float scale =
        std::min({1.0f, room.x / static_cast<float>(size.x), room.y / static_cast<float>(size.y)});
    // A frame as large as the desktop leaves no room to scale into, so the size is returned as it
    // was.
    if (scale >= 1.0f || room.x <= 0.0f || room.y <= 0.0f)
        return size;
    // Rounding could take a very thin window to 0, so each side stays at least 1.
    return glm::max(glm::ivec2(glm::round(glm::vec2(size) * scale)), glm::ivec2(1));
}

#ifndef __EMSCRIPTEN__
namespace {

/// A window that with its title bar would run off the desktop (a 720-pixel window on a
/// 720-pixel screen) is made smaller, its shape kept, and centred again.
void FitWindowToDesktop(SDL_Window* window) {
    SDL_Rect usable;
    // SDL returns a negative index when it cannot tell the display; the first display is used
    // then.
    if (SDL_GetDisplayUsableBounds(std::max(SDL_GetWindowDisplayIndex(window), 0), &usable) != 0)
        return;
    int top = 0, left = 0, bottom = 0, right = 0;
    // Unknown until the window manager says (then all 0): the desktop alone bounds it.
    SDL_GetWindowBordersSize(window, &top, &left, &bottom, &right);
    glm::ivec2 size;
    SDL_GetWindowSize(window, &size.x, &size.y);
    const glm::ivec2 fitted =
        Window::FitToDesktop(size, {usable.w, usable.h}, {left + right, top + bottom});
    if (fitted == size)
        return;
    SDL_SetWindowSize(window, fitted.x, fitted.y);
    SDL_SetWindowPosition(window, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
}

}  // namespace
#endif

std::unique_ptr<Window> Window::Open(const WindowSettings& settings, std::string& error) {
    if (!StartVideo(error))
        return nullptr;
    std::unique_ptr<Window> w(new Window());
    // Without the high-density flag such screens get a low-resolution drawable, upscaled and
    // blurred.
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI;
    if (settings.resizable)
        flags |= SDL_WINDOW_RESIZABLE;
    if (settings.hidden)
        flags |= SDL_WINDOW_HIDDEN;
    if (settings.fullscreen)
        flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;

    // Collects the reason each kind failed, joined by semicolons, so that the final error explains
    // every attempt and not just the last.
    std::string tried;
    for (const ContextKind& kind : kKinds) {
        // Attributes are global to SDL and would otherwise carry over from an earlier attempt or
        // window.
        SDL_GL_ResetAttributes();
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, kind.profile);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, kind.major);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, kind.minor);
        SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
        SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
        SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
        SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
        SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
        // The window must be made after the attributes: they choose its pixel format.
        w->window_ =
            SDL_CreateWindow(settings.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                             settings.width, settings.height, flags);
        if (!w->window_) {
            tried +=
                std::string(tried.empty() ? "" : "; ") + kind.name + ": window: " + SDL_GetError();
            continue;
        }
#ifndef __EMSCRIPTEN__
        if (!settings.hidden && !settings.fullscreen)
            FitWindowToDesktop(w->window_);
#endif
        w->context_ = SDL_GL_CreateContext(w->window_);
        if (w->context_) {
            w->es_ = kind.profile == SDL_GL_CONTEXT_PROFILE_ES;
            break;
        }
        tried += std::string(tried.empty() ? "" : "; ") + kind.name + ": " + SDL_GetError();
        // The next kind needs a new window, since this one's pixel format was chosen for the kind
        // that failed.
        SDL_DestroyWindow(w->window_);
        w->window_ = nullptr;
    }
    if (!w->context_) {
        const char* driver = SDL_GetCurrentVideoDriver();
        error = std::string("render: no OpenGL context on video driver ") +
                (driver ? driver : "?") + " (asked for OpenGL ES 3.0, then OpenGL 3.3 core; " +
                tried + ")";
        return nullptr;
    }

    w->gl_ = std::make_unique<GlApi>();
    // Creating the context also made it current, which has to come first because function
    // addresses can depend on the context. Load returns the name of what is missing, or null when
    // it found everything.
    if (const char* missing = w->gl_->Load(&GetProc)) {
        error = std::string("render: the OpenGL context lacks ") + missing;
        return nullptr;
    }
    w->swapInterval_ = 0;
    if (settings.vsync) {
        // Adaptive vsync first (a late frame tears instead of waiting a whole refresh), then vsync.
        for (int interval : {-1, 1})
            if (SDL_GL_SetSwapInterval(interval) == 0) {
                // Records what the driver accepted: -1 for adaptive, 1 for plain vsync. If it
                // refuses both, the value stays 0 and the code below turns waiting off.
                w->swapInterval_ = interval;
                break;
            }
    }
    // Asked for explicitly, as a driver's default interval need not be 0.
    if (w->swapInterval_ == 0)
        SDL_GL_SetSwapInterval(0);
    w->fullscreen_ = settings.fullscreen;
    // GetString may return null, and building a std::string from null is undefined, hence the
    // question marks.
    const auto* version = reinterpret_cast<const char*>(w->gl_->GetString(GL_VERSION));
    const auto* renderer = reinterpret_cast<const char*>(w->gl_->GetString(GL_RENDERER));
    w->description_ = std::string(version ? version : "?") + " on " + (renderer ? renderer : "?");
    return w;
}

// The context goes before the window it was made for. Either can be null when Open gave up early.
Window::~Window() {
    if (context_)
        SDL_GL_DeleteContext(context_);
    if (window_)
        SDL_DestroyWindow(window_);
}

#ifdef __EMSCRIPTEN__
namespace {
constexpr const char* kCanvas = "#canvas";
}

// SDL reckons the canvas at the display's own pixel ratio; the capped canvas is what is drawn.
Vec2 Window::DrawableSize() const {
    int w = 0, h = 0;
    emscripten_get_canvas_element_size(kCanvas, &w, &h);
    return Vec2(static_cast<float>(w), static_cast<float>(h));
}

void Window::CapPixelRatio(float ratio) {
    double cssWidth = 0, cssHeight = 0;
    emscripten_get_element_css_size(kCanvas, &cssWidth, &cssHeight);
    // On a screen with ratio 3 and a cap of 2, a canvas laid out at 400 x 800 gets 800 x 1600
    // pixels. The cap only lowers the ratio: a screen at 1 stays at 1.
    const double scale = std::min(emscripten_get_device_pixel_ratio(), static_cast<double>(ratio));
    const int w = static_cast<int>(cssWidth * scale), h = static_cast<int>(cssHeight * scale);
    const Vec2 now = DrawableSize();
    // Setting a canvas's size clears it even when the size is the same, so it is set only on a
    // change. A canvas not laid out yet measures 0 and is left alone.
    if (w > 0 && h > 0 && (w != static_cast<int>(now.x) || h != static_cast<int>(now.y)))
        emscripten_set_canvas_element_size(kCanvas, w, h);
}
#else
Vec2 Window::DrawableSize() const {
    int w = 0, h = 0;
    // Counts pixels rather than window units, so on a high-density screen it can exceed the
    // window's size.
    SDL_GL_GetDrawableSize(window_, &w, &h);
    return Vec2(static_cast<float>(w), static_cast<float>(h));
}
#endif

int Window::RefreshRate() const {
    SDL_DisplayMode mode;
    const int display = SDL_GetWindowDisplayIndex(window_);
    // Returns 0 when the rate is unknown, which is also what SDL reports for a mode without one,
    // so callers must not divide by it unchecked.
    if (display < 0 || SDL_GetCurrentDisplayMode(display, &mode) != 0)
        return 0;
    return mode.refresh_rate;
}

void Window::SetFullscreen(bool fullscreen) {
    if (fullscreen == fullscreen_)
        return;
    // The flag follows only a successful switch, so after a failure the same call tries again.
    if (SDL_SetWindowFullscreen(window_, fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) == 0)
        fullscreen_ = fullscreen;
}

void Window::Present() {
    // The back buffer's content is undefined after the swap, so a frame has to be read with
    // ReadPixels or SavePng before this.
    SDL_GL_SwapWindow(window_);
}

bool Window::ReadPixels(std::vector<uint8_t>& rgba, int& width, int& height) const {
    const Vec2 size = DrawableSize();
    width = static_cast<int>(size.x);
    height = static_cast<int>(size.y);
    if (width <= 0 || height <= 0)
        return false;
    rgba.resize(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
    // Rows are packed without padding, matching the width * height * 4 bytes reserved above.
    gl_->PixelStorei(GL_PACK_ALIGNMENT, 1);
    // Reads whichever framebuffer is bound for reading. After a rendered frame that is the window,
    // because Resolve binds it again.
    gl_->ReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    return gl_->GetError() == GL_NO_ERROR;
}

bool Window::SavePng(const std::string& path, std::string& error) const {
    std::vector<uint8_t> rgba;
    int width = 0, height = 0;
    if (!ReadPixels(rgba, width, height)) {
        error = "render: cannot read the frame for " + path;
        return false;
    }
    const size_t row = static_cast<size_t>(width) * 4;
    std::vector<uint8_t> flipped(rgba.size());
    for (int y = 0; y < height; ++y)
        std::memcpy(&flipped[static_cast<size_t>(height - 1 - y) * row],
                    &rgba[static_cast<size_t>(y) * row], row);
    return WritePng(path, width, height, flipped, error);
}

}  // namespace orbit
