#include "platform/net/Base64.h"

namespace orbit {

std::string Base64(std::span<const uint8_t> bytes) {
    constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string text;
    text.reserve((bytes.size() + 2) / 3 * 4);
    size_t i = 0;
    for (; i + 2 < bytes.size(); i += 3) {
        const uint32_t n = static_cast<uint32_t>(bytes[i]) << 16 |
                           static_cast<uint32_t>(bytes[i + 1]) << 8 | bytes[i + 2];
        for (int shift = 18; shift >= 0; shift -= 6)
            text += kAlphabet[(n >> shift) & 63];
    }
    const size_t left = bytes.size() - i;
    if (left > 0) {
        const uint32_t n = static_cast<uint32_t>(bytes[i]) << 16 |
                           (left == 2 ? static_cast<uint32_t>(bytes[i + 1]) << 8 : 0u);
        text += kAlphabet[(n >> 18) & 63];
        text += kAlphabet[(n >> 12) & 63];
        text += left == 2 ? kAlphabet[(n >> 6) & 63] : '=';
        text += '=';
    }
    return text;
}

}  // namespace orbit
