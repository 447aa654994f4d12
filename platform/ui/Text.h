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

/// A text label in one of the world's fonts (see `FontLibrary`). Lines break at '\n' only. With
/// `richText`, the tags <b>, <i> and <color=#rrggbb> or <color=#rrggbbaa> (each closed by </b>,
/// </i>, </color>) style the text and are not drawn. Without a font it draws nothing.
class Text : public Graphic {
public:
    std::string text;
    /// Line height in canvas units, before the player's text size (`FontLibrary::TextScale`).
    float fontSize = 32.0f;
    /// The body font, or the rounded display font of titles, buttons and the score.
    Font::Use font = Font::Use::Body;
    TextAlignment alignment = TextAlignment::UpperLeft;
    bool richText = true;
    /// Distance between baselines, in line heights.
    float lineSpacing = 1.0f;

    /// Width and height of the laid-out text in canvas units, at the player's text size (0, 0
    /// without a font).
    Vec2 PreferredSize();

    void Draw(const UiFrame& frame, Overlay2D& out) override;

private:
    struct Placed {
        char32_t codepoint;
        uint8_t style;
        bool hasColor;
        Vec4 color;
        Vec2 pen;  // baseline origin relative to the top-left of the text block, canvas units
    };
    struct Line {
        float width;
        size_t first;
        size_t count;
    };

    Font* GetFont();
    /// The line height it is laid out and drawn at.
    float ScaledSize();
    void Layout(Font& face);

    std::vector<StyledChar> chars_;
    std::vector<Placed> placed_;
    std::vector<Line> lines_;
    std::string laidOutText_;
    float laidOutSize_ = -1.0f;
    float laidOutSpacing_ = -1.0f;
    bool laidOutRich_ = false;
    const Font* laidOutFont_ = nullptr;
    Vec2 blockSize_{0.0f};
};

}  // namespace orbit
