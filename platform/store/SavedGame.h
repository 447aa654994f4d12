#pragma once

#include <memory>
#include <string>

#include "platform/store/KeyValueStore.h"

namespace orbit {

class Log;

/// An advisory lock on a file, held while the object lives (and by nothing else: it goes with
/// the process).
class FileLock {
public:
    enum class Outcome { Held, TakenByAnother, NoLockFile };

    FileLock() = default;
    ~FileLock();
    FileLock(FileLock&& other) noexcept;
    FileLock& operator=(FileLock&& other) noexcept;

    /// Takes the lock on `path` (created when missing) without waiting.
    Outcome Take(const std::string& path);
    bool Held() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

/// The player's saved game, "orbit-rush.db" in the data folder, for one game at a time.
struct SavedGame {
    /// Held while the game plays on the file; declared first, so it is let go after the store.
    FileLock lock;
    std::unique_ptr<KeyValueStore> store;
    /// The file the game's other tables (the local leaderboard) go in: the saved game's, or
    /// ":memory:" while the game plays in memory.
    std::string tablesPath;
    /// What the player is told at the start (stderr, and on screen by the caller): which file was
    /// set aside, or why progress will not be saved; empty when all is well.
    std::string notice;
    /// What the screen tells at the start: the damaged file kept, by name; empty when none was.
    std::string told;
};

/// Opens the saved game in `folder` for this process alone: a second copy of the game on the
/// same folder (the lock "orbit-rush.db.lock" is taken) plays on a fresh game in memory. When the
/// file cannot be written (a full disk, a read-only file or folder, no permission) the game
/// plays on a copy in memory of what the file holds (fresh when it cannot be read); the reason
/// is logged and stands in `Saving()`, and every few seconds a write tries to put the values
/// written since back into the file, losing nothing stored there before. Null `store` only when
/// not even a store in memory could be made.
SavedGame OpenSavedGame(const std::string& folder, Log& log);

}  // namespace orbit
