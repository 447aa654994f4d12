#pragma once

#include <mutex>

#include "server/Storage.h"

struct sqlite3;

namespace orbit::server {

/// The storage in one SQLite file, written through a write-ahead log with full syncs: a commit
/// is on the disk when it returns. Several processes may share the file.
class SqliteStorage final : public Storage {
public:
    explicit SqliteStorage(const std::string& path);
    ~SqliteStorage() override;
    SqliteStorage(const SqliteStorage&) = delete;
    SqliteStorage& operator=(const SqliteStorage&) = delete;

    void AddDevice(const Device& device) override;
    std::optional<Device> FindDevice(const std::string& id) override;
    void SetName(const std::string& id, const std::string& name) override;
    bool RememberSignature(const std::string& signature, long long expires) override;
    std::optional<std::string> QueueRun(const std::string& device, const std::string& contentHash,
                                        long long claim, const std::string& replay) override;
    std::optional<QueuedRun> NextRun(const std::string& consumer,
                                     std::chrono::milliseconds wait) override;
    void FinishRun(const QueuedRun& run, Reason reason, long long score) override;
    std::optional<RunOutcome> Outcome(const std::string& runId) override;
    std::vector<BoardRow> Top(const std::string& board, int limit) override;
    std::vector<BoardRow> Around(const std::string& board, const std::string& device,
                                 int radius) override;
    std::optional<std::string> ReplayAt(const std::string& board, long long rank) override;

private:
    class Statement;
    void Execute(const char* sql);
    std::optional<QueuedRun> TakeRun(const std::string& consumer);
    /// The 1-based rank of `device` on `board`, or 0 when it has no row.
    long long RankOf(const std::string& board, const std::string& device);
    std::vector<BoardRow> Rows(const std::string& board, long long offset, int limit);

    sqlite3* db_ = nullptr;
    std::mutex mutex_;
};

}  // namespace orbit::server
