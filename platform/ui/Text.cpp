#include "platform/ui/Text.h"

#include <algorithm>
#include <cmath>

#include "platform/loop/World.h"
#include "platform/ui/Font.h"
#include "platform/ui/FontLibrary.h"

namespace orbit {

namespace {
constexpr float kBoldOffset = 0.035f;  // synthesized bold: second pass offset, in line heights
constexpr int kMinPixels = 4;
constexpr int kMaxPixels = 256;
}  // namespace

Font* Text::GetFont() {
    return GetWorld().System<FontLibrary>().Get(font);
}

float Text::ScaledSize() {
    return fontSize * GetWorld().System<FontLibrary>().TextScale();
}

void Text::Layout(Font& face) {
    const float size = ScaledSize();
    if (text == laidOutText_ && size == laidOutSize_ && lineSpacing == laidOutSpacing_ &&
        richText == laidOutRich_ && &face == laidOutFont_)
        return;
    laidOutFont_ = &face;
    laidOutText_ = text;
    laidOutSize_ = size;
    laidOutSpacing_ = lineSpacing;
    laidOutRich_ = richText;

    ParseRichText(text, richText, chars_);
    placed_.clear();
    lines_.clear();
    const float ascent = face.Ascent(size);
    const float lineStep = size * lineSpacing;
    float penX = 0.0f;
    float baseline = -ascent;
    size_t lineStart = 0;
    char32_t previous = 0;
    uint8_t previousStyle = 0;
    for (const StyledChar& c : chars_) {
        if (c.codepoint == U'\n') {
            lines_.push_back({penX, lineStart, placed_.size() - lineStart});
            lineStart = placed_.size();
            penX = 0.0f;
            baseline -= lineStep;
            previous = 0;
            continue;
        }
        if (previous != 0 && previousStyle == c.style)
            penX += face.Kern(previous, c.codepoint, c.style, size);
        placed_.push_back({c.codepoint, c.style, c.hasColor, c.color, Vec2(penX, baseline)});
        penX += face.Advance(c.codepoint, c.style, size);
        previous = c.codepoint;
        previousStyle = c.style;
    }
    lines_.push_back({penX, lineStart, placed_.size() - lineStart});

    float width = 0.0f;
    for (const Line& l : lines_)
        width = std::max(width, l.width);
    blockSize_ = Vec2(width, size + lineStep * static_cast<float>(lines_.size() - 1));
}

Vec2 Text::PreferredSize() {
    Font* face = GetFont();
    if (!face)
        return Vec2(0.0f);
    Layout(*face);
    return blockSize_;
}

void Text::Draw(const UiFrame& frame, Overlay2D& out) {
    Font* face = GetFont();
    const float size = ScaledSize();
    if (!face || text.empty() || size <= 0.0f)
        return;
    // Glyphs are baked at the size they cover on the screen, so that they stay sharp.
    const float pixelsPerUnit = glm::length(Vec2(frame.toScreen[1]));
    const float pixelSize = size * pixelsPerUnit;
    if (pixelSize < 0.5f)
        return;
    const int bakePixels =
        std::clamp(static_cast<int>(std::lround(pixelSize)), kMinPixels, kMaxPixels);
    const float unitsPerPixel = size / static_cast<float>(bakePixels);
    Layout(*face);

    const int column = static_cast<int>(alignment) % 3;
    const int row = static_cast<int>(alignment) / 3;
    const UiRect& r = frame.rect;
    const float top = row == 0   ? r.max.y
                      : row == 1 ? r.Center().y + blockSize_.y * 0.5f
                                 : r.min.y + blockSize_.y;
    const Vec4 base = DrawColor();
    const long long frameNumber = GetWorld().GetTime().frameCount;

    for (const Line& line : lines_) {
        const float left = column == 0   ? r.min.x
                           : column == 1 ? r.Center().x - line.width * 0.5f
                                         : r.max.x - line.width;
        for (size_t i = line.first; i < line.first + line.count; ++i) {
            const Placed& p = placed_[i];
            const GlyphAtlas& atlas = face->Atlas(p.style, bakePixels, frameNumber);
            const Glyph& g = atlas.Find(p.codepoint);
            if (g.max.x <= g.min.x || g.max.y <= g.min.y)
                continue;
            const Vec2 origin(left + p.pen.x, top + p.pen.y);
            const UiRect local{origin + g.min * unitsPerPixel, origin + g.max * unitsPerPixel};
            Quad2D q = QuadFor(frame, local);
            const bool flipped = q.uvMin.y > q.uvMax.y;
            q.uvMin = g.uvMin;
            q.uvMax = g.uvMax;
            if (flipped)
                std::swap(q.uvMin.y, q.uvMax.y);
            q.texture = atlas.texture.get();
            q.color = p.hasColor ? Vec4(Vec3(p.color) * Vec3(stateTint), p.color.w * base.w) : base;
            out.Push(q);
            if (face->SynthesizedBold(p.style)) {
                const UiRect shifted{local.min + Vec2(size * kBoldOffset, 0.0f),
                                     local.max + Vec2(size * kBoldOffset, 0.0f)};
                q.center = QuadFor(frame, shifted).center;
                out.Push(q);
            }
        }
    }
}

}  // namespace orbit
