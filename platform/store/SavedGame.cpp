/*
 * Opens the saved game under a lock and picks the store that will serve the process: the file
 * itself, or a store in memory when the file is in use elsewhere or cannot be written.
 * OpenSavedGame takes the lock first, then tries the file, and only after that fails reads what it
 * can and hands values and lock to a MemoryCopy. That wrapper sends each call to one current
 * store, notes the keys written, and moves for good to the file once a write-back commits. The
 * lock travels with whichever object may write the file.
 */
#include "platform/store/SavedGame.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <set>

#include "platform/loop/Log.h"
#include "platform/store/SqliteStore.h"

namespace orbit {

namespace {

namespace fs = std::filesystem;

constexpr const char* kFileName = "orbit-rush.db";
constexpr const char* kInMemory = ":memory:";
constexpr const char* kLogTag = "store: ";
constexpr auto kRetryEvery = std::chrono::seconds(2);

using Clock = std::chrono::steady_clock;

/// Why a saved game that could not be opened for writing cannot be written: as SQLite and the
/// system named it, except that SQLite opens a file it may not write read-only without saying why.
StoreFailure WhyNotWritable(const std::string& folder, const std::string& file,
                            StoreFailure named) {
    if (named != StoreFailure::ReadOnly)
        return named;
    // Asked before the permissions, because access() with W_OK also fails on a read-only file
    // system and would make this look like a missing permission.
    struct statvfs disk {};
    if (statvfs(folder.c_str(), &disk) == 0 && (disk.f_flag & ST_RDONLY) != 0)
        return StoreFailure::ReadOnly;
    // A file that does not exist yet is no permission problem, so its access is tested only after
    // F_OK finds it.
    if (access(folder.c_str(), W_OK) != 0 ||
        (access(file.c_str(), F_OK) == 0 && access(file.c_str(), R_OK | W_OK) != 0))
        return StoreFailure::NoPermission;
    return StoreFailure::ReadOnly;
}

/// The saved game in memory while its file cannot be written. Every write goes to memory and is
/// counted as not saved; when the values came from the file, a write at most every few seconds
/// tries to open the file again and to put the values written since into it, in one commit,
/// after which the file serves every call.
class MemoryCopy final : public KeyValueStore {
public:
    MemoryCopy(std::unique_ptr<KeyValueStore> memory, StoreFailure reason, std::string path,
               bool writeBack, FileLock lock, Log& log)
        : lock_(std::move(lock)),
          memory_(std::move(memory)),
          reason_(reason),
          path_(std::move(path)),
          writeBack_(writeBack),
          log_(&log),
          lastTry_(Clock::now()) {}

    int32_t GetInt(std::string_view key, int32_t fallback) const override {
        return Current().GetInt(key, fallback);
    }
    void SetInt(std::string_view key, int32_t value) override {
        Current().SetInt(key, value);
        Wrote(key);
    }
    // Goes through Transaction and SetInt so that each key is noted in written_, while the
    // write-back is tried once, after the whole batch.
    void SetInts(std::span<const IntEntry> entries) override {
        Transaction([&] {
            for (const IntEntry& e : entries)
                SetInt(e.key, e.value);
        });
    }
    float GetFloat(std::string_view key, float fallback) const override {
        return Current().GetFloat(key, fallback);
    }
    void SetFloat(std::string_view key, float value) override {
        Current().SetFloat(key, value);
        Wrote(key);
    }
    bool HasKey(std::string_view key) const override { return Current().HasKey(key); }
    bool Transaction(const std::function<void()>& body) override {
        // While this is set no write-back starts: moving from memory to the file inside the body
        // would split its writes between two stores.
        inTransaction_ = true;
        const bool landed = Current().Transaction(body);
        inTransaction_ = false;
        TryWriteBack();
        return landed;
    }
    StoreFailure LastWriteFailure() const override {
        return file_ ? file_->LastWriteFailure() : reason_;
    }
    SaveState Saving() const override {
        if (file_) {
            SaveState state = file_->Saving();
            // Some of what this process wrote waited in memory: it was not saved as it went.
            if (state.Saved())
                state.failure = reason_;
            return state;
        }
        SaveState state;
        state.failure = reason_;
        state.unsaved = static_cast<int>(written_.size());
        state.inMemory = true;
        return state;
    }
    void SetLog(Log& log) override {
        log_ = &log;
        Current().SetLog(log);
    }
    std::vector<StoredEntry> Entries() const override { return Current().Entries(); }

private:
    KeyValueStore& Current() const { return file_ ? *file_ : *memory_; }

