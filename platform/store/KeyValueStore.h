#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace orbit {

class Log;

/// One stored value: an integer or a float, under its key.
struct StoredEntry {
    std::string key;
    bool isFloat = false;
    int32_t intValue = 0;
    float floatValue = 0.0f;
};

/// The persistent key–value store of 32-bit integers and floats. Every write is durable when the
/// call returns; a failed write leaves the previous value in place and is logged.
class KeyValueStore {
public:
    virtual ~KeyValueStore() = default;
    virtual int32_t GetInt(std::string_view key, int32_t fallback = 0) const = 0;
    virtual void SetInt(std::string_view key, int32_t value) = 0;
    virtual float GetFloat(std::string_view key, float fallback = 0.0f) const = 0;
    virtual void SetFloat(std::string_view key, float value) = 0;
    virtual bool HasKey(std::string_view key) const = 0;
    /// Every stored value, ordered by key (a snapshot of the saved game).
    virtual std::vector<StoredEntry> Entries() const = 0;
};

/// Result of opening a store file.
struct StoreOpenResult {
    std::unique_ptr<KeyValueStore> store;  ///< null when the store could not be opened at all
    std::string error;                     ///< why it failed; empty on success
    std::string setAside;                  ///< where a damaged file was moved, empty when none was
};

/// Opens (or creates) the SQLite store at `path`; ":memory:" gives an in-memory store.
/// A damaged or unreadable file is logged once with its path, renamed to
/// "<path>.damaged-YYYYMMDD-HHMMSS" and replaced by a fresh store.
StoreOpenResult OpenSqliteStore(const std::string& path, Log& log);

/// The per-user data folder of the game (SDL_GetPrefPath on the device; XDG data home on Linux),
/// created when missing; it ends with a path separator. Empty when it cannot be found or created.
std::string DefaultDataFolder();

}  // namespace orbit
