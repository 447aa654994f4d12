/*
 * Turns a UTF-8 string into a flat list of code points, each stamped with the style in force where
 * it stands. One loop walks the bytes: at a '<' it tries the span up to the next '>' as a tag that
 * changes a running Style, and otherwise it decodes one character and appends it with a copy of
 * that Style. A refused tag leaves the Style untouched, and its characters take the same decoding
 * path as plain text.
 */
#include "platform/ui/RichText.h"

#include <utility>

namespace orbit {

namespace {

// Decodes one UTF-8 sequence at `i`, advancing it; invalid bytes decode as U+FFFD.
char32_t DecodeUtf8(std::string_view s, size_t& i) {
    // The cast matters where char is signed: a byte such as 0xE2 would be negative and pass for
    // ASCII below.
    const auto byte = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char b0 = byte(i);
    int extra = 0;
    char32_t cp = 0;
    if (b0 < 0x80) {
        ++i;
        return b0;
    } else if ((b0 & 0xE0) == 0xC0) {
        extra = 1;
        cp = b0 & 0x1F;
    } else if ((b0 & 0xF0) == 0xE0) {
        extra = 2;
        cp = b0 & 0x0F;
    } else if ((b0 & 0xF8) == 0xF0) {
        extra = 3;
        cp = b0 & 0x07;
    } else {
        ++i;
        return 0xFFFD;
    }
    if (i + static_cast<size_t>(extra) >= s.size()) {
        i = s.size();
        return 0xFFFD;
    }
    for (int k = 1; k <= extra; ++k) {
        const unsigned char b = byte(i + static_cast<size_t>(k));
        if ((b & 0xC0) != 0x80) {
            // Stops at the offending byte without consuming it, so C3 41 gives U+FFFD and then
            // 'A'.
            i += static_cast<size_t>(k);
            return 0xFFFD;
        }
        // Each continuation byte adds six bits: E2 82 AC goes 0x2, 0x82, 0x20AC.
        cp = (cp << 6) | (b & 0x3F);
    }
    i += static_cast<size_t>(extra) + 1;
    return cp;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// "#rrggbb" or "#rrggbbaa".
bool ParseColor(std::string_view v, Vec4& out) {
    if ((v.size() != 7 && v.size() != 9) || v[0] != '#')
        return false;
    // Alpha keeps its 1 when only six digits are given.
    float channels[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    for (size_t c = 0; c * 2 + 1 < v.size(); ++c) {
        const int hi = HexDigit(v[1 + c * 2]);
        const int lo = HexDigit(v[2 + c * 2]);
        if (hi < 0 || lo < 0)
            return false;
        channels[c] = static_cast<float>(hi * 16 + lo) / 255.0f;
    }
    out = Vec4(channels[0], channels[1], channels[2], channels[3]);
    return true;
}

struct Style {
    // Open tags are counted, so closing an inner bold leaves the outer one in force.
    int bold = 0;
    int italic = 0;
    bool hasColor = false;
    Vec4 color{1.0f};
};

// Applies the tag `tag` (between '<' and '>') to `style`; false when it is not a tag we know.
// Colours do not nest: </color> returns to the label's colour.
bool ApplyTag(std::string_view tag, Style& style) {
    if (tag == "b")
        return ++style.bold, true;
    if (tag == "i")
        return ++style.italic, true;
    if (tag == "/b")
        return style.bold > 0 ? (--style.bold, true) : false;
    if (tag == "/i")
        return style.italic > 0 ? (--style.italic, true) : false;
    // With no colour set this returns false, so a stray closing tag is shown as text.
    if (tag == "/color")
        return std::exchange(style.hasColor, false);
    if (tag.starts_with("color=")) {
        Vec4 c;
        if (!ParseColor(tag.substr(6), c))
            return false;
        style.hasColor = true;
        style.color = c;
        return true;
    }
    return false;
}

}  // namespace

void ParseRichText(std::string_view text, bool rich, std::vector<StyledChar>& out) {
    out.clear();
    Style style;
    size_t i = 0;
    while (i < text.size()) {
        if (rich && text[i] == '<') {
            const size_t close = text.find('>', i + 1);
            if (close != std::string_view::npos &&
                ApplyTag(text.substr(i + 1, close - i - 1), style)) {
                i = close + 1;
                continue;
            }
        }
        // A refused '<' is consumed alone; the scan resumes right behind it and can still find a
        // valid tag inside the refused span.
        const char32_t cp = DecodeUtf8(text, i);
        const uint8_t bits = static_cast<uint8_t>((style.bold > 0 ? kStyleBold : 0) |
                                                  (style.italic > 0 ? kStyleItalic : 0));
        out.push_back({cp, bits, style.hasColor, style.color});
    }
}

}  // namespace orbit
