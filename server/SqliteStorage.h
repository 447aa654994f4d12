#pragma once

#include <mutex>

#include "server/Storage.h"

struct sqlite3;

namespace orbit::server {

/// The storage in one SQLite file, written through a write-ahead log with full syncs: a commit
/// is on the disk when it returns. Each call takes a connection of its own from a pool, so reads
/// run side by side; several processes may share the file.
class SqliteStorage final : public Storage {
public:
    explicit SqliteStorage(const std::string& path);
    ~SqliteStorage() override;
    SqliteStorage(const SqliteStorage&) = delete;
    SqliteStorage& operator=(const SqliteStorage&) = delete;

    void AddDevice(const Device& device) override;
    std::optional<Device> FindDevice(const std::string& id) override;
    void SetName(const std::string& id, const std::string& name) override;
    bool RememberSignature(const std::string& signature, long long keepSeconds) override;
    std::string KeepDailySecret(const std::string& made) override;
    std::optional<std::string> QueueRun(const std::string& device, const std::string& contentHash,
                                        long long claim, const std::string& replay) override;
    std::optional<QueuedRun> NextRun(const std::string& consumer,
                                     std::chrono::milliseconds wait) override;
    void FinishRun(const QueuedRun& run, Reason reason, long long score,
                   const std::string& daily) override;
    std::optional<RunOutcome> Outcome(const std::string& runId) override;
    std::vector<BoardRow> Top(const std::string& board, int limit) override;
    std::vector<BoardRow> Around(const std::string& board, const std::string& device,
                                 int radius) override;
    std::optional<std::string> ReplayAt(const std::string& board, long long rank) override;

private:
    class Statement;
    class Lease;
    /// A connection from the pool, opened when none is idle.
    sqlite3* Take();
    void Give(sqlite3* db);
    std::optional<QueuedRun> TakeRun(const std::string& consumer);
    /// The 1-based rank of `device` on `board`, or 0 when it has no row.
    long long RankOf(sqlite3* db, const std::string& board, const std::string& device);
    std::vector<BoardRow> Rows(sqlite3* db, const std::string& board, long long offset, int limit);

    std::string path_;
    std::mutex mutex_;
    std::vector<sqlite3*> idle_;
};

}  // namespace orbit::server
