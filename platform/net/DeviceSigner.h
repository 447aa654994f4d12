#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace orbit {

/// An Ed25519 key pair made on this device, each half as 64 lower-case hex digits: the private
/// key (its 32-byte seed) signs the device's requests and never leaves the saved game; the public
/// key is all the server keeps.
struct DeviceKey {
    std::string privateKey;
    std::string publicKey;
};

/// What a device signs for a request: METHOD "\n" PATH_WITH_QUERY "\n" TIME "\n"
/// hex(SHA-256(body)). The server checks the same text.
std::string SignedText(std::string_view method, std::string_view pathWithQuery, long long unixTime,
                       std::string_view body);

/// Makes key pairs and signs with them: OpenSSL on the desktop, the browser's WebCrypto in the
/// page (whose answers come when the browser has them). Answers come through `Poll`, on the
/// thread that calls it; nothing when the platform could not make or use the key.
class DeviceSigner {
public:
    using Made = std::function<void(std::optional<DeviceKey>)>;
    /// The signature: 128 hex digits.
    using Signed = std::function<void(std::optional<std::string>)>;

    /// The platform's signer.
    static std::unique_ptr<DeviceSigner> Make();

    virtual ~DeviceSigner() = default;
    virtual void MakeKey(Made done) = 0;
    /// Signs `message` with `privateKey` (64 hex digits).
    virtual void Sign(const std::string& privateKey, std::string message, Signed done) = 0;
    /// Delivers the answers that have come.
    virtual void Poll() = 0;
};

}  // namespace orbit
