#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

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
    Offered OfferRun(const NewRun& run, const WaitingCaps& caps) override;
    std::optional<QueuedRun> NextRun(const std::string& consumer,
                                     std::chrono::milliseconds wait) override;
    Reason FinishRun(const QueuedRun& run, Reason reason, long long score,
                     const std::vector<uint64_t>& marks) override;
    std::optional<RunStatus> Status(const std::string& runId) override;
    /// A verdict of this process is told as it is recorded; one of another process sharing the
    /// file within a quarter of a second, by one thread for all the runs waited for.
    void ListenForVerdicts(VerdictListener* listener) override;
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
    long long DropReplays(long long before) override;
    void Backup(const std::string& path) override;

private:
    class Connection;
    class Statement;
    class Lease;
    /// A connection from the pool, opened when none is idle.
    std::unique_ptr<Connection> Take();
    void Give(std::unique_ptr<Connection> connection);
    std::optional<QueuedRun> TakeRun(const std::string& consumer);
    /// A device's place on a board: its rank, its best score and the run that first reached it.
    struct Placed {
        long long rank;
        long long score;
        long long run;
    };
    /// `device`'s place on `board`; nothing when it has none.
    std::optional<Placed> RowOf(Connection& db, const std::string& board,
                                const std::string& device);
    /// `rate_limited` when `run`'s device or address has as many runs waiting as `caps` allow.
    Reason Capped(Connection& db, const NewRun& run, const WaitingCaps& caps);
    /// Whether another device's accepted run of `run`'s day holds one of `marks`.
    bool CopiesADaily(Connection& db, const QueuedRun& run, const std::vector<uint64_t>& marks);
    /// Until the storage closes: tells the listener of the verdicts other connections recorded.
    void WatchVerdicts();

    std::string path_;
    std::mutex mutex_;
    std::condition_variable available_;
    size_t open_ = 0;
    std::vector<std::unique_ptr<Connection>> idle_;
    std::mutex listenMutex_;
    std::condition_variable closing_;
    VerdictListener* listener_ = nullptr;
    bool closed_ = false;
    std::thread watcher_;
};

}  // namespace orbit::server
