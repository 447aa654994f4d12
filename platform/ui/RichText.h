#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/scene/Math.h"

namespace orbit {

/// Style bits of a character.
enum FontStyleBits : uint8_t { kStyleBold = 1, kStyleItalic = 2 };

/// One character of a text with its style.
struct StyledChar {
    char32_t codepoint;
    uint8_t style;  ///< `FontStyleBits`
    bool hasColor;  ///< a <color> tag set `color`; otherwise the label's colour applies
    Vec4 color;
};

/// Decodes UTF-8 `text` into `out` (cleared first). With `rich`, the tags <b>, <i>, <color=#rrggbb>
/// and <color=#rrggbbaa> and their closing tags set the style and are dropped; anything else that
/// looks like a tag is kept as text. Invalid UTF-8 bytes become U+FFFD.
void ParseRichText(std::string_view text, bool rich, std::vector<StyledChar>& out);

}  // namespace orbit
