/*
 * Turns bytes into Base64 text and back. Encoding packs three bytes into a 24-bit number and cuts
 * it into four digits; decoding rebuilds that number four digits at a time and gives nothing
 * unless the text is what the encoder would have written.
 */
#include "platform/net/Base64.h"

namespace orbit {

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

/// The value of a Base64 digit, -1 for any other character.
int Digit(char c) {
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    return c == '+' ? 62 : c == '/' ? 63 : -1;
}

}  // namespace

std::string Base64(std::span<const uint8_t> bytes) {
    std::string text;
    // Four digits for each group of three bytes begun: 4 bytes give (4 + 2) / 3 * 4 = 8.
    text.reserve((bytes.size() + 2) / 3 * 4);
    size_t i = 0;
    // Written as i + 2 so that fewer than two bytes cannot wrap the unsigned size.
    for (; i + 2 < bytes.size(); i += 3) {
        const uint32_t n = static_cast<uint32_t>(bytes[i]) << 16 |
                           static_cast<uint32_t>(bytes[i + 1]) << 8 | bytes[i + 2];
        for (int shift = 18; shift >= 0; shift -= 6)
            text += kAlphabet[(n >> shift) & 63];
    }
    const size_t left = bytes.size() - i;
    if (left > 0) {
        // The missing bytes count as zero: "M" becomes 0x4D0000 and so "TQ==", "Ma" becomes
        // "TWE=".
        const uint32_t n = static_cast<uint32_t>(bytes[i]) << 16 |
                           (left == 2 ? static_cast<uint32_t>(bytes[i + 1]) << 8 : 0u);
        text += kAlphabet[(n >> 18) & 63];
        text += kAlphabet[(n >> 12) & 63];
        text += left == 2 ? kAlphabet[(n >> 6) & 63] : '=';
        text += '=';
    }
    return text;
}

std::string Base64(std::string_view bytes) {
    return Base64({reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()});
}

std::optional<std::string> FromBase64(std::string_view text) {
    if (text.size() % 4 != 0)
        return std::nullopt;
    std::string bytes;
    bytes.reserve(text.size() / 4 * 3);
    for (size_t i = 0; i < text.size(); i += 4) {
        const bool last = i + 4 == text.size();
        uint32_t n = 0;
        int padding = 0;
        for (size_t j = 0; j < 4; ++j) {
            const char c = text[i + j];
            // Padding may fill only the last two places of the last group; a "=" elsewhere reaches
            // Digit and is refused.
            if (c == '=' && last && j >= 2) {
                ++padding;
                n <<= 6;
                continue;
            }
            // After a "=" no digit may follow, so "TQ=x" is refused.
            const int digit = padding > 0 ? -1 : Digit(c);
            if (digit < 0)
                return std::nullopt;
            n = n << 6 | static_cast<uint32_t>(digit);
        }
        // Leftover bits in the last digit would let many texts stand for the same bytes.
        if ((padding == 1 && (n & 0xff) != 0) || (padding == 2 && (n & 0xffff) != 0))
            return std::nullopt;
        bytes += static_cast<char>(n >> 16);
        if (padding < 2)
            bytes += static_cast<char>(n >> 8 & 0xff);
        if (padding < 1)
            bytes += static_cast<char>(n & 0xff);
    }
    return bytes;
}

}  // namespace orbit
