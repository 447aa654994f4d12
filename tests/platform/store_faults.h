#pragma once

#include <atomic>

struct sqlite3_vfs;

namespace orbit::test {

/// The machine's disk as SQLite sees it, with faults on demand: while one lives it is SQLite's
/// default file system, so every connection opened after it is made goes through it.
class FaultyDisk {
public:
    FaultyDisk();
    ~FaultyDisk();
    FaultyDisk(const FaultyDisk&) = delete;
    FaultyDisk& operator=(const FaultyDisk&) = delete;

    /// Every write to a file fails with this SQLite result code (SQLITE_FULL for a full disk,
    /// SQLITE_IOERR_WRITE for a failing one); 0 lets writes through again.
    void FailWrites(int code) { failWrites_ = code; }
    /// The process kills itself (SIGKILL) right after the n-th sync of a journal from now on has
    /// completed: the moment a commit has become durable.
    void KillAfterJournalSyncs(int n) { killAfterSyncs_ = n; }

private:
    friend struct FaultyFile;
    sqlite3_vfs* real_;
    sqlite3_vfs* vfs_;
    std::atomic<int> failWrites_{0};
    std::atomic<int> killAfterSyncs_{0};
};

}  // namespace orbit::test
