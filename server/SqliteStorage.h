#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>

#include "server/Storage.h"

struct sqlite3;

namespace orbit::server {

/// The storage in one SQLite file, written through a write-ahead log with full syncs: a commit
/// is on the disk when it returns. Each call takes a connection of its own from a fixed pool, so
/// reads run side by side; several processes may share the file.
class SqliteStorage final : public Storage {
public:
    explicit SqliteStorage(const std::string& path);
    ~SqliteStorage() override;
    SqliteStorage(const SqliteStorage&) = delete;
    SqliteStorage& operator=(const SqliteStorage&) = delete;

    void AddDevice(const DeviceRecord& device) override;
    std::optional<DeviceRecord> FindDevice(const std::string& id) override;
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
    QueueState Queue() override;
    Durability Durable() const override { return {}; }
    std::string BestRunOf(const std::string& board, const std::string& device) override;
    bool RemoveRun(const std::string& runId) override;
    bool BanDevice(const std::string& id) override;
    bool DeleteDevice(const std::string& id) override;
    std::optional<DeviceData> ExportDevice(const std::string& id) override;
    void Backup(const std::string& path) override;

private:
    class Connection;
    class Statement;
    class Lease;
    /// A connection from the pool, opened when none is idle.
    std::unique_ptr<Connection> Take();
    void Give(std::unique_ptr<Connection> connection);
    std::optional<QueuedRun> TakeRun(const std::string& consumer);
    /// `device`'s row on `board`, its name left out; nothing when it has none.
    std::optional<BoardRow> RowOf(Connection& db, const std::string& board,
                                  const std::string& device);

    std::string path_;
    std::mutex mutex_;
    std::condition_variable available_;
    size_t open_ = 0;
    std::vector<std::unique_ptr<Connection>> idle_;
};

}  // namespace orbit::server
