/*
 * Checks a request's signature: first the time window, then the hex of key and signature, and last
 * the Ed25519 verification.
 */
#include "server/Signature.h"

#include <cstdlib>

#include "platform/net/DeviceSigner.h"
#include "server/Crypto.h"

namespace orbit::server {

bool SignatureHolds(const SignedHeaders& headers, std::string_view publicKeyHex,
                    std::string_view method, std::string_view pathWithQuery, std::string_view body,
                    long long now) {
    // A time exactly 300 seconds off still passes; 301 does not.
    if (std::llabs(headers.time - now) > kSignatureWindow)
        return false;
    const std::optional<std::string> key = FromHex(publicKeyHex);
    const std::optional<std::string> signature = FromHex(headers.signature);
    return key && signature &&
           Ed25519Verify(*key, SignedText(method, pathWithQuery, headers.time, body), *signature);
}

}  // namespace orbit::server
