/*
 * Builds text metrics and glyph textures from up to four TrueType faces with stb_truetype. Load
 * fills the face slots, and FaceFor picks a substitute where a bold or italic slot is empty;
 * measuring and baking both go through it, so widths and pixels come from the same face. Atlas
 * hands out cached textures by style and pixel height and has Bake make a new one. The atlases
 * share one list of characters, so growing it empties the cache.
 */
#include "platform/ui/Font.h"

#include "platform/ui/RichText.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>

#define STB_TRUETYPE_IMPLEMENTATION
#include <stb/stb_truetype.h>

namespace orbit {

namespace {

constexpr float kSlant = 0.2f;  // horizontal shift per unit of height, synthesized italic
constexpr int kAtlasWidth = 512;
constexpr long long kAtlasKeepFrames = 180;

// Printable ASCII, Latin-1, and the punctuation number formats and texts commonly use.
std::vector<char32_t> BasicCodepoints() {
    std::vector<char32_t> cps;
    for (char32_t c = 32; c < 127; ++c)
        cps.push_back(c);
    for (char32_t c = 160; c < 256; ++c)
        cps.push_back(c);
    for (char32_t c :
         {0x2009, 0x202F, 0x2018, 0x2019, 0x201C, 0x201D, 0x2026, 0x2212, 0x20AC, 0xFFFD})
        cps.push_back(c);
    return cps;
}

bool ReadFile(const std::string& path, std::vector<unsigned char>& out) {
    if (path.empty())
        return false;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !out.empty();
}

}  // namespace

struct Font::Face {
    // stbtt_fontinfo points into these bytes and does not copy them, so they must stay unchanged
    // for as long as the face is used.
    std::vector<unsigned char> data;
    stbtt_fontinfo info{};
    bool bold = false;
    bool italic = false;

