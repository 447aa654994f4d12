/*
 * Gives the daily secret from a file or from the storage, where it is kept as hex. DailySecret
 * asks the storage on the first call of Bytes and then holds the bytes in secret_, under its
 * mutex.
 */
#include "server/DailySecret.h"

#include "server/Crypto.h"
#include "server/Log.h"
#include "server/SecretFile.h"

namespace orbit::server {

namespace {
constexpr const char* kModule = "daily";
constexpr size_t kMadeSecretBytes = 32;
}  // namespace

std::optional<std::string> ReadDailySecretFile(const std::string& path, std::string& error) {
    std::optional<std::string> secret = ReadSecretFile("--daily-secret-file", path, error);
    if (secret && secret->size() < kMinDailySecret) {
        error = "--daily-secret-file: \"" + path + "\" holds fewer than " +
                std::to_string(kMinDailySecret) + " bytes; a daily secret takes at least that";
        return std::nullopt;
    }
    return secret;
}

DailySecret::DailySecret(Storage& storage, std::string fromFile)
    : storage_(storage), secret_(std::move(fromFile)) {}

std::string DailySecret::Bytes() {
    std::lock_guard lock(mutex_);
    if (!secret_.empty())
        return secret_;
    // A new candidate goes along with the request, but the one to use is what the storage returns.
    const std::optional<std::string> kept =
        FromHex(storage_.KeepDailySecret(RandomHex(kMadeSecretBytes)));
    if (!kept || kept->size() < kMinDailySecret) {
        const std::string message = "the daily secret kept in the storage is damaged";
        LogLine(kModule, message);
        throw StorageError(message);
    }
    // Set only after the checks, so a failure leaves it empty and the next call asks again.
    secret_ = *kept;
    return secret_;
}

}  // namespace orbit::server
