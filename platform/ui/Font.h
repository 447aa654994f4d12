#pragma once

#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/render/Texture.h"
#include "platform/scene/Math.h"

namespace orbit {

/// One baked glyph: its quad relative to the pen on the baseline (pixels, +y up) and its place in
/// the atlas.
struct Glyph {
    Vec2 min{0.0f};
    Vec2 max{0.0f};
    Vec2 uvMin{0.0f};
    Vec2 uvMax{0.0f};
};

/// The glyphs of one style at one pixel height, baked into a texture (white, coverage in alpha).
struct GlyphAtlas {
    int pixelHeight = 0;
    std::shared_ptr<Texture> texture;
    std::unordered_map<char32_t, Glyph> glyphs;
    /// The glyph for `c`, or the replacement glyph ('?') when the font has none.
    const Glyph& Find(char32_t c) const;
};

/// A font family read from TrueType files: regular, and bold, italic and bold italic where files
/// exist. A missing bold face is drawn twice with a small offset (`SynthesizedBold`); a missing
/// italic face is baked slanted from the upright one. Metrics scale linearly with the line height.
class Font {
public:
    /// The TrueType files of a family; only `regular` is required.
    /// The faces a label can choose: the body face for running text, the rounded display face for
    /// titles, buttons and the score.
    enum class Use { Body, Display };

    struct Files {
        std::string regular;
        std::string bold;
        std::string italic;
        std::string boldItalic;
    };

    /// Reads the files; null when the regular face cannot be read or parsed.
    static std::unique_ptr<Font> Load(const Files& files);
    ~Font();

    /// The regular face has a glyph of its own for `c`.
    bool Has(char32_t c) const;
    /// Bakes `glyphs` too, beyond ASCII, Latin-1 and common punctuation, from the next atlas on
    /// (the atlases made before are dropped).
    void AddGlyphs(std::u32string_view glyphs);

    /// Horizontal advance of `c` in `style` (`FontStyleBits`) for a line height of `size`.
    float Advance(char32_t c, uint8_t style, float size) const;
    /// Kerning between `a` and `b` for a line height of `size` (usually negative or 0).
    float Kern(char32_t a, char32_t b, uint8_t style, float size) const;
    /// Distance from the top of a line to its baseline, for a line height of `size`.
    float Ascent(float size) const;
    /// `style` asks for bold but no bold file was found: draw each glyph twice, offset.
    bool SynthesizedBold(uint8_t style) const;
    /// Glyphs of `style` baked at `pixelHeight`, made on first use. `frame` is the current frame
    /// number: baking a new atlas drops those unused for a few seconds (a window being resized
    /// would otherwise pile them up).
    const GlyphAtlas& Atlas(uint8_t style, int pixelHeight, long long frame);

private:
    struct Face;
    struct CachedAtlas {
        uint8_t style;
        long long lastUse;
        std::unique_ptr<GlyphAtlas> atlas;
    };
    Font();
    const Face& FaceFor(uint8_t style) const;
    bool Slanted(uint8_t style) const;
    std::unique_ptr<GlyphAtlas> Bake(uint8_t style, int pixelHeight) const;

    std::array<std::unique_ptr<Face>, 4> faces_;  // indexed by style bits; regular always present
    std::vector<CachedAtlas> atlases_;
    std::vector<char32_t> baked_;
};

}  // namespace orbit
