/*
 * Makes Ed25519 keys and signatures with OpenSSL for builds outside the browser. `MakeKey` and
 * `Sign` do their work inside the call and queue a closure that holds the finished result; `Poll`
 * later runs those closures in the order they were queued. Keys pass in and out as hex and are
 * OpenSSL objects only within one call.
 */
#ifndef __EMSCRIPTEN__

#include <openssl/evp.h>

#include <deque>
#include <memory>

#include "platform/net/DeviceSigner.h"
#include "platform/net/Sha256.h"

namespace orbit {

namespace {

using Key = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;

/// The private key whose seed `hex` spells; empty when it spells none.
Key PrivateKey(const std::string& hex) {
    // Checked first because `std::stoi` below throws on a pair that is not hex, and 64 digits fill
    // `seed` exactly.
    if (!IsHex(hex, 64))
        return {nullptr, EVP_PKEY_free};
    unsigned char seed[32];
    for (size_t i = 0; i < 32; ++i)
        seed[i] = static_cast<unsigned char>(std::stoi(hex.substr(2 * i, 2), nullptr, 16));
    return {EVP_PKEY_new_raw_private_key(EVP_PKEY_ED25519, nullptr, seed, sizeof seed),
            EVP_PKEY_free};
}

std::optional<DeviceKey> NewKey() {
    EVP_PKEY* made = nullptr;
    std::unique_ptr<EVP_PKEY_CTX, decltype(&EVP_PKEY_CTX_free)> ctx(
        EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr), EVP_PKEY_CTX_free);
    if (!ctx || EVP_PKEY_keygen_init(ctx.get()) != 1 || EVP_PKEY_keygen(ctx.get(), &made) != 1)
        return std::nullopt;
    // Owns the new key from here on, so the early return below frees it too.
    const Key key(made, EVP_PKEY_free);
    uint8_t seed[32];
    uint8_t pub[32];
    size_t seedSize = sizeof seed;
    size_t pubSize = sizeof pub;
    if (EVP_PKEY_get_raw_private_key(key.get(), seed, &seedSize) != 1 ||
        EVP_PKEY_get_raw_public_key(key.get(), pub, &pubSize) != 1)
        return std::nullopt;
    return DeviceKey{Hex({seed, seedSize}), Hex({pub, pubSize})};
}

std::optional<std::string> SignWith(const std::string& privateKey, const std::string& message) {
    const Key key = PrivateKey(privateKey);
    if (!key)
        return std::nullopt;
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    uint8_t signature[64];
    size_t size = sizeof signature;
    // Ed25519 does its own hashing, so no digest is named and the whole message goes through one
    // call. `size` enters as the buffer's room and leaves as the signature's length.
    if (!ctx || EVP_DigestSignInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) != 1 ||
        EVP_DigestSign(ctx.get(), signature, &size,
                       reinterpret_cast<const unsigned char*>(message.data()), message.size()) != 1)
        return std::nullopt;
    return Hex({signature, size});
}

/// OpenSSL answers at once; the answers still wait for `Poll`, as the page's do.
class OpenSslSigner final : public DeviceSigner {
public:
    void MakeKey(Made done) override {
        // `NewKey()` runs while the closure is built; only the delivery waits.
        ready_.push_back([done = std::move(done), key = NewKey()] { done(key); });
    }
    void Sign(const std::string& privateKey, std::string message, Signed done) override {
        ready_.push_back([done = std::move(done), signature = SignWith(privateKey, message)] {
            done(signature);
        });
    }
    void Poll() override {
        // The queue is swapped out first, so a callback may ask for another key or signature: its
        // answer lands in `ready_` for the next `Poll` and does not disturb this loop.
        std::deque<std::function<void()>> ready;
        ready.swap(ready_);
        for (const auto& answer : ready)
            answer();
    }

private:
    std::deque<std::function<void()>> ready_;
};

}  // namespace

std::unique_ptr<DeviceSigner> DeviceSigner::Make() {
    return std::make_unique<OpenSslSigner>();
}

}  // namespace orbit

#endif
