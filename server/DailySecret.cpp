/*
 * Supplies the secret behind the daily challenges, from a file or from the storage. A secret from
 * a file fills `secret_` at construction; otherwise the first call of `Bytes` fetches it and later
 * calls return the copy.
 */
#include "server/DailySecret.h"

#include <fstream>
#include <iterator>

#include "server/Crypto.h"
#include "server/Log.h"

namespace orbit::server {

namespace {
constexpr const char* kModule = "daily";
constexpr size_t kMadeSecretBytes = 32;
}  // namespace

std::optional<std::string> ReadDailySecretFile(const std::string& path, std::string& error) {
    std::ifstream file(path, std::ios::binary);
    std::string secret(std::istreambuf_iterator<char>(file), {});
    if (!file.is_open() || file.bad()) {
        error = "--daily-secret-file: cannot read \"" + path + "\"";
        return std::nullopt;
    }
    // A secret written with an editor or echo ends its line.
    if (secret.ends_with('\n'))
        secret.pop_back();
    // Together with the step above this drops one CRLF. The length is checked afterwards, so 15
    // bytes and a line end are too few.
    if (secret.ends_with('\r'))
        secret.pop_back();
    if (secret.size() < kMinDailySecret) {
        error = "--daily-secret-file: \"" + path + "\" holds fewer than " +
                std::to_string(kMinDailySecret) + " bytes; a daily secret takes at least that";
        return std::nullopt;
    }
    return secret;
}

DailySecret::DailySecret(Storage& storage, std::string fromFile)
    : storage_(storage), secret_(std::move(fromFile)) {}

// The lock is held during the storage call, so threads that arrive together wait for one fetch. A
// failure leaves `secret_` empty, and the next call tries again.
std::string DailySecret::Bytes() {
    std::lock_guard lock(mutex_);
    if (!secret_.empty())
        return secret_;
    // The random value is only an offer: the storage answers with the secret it already keeps, if
    // there is one.
    const std::optional<std::string> kept =
        FromHex(storage_.KeepDailySecret(RandomHex(kMadeSecretBytes)));
    if (!kept || kept->size() < kMinDailySecret) {
        const std::string message = "the daily secret kept in the storage is damaged";
        LogLine(kModule, message);
        throw StorageError(message);
    }
    secret_ = *kept;
    return secret_;
}

}  // namespace orbit::server
