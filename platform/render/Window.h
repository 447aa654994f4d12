#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/scene/Math.h"

struct SDL_Window;

namespace orbit {

struct GlApi;

/// What to open.
struct WindowSettings {
    std::string title = "Orbit Rush";
    int width = 1280;
    int height = 720;
    bool resizable = true;
    bool vsync = true;
    bool fullscreen = false;
    bool hidden = false;  ///< no visible window (screenshots); under SDL_VIDEODRIVER=offscreen none
                          ///< is shown anyway
};

/// An SDL window with an OpenGL context: OpenGL ES 3.0 when the platform offers it, otherwise
/// desktop OpenGL 3.3 core. Drawing goes to its back buffer until `Present()`.
class Window {
public:
    /// Opens a window and makes its context current. On failure returns null and sets `error` to
    /// what was asked for and what SDL answered.
    [[nodiscard]] static std::unique_ptr<Window> Open(const WindowSettings& settings,
                                                      std::string& error);
    /// The largest window of the shape of `size` no larger than it whose frame (the title bar
    /// and borders, `frame` in all) still fits in `usable`, the desktop less its panels.
    static glm::ivec2 FitToDesktop(glm::ivec2 size, glm::ivec2 usable, glm::ivec2 frame);
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    /// Size of the drawable area in pixels (may differ from the window size on high-density
    /// screens).
    Vec2 DrawableSize() const;
    /// Refreshes per second of the display the window is on; 0 when the driver does not say.
    int RefreshRate() const;
    void SetFullscreen(bool fullscreen);
    bool Fullscreen() const { return fullscreen_; }
    /// Shows the frame drawn since the last call.
    void Present();

    /// The frame drawn since the last `Present()`, RGBA8, rows from the bottom up (pixel (x, y)
    /// from the bottom-left at index 4 * (y * width + x)).
    bool ReadPixels(std::vector<uint8_t>& rgba, int& width, int& height) const;
    /// Writes that frame as a PNG; false, with the reason in `error`, when it cannot.
    bool SavePng(const std::string& path, std::string& error) const;

    /// True for an OpenGL ES context, false for desktop OpenGL.
    bool IsEs() const { return es_; }
    /// "OpenGL ES 3.2 Mesa ..." as the driver reports it.
    const std::string& ContextDescription() const { return description_; }
    const GlApi& Gl() const { return *gl_; }
    SDL_Window* Handle() const { return window_; }
    /// What the driver granted: -1 adaptive vsync, 1 vsync, 0 none.
    int SwapInterval() const { return swapInterval_; }
#ifdef __EMSCRIPTEN__
    /// Draws the page's canvas at the display's pixel ratio, at most `ratio` canvas pixels to a
    /// page pixel.
    void CapPixelRatio(float ratio);
#endif

private:
    Window() = default;

    SDL_Window* window_ = nullptr;
    void* context_ = nullptr;
    std::unique_ptr<GlApi> gl_;
    bool es_ = false;
    bool fullscreen_ = false;
    int swapInterval_ = 0;
    std::string description_;
};

}  // namespace orbit