    // Once the file serves, nothing is noted here, since that store keeps its own account of
    // unsaved values.
    void Wrote(std::string_view key) {
        if (file_)
            return;
        written_.emplace(key);
        if (!inTransaction_)
            TryWriteBack();
    }

    void TryWriteBack() {
        // The clock starts at construction and again at each try, failed ones included. With a try
        // at 0 s, a write at 1.5 s stays in memory, one at 2.3 s tries, and the next try comes no
        // earlier than 4.3 s. No timer runs: without a write nothing is tried.
        if (file_ || !writeBack_ || inTransaction_ || Clock::now() - lastTry_ < kRetryEvery)
            return;
        lastTry_ = Clock::now();
        // The lock may be missing because its file could not be made at the start. It must be held
        // before the file is opened, or two games could write to it.
        if (!lock_.Held() && lock_.Take(path_ + ".lock") != FileLock::Outcome::Held)
            return;
        // Tried again and again while the trouble lasts: only a success is worth a line.
        Log quiet;
        quiet.SetEcho(false);
        SqliteStore::Opened opened = SqliteStore::Open(path_, quiet);
        if (!opened.store)
            return;
        const std::vector<StoredEntry> values = memory_->Entries();
        KeyValueStore& file = *opened.store;
        const bool landed = file.Transaction([&] {
            for (const StoredEntry& e : values) {
                // Only keys written by this process go back. The copy may have been read without
                // the journal beside the file, so its other values can be older than the file's
                // and must not replace them.
                if (written_.count(e.key) == 0)
                    continue;
                if (e.isFloat)
                    file.SetFloat(e.key, e.floatValue);
                else
                    file.SetInt(e.key, e.intValue);
            }
        });
        // The opened store is dropped and written_ stays as it was, so a later try starts over
        // with the same keys and any newer ones.
        if (!landed)
            return;
        log_->Info(kLogTag + path_ + " can be written again; the " +
                   std::to_string(written_.size()) + " values written meanwhile are saved");
        // The store was opened with the local `quiet` log, which ends with this function, so it
        // gets the lasting one before it is kept.
        opened.store->SetLog(*log_);
        file_ = std::move(opened.store);
        written_.clear();
    }

    // Members are destroyed in reverse order, so this has to stay declared before file_.
    FileLock lock_;  // let go after the file is closed
    std::unique_ptr<KeyValueStore> memory_;
    std::unique_ptr<KeyValueStore> file_;
    StoreFailure reason_;
    std::string path_;
    bool writeBack_;
    Log* log_;
    Clock::time_point lastTry_;
    // Keys without values, which are read from memory_ at write-back; a key set ten times counts
    // as one unsaved value.
    std::set<std::string, std::less<>> written_;
    bool inTransaction_ = false;
};

}  // namespace

FileLock::~FileLock() {
    if (fd_ >= 0)
        close(fd_);
}

// The source is left at -1, so just one object closes the descriptor and the lock is not dropped
// early.
FileLock::FileLock(FileLock&& other) noexcept : fd_(other.fd_) {
    other.fd_ = -1;
}

FileLock& FileLock::operator=(FileLock&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0)
            close(fd_);
        fd_ = other.fd_;
        other.fd_ = -1;
    }
    return *this;
}