    // Index 0 is TrueType's missing glyph, so it is swapped for '?': a character the face lacks is
    // measured as the '?' that GlyphAtlas::Find returns for it.
    int GlyphFor(char32_t c) const {
        const int g = stbtt_FindGlyphIndex(&info, static_cast<int>(c));
        return g != 0 ? g : stbtt_FindGlyphIndex(&info, '?');
    }
    float Scale(float size) const { return stbtt_ScaleForPixelHeight(&info, size); }
};

// The at() cannot throw on a baked atlas: '?' is in the basic set, and Bake keeps it even when the
// face has no glyph for it.
const Glyph& GlyphAtlas::Find(char32_t c) const {
    if (auto it = glyphs.find(c); it != glyphs.end())
        return it->second;
    return glyphs.at(U'?');
}

Font::Font() : baked_(BasicCodepoints()) {}
Font::~Font() = default;

std::unique_ptr<Font> Font::Load(const Files& files) {
    std::unique_ptr<Font> font(new Font());
    const std::string* paths[4] = {&files.regular, &files.bold, &files.italic, &files.boldItalic};
    // The loop index doubles as the style bits, so the order of paths has to agree with them. A
    // file that cannot be read or parsed leaves its slot empty.
    for (uint8_t style = 0; style < 4; ++style) {
        auto face = std::make_unique<Face>();
        if (!ReadFile(*paths[style], face->data))
            continue;
        const int offset = stbtt_GetFontOffsetForIndex(face->data.data(), 0);
        if (offset < 0 || !stbtt_InitFont(&face->info, face->data.data(), offset))
            continue;
        face->bold = (style & kStyleBold) != 0;
        face->italic = (style & kStyleItalic) != 0;
        font->faces_[style] = std::move(face);
    }
    // FaceFor and the metrics dereference slot 0 without a check, so no Font may be handed out
    // without it.
    if (!font->faces_[0])
        return nullptr;
    return font;
}

const Font::Face& Font::FaceFor(uint8_t style) const {
    if (faces_[style])
        return *faces_[style];
    // Bold italic: a real slant with a doubled stroke reads better than a sheared bold.
    if (style == (kStyleBold | kStyleItalic)) {
        if (faces_[kStyleItalic])
            return *faces_[kStyleItalic];
        if (faces_[kStyleBold])
            return *faces_[kStyleBold];
    }
    return *faces_[0];
}

bool Font::Has(char32_t c) const {
    return stbtt_FindGlyphIndex(&faces_[0]->info, static_cast<int>(c)) != 0;
}

void Font::AddGlyphs(std::u32string_view glyphs) {
    const size_t before = baked_.size();
    for (char32_t c : glyphs)
        if (c >= U' ' && std::find(baked_.begin(), baked_.end(), c) == baked_.end())
            baked_.push_back(c);
    // The cached atlases lack the new characters. Clearing them also invalidates references
    // returned by Atlas, so none may be held across this call.
    if (baked_.size() != before)
        atlases_.clear();
}

bool Font::Slanted(uint8_t style) const {
    return (style & kStyleItalic) && !FaceFor(style).italic;
}

bool Font::SynthesizedBold(uint8_t style) const {
    return (style & kStyleBold) && !FaceFor(style).bold;
}

float Font::Advance(char32_t c, uint8_t style, float size) const {
    const Face& face = FaceFor(style);
    int advance = 0, bearing = 0;
    stbtt_GetGlyphHMetrics(&face.info, face.GlyphFor(c), &advance, &bearing);
    return static_cast<float>(advance) * face.Scale(size);
}

float Font::Kern(char32_t a, char32_t b, uint8_t style, float size) const {
    const Face& face = FaceFor(style);
    return static_cast<float>(
               stbtt_GetGlyphKernAdvance(&face.info, face.GlyphFor(a), face.GlyphFor(b))) *
           face.Scale(size);
}

float Font::Ascent(float size) const {
    int ascent = 0, descent = 0, gap = 0;
    stbtt_GetFontVMetrics(&faces_[0]->info, &ascent, &descent, &gap);
    return static_cast<float>(ascent) * faces_[0]->Scale(size);
}

// References survive growth of the cache, since each atlas sits behind its own pointer, but not
// the dropping of their atlas. Expiry is checked only when a new atlas is needed: one last used in
// frame 100 survives a bake in frame 280 and goes at one in frame 281.
const GlyphAtlas& Font::Atlas(uint8_t style, int pixelHeight, long long frame) {
    for (CachedAtlas& a : atlases_)
        if (a.style == style && a.atlas->pixelHeight == pixelHeight) {
            a.lastUse = frame;
            return *a.atlas;
        }
    std::erase_if(atlases_,
                  [frame](const CachedAtlas& a) { return a.lastUse + kAtlasKeepFrames < frame; });
    atlases_.push_back({style, frame, Bake(style, pixelHeight)});
    return *atlases_.back().atlas;
}

std::unique_ptr<GlyphAtlas> Font::Bake(uint8_t style, int pixelHeight) const {
    const Face& face = FaceFor(style);
    const float scale = face.Scale(static_cast<float>(pixelHeight));
    const float slant = Slanted(style) ? kSlant : 0.0f;

    struct Box {
        char32_t cp;
        int glyph;
        int x0, y0, w, h;    // stb's box: y down from the baseline
        float shiftBottom;   // slant shift of the lowest row
        int outW;            // width after slanting
        int ax = 0, ay = 0;  // place in the atlas
    };
    std::vector<Box> boxes;
    for (char32_t cp : baked_) {
        const int glyph = stbtt_FindGlyphIndex(&face.info, static_cast<int>(cp));
        if (glyph == 0 && cp != U'?')
            continue;
        int x0, y0, x1, y1;
        stbtt_GetGlyphBitmapBox(&face.info, glyph, scale, scale, &x0, &y0, &x1, &y1);
        Box b{cp, glyph, x0, y0, x1 - x0, y1 - y0, 0.0f, x1 - x0};
        if (slant > 0.0f && b.h > 0) {
            // With y0 = -10 and y1 = 2 the lowest row shifts by -0.2 and the top row by 2.0, so
            // outW is w + ceil(2.2) + 1 = w + 4. The extra column leaves room for the blended
            // edge.
            b.shiftBottom = slant * static_cast<float>(-(y1 - 1));
            const float shiftTop = slant * static_cast<float>(-y0);
            b.outW = b.w + static_cast<int>(std::ceil(shiftTop - b.shiftBottom)) + 1;
        }
        boxes.push_back(b);
    }

    // Shelf packing with a pixel of padding so that filtering never bleeds between glyphs.
    int x = 1, y = 1, shelf = 0;
    for (Box& b : boxes) {
        // The test counts the padding on the right: at x = 500 a glyph 11 wide just fits (512),
        // one 12 wide starts a new shelf.
        if (x + b.outW + 1 > kAtlasWidth) {
            x = 1;
            y += shelf + 1;
            shelf = 0;
        }
        b.ax = x;
        b.ay = y;
        x += b.outW + 1;
        shelf = std::max(shelf, b.h);
    }
    int height = 1;
    while (height < y + shelf + 1)
        height *= 2;

    std::vector<uint8_t> rgba(static_cast<size_t>(kAtlasWidth) * static_cast<size_t>(height) * 4,
                              0);
    for (size_t i = 0; i < rgba.size(); i += 4)
        rgba[i] = rgba[i + 1] = rgba[i + 2] = 255;
    auto atlas = std::make_unique<GlyphAtlas>();
    atlas->pixelHeight = pixelHeight;
    const float w = static_cast<float>(kAtlasWidth), h = static_cast<float>(height);
    std::vector<unsigned char> bitmap;
    for (const Box& b : boxes) {
        Glyph g;
        // The whole pixels of the lowest row's shift go into the quad's position, and the row loop
        // takes the same amount off each shift. A shift of -0.2 moves the quad one pixel left and
        // leaves that row 0.8 to the right in the bitmap.
        const float left = static_cast<float>(b.x0) + std::floor(b.shiftBottom);
        g.min = Vec2(left, static_cast<float>(-(b.y0 + b.h)));
        g.max = Vec2(left + static_cast<float>(b.outW), static_cast<float>(-b.y0));
        g.uvMin = Vec2(static_cast<float>(b.ax) / w, 1.0f - static_cast<float>(b.ay + b.h) / h);
        g.uvMax = Vec2(static_cast<float>(b.ax + b.outW) / w, 1.0f - static_cast<float>(b.ay) / h);
        // A space has no pixels but still gets its entry below, otherwise Find would answer '?'
        // for it.
        if (b.w > 0 && b.h > 0) {
            bitmap.assign(static_cast<size_t>(b.w) * static_cast<size_t>(b.h), 0);
            stbtt_MakeGlyphBitmap(&face.info, bitmap.data(), b.w, b.h, b.w, scale, scale, b.glyph);
            for (int row = 0; row < b.h; ++row) {
                // Rows higher above the baseline shift further right; fractions are blended.
                const float shift =
                    slant * static_cast<float>(-(b.y0 + row)) - std::floor(b.shiftBottom);
                for (int col = 0; col < b.outW; ++col) {
                    // Works backward from the output column to the source: with a shift of 1.3,
                    // column 3 reads at 1.7 and takes 0.3 of source column 1 and 0.7 of column 2.
                    // The floor matters because src goes negative on the left, where at() yields
                    // 0.
                    const float src = static_cast<float>(col) - shift;
                    const int i0 = static_cast<int>(std::floor(src));
                    const float f = src - static_cast<float>(i0);
                    auto at = [&](int c) {
                        return c >= 0 && c < b.w
                                   ? static_cast<float>(bitmap[static_cast<size_t>(row * b.w + c)])
                                   : 0.0f;
                    };
                    const float v = slant > 0.0f ? at(i0) * (1.0f - f) + at(i0 + 1) * f : at(col);
                    const size_t px = (static_cast<size_t>(b.ay + row) * kAtlasWidth +
                                       static_cast<size_t>(b.ax + col)) *
                                      4;
                    rgba[px + 3] = static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 255.0f)));
                }
            }
        }
        atlas->glyphs.emplace(b.cp, g);
    }
    atlas->texture = std::make_shared<Texture>(kAtlasWidth, height, std::move(rgba));
    return atlas;
}

}  // namespace orbit
