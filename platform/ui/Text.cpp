/*
 * Lays text out into positioned glyphs and lines, then draws them as textured quads. `Layout`
 * parses the shown string and runs `LayoutAt` at shrinking sizes until the block fits its box; the
 * results stay in members that the alignment helpers, `FittedRect` and `Draw` read. Only the
 * latest layout is kept, so measuring with `PreferredSize` replaces the boxed one, and each user
 * calls `Layout` before reading it.
 */
#include "platform/ui/Text.h"

#include <algorithm>
#include <cmath>

#include "platform/loop/World.h"
#include "platform/ui/Font.h"
#include "platform/ui/FontLibrary.h"
#include "platform/ui/Language.h"

namespace orbit {

namespace {
constexpr float kBoldOffset = 0.035f;  // synthesized bold: second pass offset, in line heights
constexpr int kMinPixels = 4;
constexpr int kMaxPixels = 256;
}  // namespace

Font* Text::GetFont() {
    return GetWorld().System<FontLibrary>().Get(font);
}

// Null when `face` is already the default font, since looking there a second time would find
// nothing new.
Font* Text::FallbackFont(const Font& face) {
    Font* body = GetWorld().System<FontLibrary>().Get();
    return body != &face ? body : nullptr;
}

const std::string& Text::Shown() {
    return translate ? GetWorld().System<Language>().Translate(text) : text;
}

float Text::ScaledSize() {
    return fontSize * GetWorld().System<FontLibrary>().TextScale();
}

void Text::Layout(Font& face, Vec2 box) {
    const float size = ScaledSize();
    const std::string& shown = Shown();
    // Alignment and the label's colour are not compared: they are applied to the finished layout,
    // so changing them needs no new one.
    if (shown == laidOutText_ && size == laidOutSize_ && box == laidOutBox_ &&
        lineSpacing == laidOutSpacing_ && richText == laidOutRich_ && &face == laidOutFont_)
        return;
    // The characters depend only on the string and the tag switch, so a new size or box reuses
    // them. This has to run before the cached values below are overwritten.
    if (shown != laidOutText_ || richText != laidOutRich_)
        ParseRichText(shown, richText, chars_);
    laidOutFont_ = &face;
    laidOutText_ = shown;
    laidOutSize_ = size;
    laidOutBox_ = box;
    laidOutSpacing_ = lineSpacing;
    laidOutRich_ = richText;

    // A box without area, as `PreferredSize` passes, means no wrapping and no shrinking.
    const bool bounded = box.x > 0.0f && box.y > 0.0f;
    const float floor = size * kShrinkFloor;
    float fitted = size;
    Font* fallback = FallbackFont(face);
    for (;;) {
        LayoutAt(face, fallback, fitted, bounded ? box.x : 0.0f);
        const bool fits = blockSize_.x <= box.x + 0.01f && blockSize_.y <= box.y + 0.01f;
        if (!bounded || fits || fitted <= floor)
            break;
        // Each pass takes off 8%: 50, 46, 42.32 and so on. The last pass lands exactly on the
        // floor, which ends the loop even if the text still overflows.
        fitted = std::max(floor, fitted * 0.92f);
    }
    fittedSize_ = fitted;
}

void Text::LayoutAt(Font& face, Font* fallback, float size, float width) {
    constexpr size_t kNone = static_cast<size_t>(-1);
    placed_.clear();
    lines_.clear();
    const float lineStep = size * lineSpacing;
    float penX = 0.0f;
    // Pen positions are relative to the block's top, with y up, so baselines are negative and
    // `Draw` adds the real top.
    float baseline = -face.Ascent(size);
    size_t lineStart = 0;
    size_t lastSpace = kNone;  // in `placed_`, on the current line
    char32_t previous = 0;
    uint8_t previousStyle = 0;
    const Font* previousFace = nullptr;
    for (const StyledChar& c : chars_) {
        if (c.codepoint == U'\n') {
            lines_.push_back({penX, lineStart, placed_.size() - lineStart});
            lineStart = placed_.size();
            lastSpace = kNone;
            penX = 0.0f;
            baseline -= lineStep;
            previous = 0;
            continue;
        }
        Font& glyphFace = fallback && !face.Has(c.codepoint) ? *fallback : face;
        // Kerning applies only between neighbours of the same font and style; a line break clears
        // `previous`, so none crosses it.
        if (previous != 0 && previousStyle == c.style && previousFace == &glyphFace)
            penX += glyphFace.Kern(previous, c.codepoint, c.style, size);
        const float advance = glyphFace.Advance(c.codepoint, c.style, size);
        // A space may hang past the edge, and a word with no space before it on its line is left
        // to overflow, which makes `Layout` try a smaller size.
        if (width > 0.0f && c.codepoint != U' ' && penX + advance > width && lastSpace != kNone) {
            // The words after the last space go down to a new line; the space itself is dropped.
            const size_t next = lastSpace + 1;
            // With advances of 20 and a width of 100, "aaa bbb" overflows at its second b: the
            // first b moves from 80 to 0 and the pen from 100 to 20. If the space was the last
            // glyph placed, the current character opens the new line at 0.
            const float shift = next < placed_.size() ? placed_[next].pen.x : penX;
            // The space stays in `placed_` but belongs to no line, so indices stay valid and
            // `Draw` passes over it.
            lines_.push_back({placed_[lastSpace].pen.x, lineStart, lastSpace - lineStart});
            baseline -= lineStep;
            for (size_t i = next; i < placed_.size(); ++i)
                placed_[i].pen = Vec2(placed_[i].pen.x - shift, baseline);
            penX -= shift;
            lineStart = next;
            lastSpace = kNone;
        }
        if (c.codepoint == U' ')
            lastSpace = placed_.size();
        placed_.push_back(
            {c.codepoint, c.style, c.hasColor, c.color, Vec2(penX, baseline), &glyphFace});
        penX += advance;
        previous = c.codepoint;
        previousStyle = c.style;
        previousFace = &glyphFace;
    }
    // Pushed even for empty text, so `lines_` has at least one entry and the subtraction below
    // cannot wrap.
    lines_.push_back({penX, lineStart, placed_.size() - lineStart});

    float longest = 0.0f;
    for (const Line& l : lines_)
        longest = std::max(longest, l.width);
    blockSize_ = Vec2(longest, size + lineStep * static_cast<float>(lines_.size() - 1));
}

Vec2 Text::PreferredSize() {
    Font* face = GetFont();
    if (!face)
        return Vec2(0.0f);
    Layout(*face, Vec2(0.0f));
    return blockSize_;
}

float Text::BlockTop(const UiRect& r) const {
    // The alignment value is row times three plus column: 4 is row 1, column 1, centred both ways.
    const int row = static_cast<int>(alignment) / 3;
    return row == 0   ? r.max.y
           : row == 1 ? r.Center().y + blockSize_.y * 0.5f
                      : r.min.y + blockSize_.y;
}

float Text::LineLeft(const UiRect& r, float width) const {
    const int column = static_cast<int>(alignment) % 3;
    return column == 0 ? r.min.x : column == 1 ? r.Center().x - width * 0.5f : r.max.x - width;
}

UiRect Text::FittedRect(const UiRect& box) {
    Font* face = GetFont();
    if (!face)
        return {box.Center(), box.Center()};
    Layout(*face, box.Size());
    const float top = BlockTop(box);
    const float left = LineLeft(box, blockSize_.x);
    return {Vec2(left, top - blockSize_.y), Vec2(left + blockSize_.x, top)};
}

// Checks all four sides, because the alignment decides where an overflow sticks out. Without a
// font the rectangle is a point at the box's centre, which fits.
bool Text::Fits(const UiRect& box) {
    const UiRect r = FittedRect(box);
    constexpr float kSlack = 0.01f;
    return r.min.x >= box.min.x - kSlack && r.min.y >= box.min.y - kSlack &&
           r.max.x <= box.max.x + kSlack && r.max.y <= box.max.y + kSlack;
}

void Text::Draw(const UiFrame& frame, Overlay2D& out) {
    Font* face = GetFont();
    if (!face || text.empty() || ScaledSize() <= 0.0f)
        return;
    Layout(*face, frame.rect.Size());
    const float size = fittedSize_;
    // Glyphs are baked at the size they cover on the screen, so that they stay sharp.
    const float pixelsPerUnit = glm::length(Vec2(frame.toScreen[1]));
    const float pixelSize = size * pixelsPerUnit;
    if (pixelSize < 0.5f)
        return;
    const int bakePixels =
        std::clamp(static_cast<int>(std::lround(pixelSize)), kMinPixels, kMaxPixels);
    // Divides by the clamped size, so the glyphs keep their laid-out size: 200 units at 2 pixels
    // per unit would need 400 pixels, is baked at 256, and each baked pixel covers 0.78 units.
    const float unitsPerPixel = size / static_cast<float>(bakePixels);

    const UiRect& r = frame.rect;
    const float top = BlockTop(r);
    const Vec4 base = DrawColor();
    const long long frameNumber = GetWorld().GetTime().frameCount;

    for (const Line& line : lines_) {
        const float left = LineLeft(r, line.width);
        for (size_t i = line.first; i < line.first + line.count; ++i) {
            const Placed& p = placed_[i];
            const GlyphAtlas& atlas = p.face->Atlas(p.style, bakePixels, frameNumber);
            const Glyph& g = atlas.Find(p.codepoint);
            // Glyphs with an empty box, such as a blank, draw nothing; their advance is already in
            // the pen positions.
            if (g.max.x <= g.min.x || g.max.y <= g.min.y)
                continue;
            const Vec2 origin(left + p.pen.x, top + p.pen.y);
            const UiRect local{origin + g.min * unitsPerPixel, origin + g.max * unitsPerPixel};
            Quad2D q = QuadFor(frame, local);
            // The glyph's own coordinates replace the quad's, so the vertical direction `QuadFor`
            // chose is noted first and carried over.
            const bool flipped = q.uvMin.y > q.uvMax.y;
            q.uvMin = g.uvMin;
            q.uvMax = g.uvMax;
            if (flipped)
                std::swap(q.uvMin.y, q.uvMax.y);
            q.texture = atlas.texture.get();
            // A tagged colour replaces the label's but still takes the state tint and the label's
            // opacity, so it dims and fades with the rest.
            q.color = p.hasColor ? Vec4(Vec3(p.color) * Vec3(stateTint), p.color.w * base.w) : base;
            out.Push(q);
            if (p.face->SynthesizedBold(p.style)) {
                const UiRect shifted{local.min + Vec2(size * kBoldOffset, 0.0f),
                                     local.max + Vec2(size * kBoldOffset, 0.0f)};
                // The shift is sideways in local units (1.4 at size 40), so it follows the text's
                // rotation; the size is unchanged, and only the centre has to move.
                q.center = QuadFor(frame, shifted).center;
                out.Push(q);
            }
        }
    }
}

}  // namespace orbit
