#pragma once

#include <mutex>
#include <optional>
#include <string>

#include "server/Storage.h"

namespace orbit::server {

/// The shortest daily secret taken from a file.
inline constexpr size_t kMinDailySecret = 16;

/// The secret of a `--daily-secret-file`: the file's bytes, a final line end aside. Nothing, and
/// `error` says why, when the file cannot be read or holds fewer than 16 bytes.
std::optional<std::string> ReadDailySecretFile(const std::string& path, std::string& error);

/// The secret the daily challenges are made from, so that nobody can tell a day's before it
/// comes: the file's when one was given, else 32 random bytes made on first use and kept in the
/// storage, where every process sharing it finds the same. Never logged. Safe from any thread.
class DailySecret {
public:
    /// `fromFile` empty: the storage's.
    DailySecret(Storage& storage, std::string fromFile);
    /// The secret's bytes; throws `StorageError` while the storage cannot give it.
    std::string Bytes();

private:
    Storage& storage_;
    std::mutex mutex_;
    std::string secret_;
};

}  // namespace orbit::server
