/*
 * Turns byte strings into digests, MACs, signature checks and random tokens by way of OpenSSL, and
 * bytes into hex and back. Raw values travel in std::string with their size, so they may hold zero
 * bytes; the hex forms are the raw results passed through Hex. No state is kept between calls.
 */
#include "server/Crypto.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>
#include <openssl/sha.h>

#include <cassert>
#include <memory>
#include <vector>

namespace orbit::server {

std::string Hex(std::string_view bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    // Read as unsigned, so that a byte of 0x80 or more still gives indexes of 0 to 15: 0xAF gives
    // 10 and 15, hence "af".
    for (unsigned char c : bytes) {
        out += kDigits[c >> 4];
        out += kDigits[c & 15];
    }
    return out;
}

std::optional<std::string> FromHex(std::string_view hex) {
    if (hex.size() % 2 != 0)
        return std::nullopt;
    // Takes just the digits Hex writes: "4f" becomes 4 * 16 + 15 = 79, while "4F" gives -1 and so
    // nothing. Empty input is an empty string, not nothing.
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
    // Room for the longest digest OpenSSL has; HMAC sets length to the 32 bytes that SHA-256
    // fills.
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()),
         reinterpret_cast<const unsigned char*>(message.data()), message.size(), digest, &length);
    return std::string(reinterpret_cast<const char*>(digest), length);
}

std::string HmacSha256Hex(std::string_view key, std::string_view message) {
    return Hex(HmacSha256(key, message));
}

bool Ed25519Verify(std::string_view publicKey, std::string_view message,
                   std::string_view signature) {
    // Raw Ed25519 keys and signatures have fixed sizes, so other lengths are refused before
    // OpenSSL reads them.
    if (publicKey.size() != 32 || signature.size() != 64)
        return false;
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(
        EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr,
                                    reinterpret_cast<const unsigned char*>(publicKey.data()),
                                    publicKey.size()),
        EVP_PKEY_free);
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    // No digest is named because Ed25519 hashes the message itself. Only 1 is a match: 0 and
    // negative results both give false.
    return key && ctx &&
           EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) == 1 &&
           EVP_DigestVerify(ctx.get(), reinterpret_cast<const unsigned char*>(signature.data()),
                            signature.size(),
                            reinterpret_cast<const unsigned char*>(message.data()),
                            message.size()) == 1;
}

std::string RandomHex(size_t bytes) {
    std::vector<unsigned char> buffer(bytes);
    const int ok = RAND_bytes(buffer.data(), static_cast<int>(bytes));
    assert(ok == 1);
    (void)ok;
    return Hex(std::string_view(reinterpret_cast<const char*>(buffer.data()), bytes));
}

bool ConstantTimeEqual(std::string_view a, std::string_view b) {
    // CRYPTO_memcmp reads a.size() bytes of both, so the sizes have to match first.
    return a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

}  // namespace orbit::server
