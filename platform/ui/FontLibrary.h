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

/// The world's user-interface fonts. The body font: the first TrueType family among the candidate
/// paths (the file named by the ORBIT_FONT environment variable first, then common system
/// locations) whose regular file loads. When none does, the error is logged once ("ui: ...") and
/// texts draw nothing. The display font: a rounded face (Comfortaa, then Quicksand); when neither
/// loads that is logged once and display texts use the body font.
class FontLibrary : public WorldSystem {
public:
    explicit FontLibrary(World& world) : world_(world) {}

    /// ORBIT_FONT (when set), then DejaVu Sans, Liberation Sans, FreeSans and Roboto in the usual
    /// Linux and Android locations.
    static std::vector<Font::Files> DefaultCandidates();
    /// ORBIT_DISPLAY_FONT (when set), then Comfortaa and Quicksand, bold as their regular face.
    static std::vector<Font::Files> DisplayCandidates();

    /// Loads the first candidate that can be read; replaces any font loaded before.
    [[nodiscard]] FontLoadResult LoadFont(const std::vector<Font::Files>& candidates);
    [[nodiscard]] FontLoadResult LoadFont() { return LoadFont(DefaultCandidates()); }
    /// Loads the display font from the first candidate that can be read; replaces any loaded
    /// before. None: logged as a warning, and display texts use the body font.
    [[nodiscard]] FontLoadResult LoadDisplayFont(const std::vector<Font::Files>& candidates);

    /// The loaded font; the first call without one loads from `DefaultCandidates()`. Null when
    /// no font could be found.
    Font* Get();
    /// The font for `use`: the display font, or the body font where it has none.
    Font* Get(Font::Use use);

    /// Has both fonts, and those loaded later, bake `glyphs` too (a language's letters).
    void AddGlyphs(std::u32string_view glyphs);

    /// Every text label is laid out and drawn at its font size times this: the player's text
    /// size, the same on every screen. 1 at first; greater than 0.
    float TextScale() const { return textScale_; }
    void SetTextScale(float scale);

private:
    World& world_;
    std::unique_ptr<Font> font_;
    std::unique_ptr<Font> display_;
    bool tried_ = false;
    bool triedDisplay_ = false;
    float textScale_ = 1.0f;
    std::u32string glyphs_;
};

}  // namespace orbit