// Must not be called again for a path this object already holds: flock treats the second open as a
// rival and the answer would be TakenByAnother. Hence the Held() test before the retry in
// MemoryCopy.
FileLock::Outcome FileLock::Take(const std::string& path) {
    int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);  // a read-only folder may still hold it
    if (fd < 0)
        return Outcome::NoLockFile;
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        // Read before close(), which may change errno.
        const bool taken = errno == EWOULDBLOCK;
        close(fd);
        return taken ? Outcome::TakenByAnother : Outcome::NoLockFile;
    }
    // An earlier lock is let go only once the new one is held; a failed call leaves it in place.
    if (fd_ >= 0)
        close(fd_);
    fd_ = fd;
    return Outcome::Held;
}

SavedGame OpenSavedGame(const std::string& folder, Log& log) {
    SavedGame saved;
    const std::string path = (fs::path(folder) / kFileName).string();
    // Null `values` means a fresh game that is never written back. An empty list is different: the
    // file was readable but held nothing, so write-back stays on. If no memory store can be made,
    // `saved.store` stays null.
    const auto inMemory = [&](StoreFailure why, const std::vector<StoredEntry>* values) {
        StoreOpenResult memory = OpenSqliteStore(kInMemory, log);
        if (!memory.store)
            return;
        KeyValueStore& copy = *memory.store;
        if (values)
            copy.Transaction([&] {
                for (const StoredEntry& e : *values) {
                    if (e.isFloat)
                        copy.SetFloat(e.key, e.floatValue);
                    else
                        copy.SetInt(e.key, e.intValue);
                }
            });
        saved.store = std::make_unique<MemoryCopy>(std::move(memory.store), why, path,
                                                   values != nullptr, std::move(saved.lock), log);
        saved.tablesPath = kInMemory;
    };

    // Only a lock held elsewhere stops here. NoLockFile goes on, since a folder that takes no lock
    // file may still hold a readable saved game.
    if (saved.lock.Take(path + ".lock") == FileLock::Outcome::TakenByAnother) {
        saved.notice = "another copy of the game is playing on " + path +
                       "; this one plays on a fresh game in memory and saves nothing";
        log.Error(kLogTag + saved.notice);
        inMemory(StoreFailure::InUse, nullptr);
        return saved;
    }
    StoreOpenResult opened = OpenSqliteStore(path, log);
    if (opened.store) {
        if (!opened.setAside.empty()) {
            const std::string what(Describe(opened.reason));
            saved.notice = "the saved game " + path + " " + what + "; it was kept as " +
                           opened.setAside + " and a fresh one was started";
            saved.told = "The saved game " + what + ": it was kept as " +
                         fs::path(opened.setAside).filename().string() + " and a fresh one started";
        }
        saved.store = std::move(opened.store);
        saved.tablesPath = path;
        return saved;
    }
    const StoreFailure why = WhyNotWritable(folder, path, opened.failure);
    std::string problem;
    const std::optional<std::vector<StoredEntry>> values =
        SqliteStore::ReadOnly(path, log, problem);
    // The failed open may leave an empty journal and its shared memory, taking what space there
    // was; with the lock held no other copy uses them.
    std::error_code ec;
    // A journal with bytes in it may hold commits that are not yet in the file, so only one of
    // zero length is removed.
    if (saved.lock.Held() && fs::file_size(path + "-wal", ec) == 0 && !ec) {
        fs::remove(path + "-wal", ec);
        fs::remove(path + "-shm", ec);
    }
    std::string error = opened.error;
    // The notice is logged with the same tag, so "store: x" is cut to "x" to keep the tag from
    // appearing twice in the line.
    if (error.rfind(kLogTag, 0) == 0)
        error.erase(0, std::string_view(kLogTag).size());
    saved.notice = "progress will not be saved: " + std::string(Describe(why)) + " (" + error +
                   "); playing on " +
                   (values ? "the saved game as read from " + path : std::string("a fresh game")) +
                   " in memory";
    log.Error(kLogTag + saved.notice);
    inMemory(why, values ? &*values : nullptr);
    return saved;
}

}  // namespace orbit
