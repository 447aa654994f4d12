/*
 * Builds and checks request signatures: Sign joins the request's parts into one text and keys a
 * hash over it, and SignatureHolds recomputes that for the request received.
 */
#include "server/Signature.h"

#include <cstdlib>

#include "server/Crypto.h"

namespace orbit::server {

std::string SigningKeyHex(std::string_view secret) {
    return Sha256Hex(secret);
}

std::string Sign(std::string_view keyHex, std::string_view method, std::string_view pathWithQuery,
                 long long time, std::string_view body) {
    std::string text;
    text.append(method).append("\n").append(pathWithQuery).append("\n");
    text.append(std::to_string(time)).append("\n").append(Sha256Hex(body));
    return HmacSha256Hex(FromHex(keyHex).value_or(""), text);
}

bool SignatureHolds(const SignedHeaders& headers, std::string_view keyHex, std::string_view method,
                    std::string_view pathWithQuery, std::string_view body, long long now) {
    // The window runs both ways and includes its edge: 300 seconds early or late passes, 301 does
    // not.
    if (std::llabs(headers.time - now) > kSignatureWindow)
        return false;
    // Signs with the time from the headers, not `now`, because the device signed its own.
    return ConstantTimeEqual(Sign(keyHex, method, pathWithQuery, headers.time, body),
                             headers.signature);
}

}  // namespace orbit::server
