/*
 * Wraps OpenSSL's digest, HMAC and random calls so that callers pass views and get strings, which
 * hold raw bytes and may contain zeros. The hex variants pass the raw results through `Hex`, and
 * `FromHex` turns such text back into bytes. Nothing is kept between calls.
 */
#include "server/Crypto.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>
#include <openssl/sha.h>

#include <cassert>
#include <vector>

namespace orbit::server {

std::string Hex(std::string_view bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (unsigned char c : bytes) {
        // The high four bits come first: byte 0x3f gives digits 3 and 15, "3f". With a signed `c`,
        // bytes from 0x80 up would index before the table.
        out += kDigits[c >> 4];
        out += kDigits[c & 15];
    }
    return out;
}

std::optional<std::string> FromHex(std::string_view hex) {
    if (hex.size() % 2 != 0)
        return std::nullopt;
    // Upper-case digits give -1 too, so "3F" is refused while "3f" becomes 3 * 16 + 15 = 63.
    auto digit = [](char c) {
        return c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
    };
    std::string out;
    for (size_t i = 0; i < hex.size(); i += 2) {
        const int high = digit(hex[i]);
        const int low = digit(hex[i + 1]);
        if (high < 0 || low < 0)
            return std::nullopt;
        out += static_cast<char>(high * 16 + low);
    }
    return out;
}

std::string Sha256(std::string_view data) {
    std::string digest(SHA256_DIGEST_LENGTH, '\0');
    SHA256(reinterpret_cast<const unsigned char*>(data.data()), data.size(),
           reinterpret_cast<unsigned char*>(digest.data()));
    return digest;
}

std::string Sha256Hex(std::string_view data) {
    return Hex(Sha256(data));
}

std::string HmacSha256(std::string_view key, std::string_view message) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()),
         reinterpret_cast<const unsigned char*>(message.data()), message.size(), digest, &length);
    // The buffer has room for OpenSSL's longest digest; only the first `length` bytes, 32 here,
    // belong to this one.
    return std::string(reinterpret_cast<const char*>(digest), length);
}

std::string HmacSha256Hex(std::string_view key, std::string_view message) {
    return Hex(HmacSha256(key, message));
}

std::string RandomHex(size_t bytes) {
    std::vector<unsigned char> buffer(bytes);
    const int ok = RAND_bytes(buffer.data(), static_cast<int>(bytes));
    assert(ok == 1);
    (void)ok;
    return Hex(std::string_view(reinterpret_cast<const char*>(buffer.data()), bytes));
}

bool ConstantTimeEqual(std::string_view a, std::string_view b) {
    // A difference in size ends the comparison early; a difference in contents does not.
    return a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

}  // namespace orbit::server
