#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/loop/World.h"
#include "platform/ui/Font.h"

namespace orbit {

/// The outcome of looking for a font.
struct FontLoadResult {
    bool ok = false;
    std::string error;  ///< names every path tried when no font was found
};

/// The world's user-interface font. Looks for a TrueType family among the candidate paths (the
/// file named by the ORBIT_FONT environment variable first, then common system locations); the
/// first whose regular file loads wins. When none does, the error is logged once ("ui: ...") and
/// texts draw nothing.
class FontLibrary : public WorldSystem {
public:
    explicit FontLibrary(World& world) : world_(world) {}

    /// ORBIT_FONT (when set), then DejaVu Sans, Liberation Sans, FreeSans and Roboto in the usual
    /// Linux and Android locations.
    static std::vector<Font::Files> DefaultCandidates();

    /// Loads the first candidate that can be read; replaces any font loaded before.
    [[nodiscard]] FontLoadResult LoadFont(const std::vector<Font::Files>& candidates);
    [[nodiscard]] FontLoadResult LoadFont() { return LoadFont(DefaultCandidates()); }

    /// The loaded font; the first call without one loads from `DefaultCandidates()`. Null when
    /// no font could be found.
    Font* Get();

    /// Every text label is laid out and drawn at its font size times this: the player's text
    /// size, the same on every screen. 1 at first; greater than 0.
    float TextScale() const { return textScale_; }
    void SetTextScale(float scale);

private:
    World& world_;
    std::unique_ptr<Font> font_;
    bool tried_ = false;
    float textScale_ = 1.0f;
};

}  // namespace orbit
