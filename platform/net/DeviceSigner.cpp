/*
 * Builds the exact text that a request signature covers, with the body reduced to its hash so the
 * text stays short.
 */
#include "platform/net/DeviceSigner.h"

#include "platform/net/Sha256.h"

namespace orbit {

std::string SignedText(std::string_view method, std::string_view pathWithQuery, long long unixTime,
                       std::string_view body) {
    std::string text;
    text.append(method).append("\n").append(pathWithQuery).append("\n");
    text.append(std::to_string(unixTime)).append("\n").append(Hex(Sha256(body)));
    return text;
}

}  // namespace orbit
