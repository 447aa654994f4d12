#pragma once

#include <string>
#include <vector>

#include "platform/ui/Font.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/RichText.h"

namespace orbit {

/// Where a text sits inside its rectangle.
enum class TextAlignment {
    UpperLeft,
    UpperCenter,
    UpperRight,
    MiddleLeft,
    MiddleCenter,
    MiddleRight,
    LowerLeft,
    LowerCenter,
    LowerRight
};

/// A text label in one of the world's fonts (see `FontLibrary`) that fits its rectangle: lines
/// break at
/// '\n' and, where a line would run past the rectangle's width, at its last space; a text still
/// too big for the rectangle is drawn smaller, down to `kShrinkFloor` of its size (and past the
/// rectangle beyond that, which `AuditLayout` reports). With `richText`, the tags <b>, <i> and
/// <color=#rrggbb> or <color=#rrggbbaa> (each closed by </b>, </i>, </color>) style the text and
/// are not drawn. With `translate`, the text shown is the translation of `text` in the world's
/// `Language` (the text itself where there is none). A display text draws the glyphs its font
/// lacks from the body font. Without a font it draws nothing.
class Text : public Graphic {
public:
    /// The smallest a label shrinks to fit, as a fraction of its size at the player's text size.
    static constexpr float kShrinkFloor = 0.7f;

    std::string text;
    /// Line height in canvas units, before the player's text size (`FontLibrary::TextScale`).
    float fontSize = 32.0f;
    /// The body font, or the rounded display font of titles, buttons and the score.
    Font::Use font = Font::Use::Body;
    TextAlignment alignment = TextAlignment::UpperLeft;
    bool richText = true;
    /// `text` is a source text, shown in the player's language; off for texts already made in it
    /// and for what the player typed.
    bool translate = true;
    /// Distance between baselines, in line heights.
    float lineSpacing = 1.0f;

    /// The text as it shows: in the player's language.
    const std::string& Shown();
    /// Width and height of the laid-out text in canvas units, at the player's text size, on lines
    /// of any length (0, 0 without a font).
    Vec2 PreferredSize();
    /// The part of `box` (canvas units) the text covers once fitted into it, placed by its
    /// alignment; an empty rectangle at the box's centre without a font.
    UiRect FittedRect(const UiRect& box);
    /// Fitted into `box` it lies inside it.
    bool Fits(const UiRect& box);

    void Draw(const UiFrame& frame, Overlay2D& out) override;

private:
    struct Placed {
        char32_t codepoint;
        uint8_t style;
        bool hasColor;
        Vec4 color;
        Vec2 pen;  // baseline origin relative to the top-left of the text block, canvas units
        Font* face;
    };
    struct Line {
        float width;
        size_t first;
        size_t count;
    };

    Font* GetFont();
    /// The font of the glyphs `GetFont()` lacks: the body font under a display font, else none.
    Font* FallbackFont(const Font& face);
    /// The line height before fitting.
    float ScaledSize();
    /// Lays the text out to fit `box` (canvas units; none when zero), shrinking as it must.
    void Layout(Font& face, Vec2 box);
    /// Lays the text out at line height `size`, breaking lines longer than `width` (none when 0).
    void LayoutAt(Font& face, Font* fallback, float size, float width);
    /// Left and top edges of the block inside `r`, by the alignment.
    float BlockTop(const UiRect& r) const;
    float LineLeft(const UiRect& r, float width) const;

    std::vector<StyledChar> chars_;
    std::vector<Placed> placed_;
    std::vector<Line> lines_;
    std::string laidOutText_;
    float laidOutSize_ = -1.0f;
    Vec2 laidOutBox_{-1.0f};
    float fittedSize_ = 0.0f;
    float laidOutSpacing_ = -1.0f;
    bool laidOutRich_ = false;
    const Font* laidOutFont_ = nullptr;
    Vec2 blockSize_{0.0f};
};

}  // namespace orbit
