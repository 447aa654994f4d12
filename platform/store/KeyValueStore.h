#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace orbit {

class Log;

/// Why a write did not land, or why the game plays on a saved game in memory.
enum class StoreFailure {
    None,
    DiskFull,
    DiskError,
    Busy,
    ReadOnly,
    Damaged,
    NoPermission,
    InUse,
    NotAFile,
    BadFolder,
    Other
};

/// The failure as the player is told it: "the disk is full"; empty for `None`.
std::string_view Describe(StoreFailure failure);

/// One stored value: an integer or a float, under its key.
struct StoredEntry {
    std::string key;
    bool isFloat = false;
    int32_t intValue = 0;
    float floatValue = 0.0f;
};

/// How far what this process wrote reached the disk.
struct SaveState {
    /// Why progress is not (all) saved: the latest failed write's reason, kept once any write
    /// failed, or why the game plays on a saved game in memory; `None` while every write landed.
    StoreFailure failure = StoreFailure::None;
    /// Keys whose latest value written by this process is not on disk.
    int unsaved = 0;
    /// The game plays on a saved game in memory: nothing it writes reaches the disk.
    bool inMemory = false;
    bool Saved() const { return failure == StoreFailure::None; }
};

/// The persistent key–value store of 32-bit integers and floats. Every write is durable when the
/// call returns; a failed write leaves the file's previous value in place, is logged once per kind
/// of failure until a write succeeds again, and stands in `LastWriteFailure()` and `Saving()`. Its
/// value is kept: reads give it, and the next write that lands writes it too, with every other
/// value not saved yet. A stored value that cannot be read as kept (of the other type, out of
/// range, not a finite float) reads as absent and is logged once.
class KeyValueStore {
public:
    /// One integer of a write that lands whole or not at all.
    struct IntEntry {
        std::string_view key;
        int32_t value;
    };

    virtual ~KeyValueStore() = default;
    virtual int32_t GetInt(std::string_view key, int32_t fallback = 0) const = 0;
    virtual void SetInt(std::string_view key, int32_t value) = 0;
    /// Writes every entry in one commit: after a crash or a failure either all of them are stored
    /// or none is. Entries that did not land are kept as a failed single write is.
    virtual void SetInts(std::span<const IntEntry> entries) = 0;
    /// The stored float, or `fallback` when absent, of the other type, NaN or infinite.
    virtual float GetFloat(std::string_view key, float fallback = 0.0f) const = 0;
    virtual void SetFloat(std::string_view key, float value) = 0;
    virtual bool HasKey(std::string_view key) const = 0;

    /// Runs `body`, whose reads see what the file holds and whose writes land in one commit,
    /// whole or not at all: a read-modify-write of stored values. False when it did not land; its
    /// writes are then dropped, and reads give the values as they were.
    virtual bool Transaction(const std::function<void()>& body) = 0;

    /// The failure of the latest write; `None` when it succeeded.
    virtual StoreFailure LastWriteFailure() const = 0;
    /// What of this process's writes reached the disk.
    virtual SaveState Saving() const = 0;
    /// Where failures are logged from now on (the world's log, once the world exists).
    virtual void SetLog(Log& log) = 0;
    /// Every stored value, ordered by key (a snapshot of the saved game).
    virtual std::vector<StoredEntry> Entries() const = 0;
};

/// Why a file could not serve as the store and was set aside.
enum class SetAsideReason { None, Damaged, UnsupportedFormat, ForeignDatabase };

/// What is wrong with a file set aside for `reason`: "is damaged".
std::string_view Describe(SetAsideReason reason);

/// Result of opening a store file.
struct StoreOpenResult {
    std::unique_ptr<KeyValueStore> store;  ///< null when the store could not be opened at all
    std::string error;                     ///< why it failed; empty on success
    std::string setAside;  ///< where an unusable file was moved, empty when none was
    SetAsideReason reason = SetAsideReason::None;
    /// Why the store could not be opened, as SQLite and the system named it; `Other` when they
    /// named nothing more precise, `None` on success.
    StoreFailure failure = StoreFailure::None;
};

/// Opens (or creates) the SQLite store at `path`; ":memory:" gives an in-memory store.
/// A file that cannot serve as the store (damaged, of a format this build cannot read, one that is
/// no database, or another program's database) is logged once with its path, renamed to
/// "<path>.<reason>-YYYYMMDD-HHMMSS" (reason "damaged", "unsupported" or "foreign") and replaced
/// by a fresh store; it is never overwritten.
StoreOpenResult OpenSqliteStore(const std::string& path, Log& log);

/// The per-user data folder of the game (SDL_GetPrefPath on the device; XDG data home on Linux),
/// created when missing; it ends with a path separator. Empty when it cannot be found or created.
std::string DefaultDataFolder();

}  // namespace orbit
