#pragma once

#include <condition_variable>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "server/RedisScript.h"
#include "server/Storage.h"

struct redisContext;
struct redisReply;

namespace orbit::server {

/// The storage in Redis, shared by any number of API and verifier processes: devices as hashes,
/// each board as a sorted set, the runs to verify as a stream read by one consumer group. Writes
/// that belong together go in one script, so they land whole. Durable as the Redis server's
/// append-only file is. Each process keeps the top rows it last read of a board while the boards'
/// version, bumped by every write that may change them, stands. Heals what a restarted or flushed
/// redis-server breaks: a pooled connection found broken is replaced and its command sent once
/// more, the consumer group is made again, and a script it no longer has is sent whole.
class RedisStorage final : public Storage {
public:
    /// Connects to `target.redis` ("HOST:PORT") and reads how durable the server is: without an
    /// append-only file it throws `StorageError` unless `target.allowVolatileRedis`.
    explicit RedisStorage(const StorageTarget& target);
    ~RedisStorage() override;
    RedisStorage(const RedisStorage&) = delete;
    RedisStorage& operator=(const RedisStorage&) = delete;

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
    /// One subscription for all the runs waited for: each verdict is published; those recorded
    /// while it was lost are read once it stands again.
    void ListenForVerdicts(VerdictListener* listener) override;
    std::vector<BoardRow> Top(const std::string& board, int limit) override;
    std::vector<BoardRow> Around(const std::string& board, const std::string& device,
                                 int radius) override;
    std::optional<std::string> ReplayAt(const std::string& board, long long rank) override;
    QueueState Queue() override;
    Durability Durable() const override { return durability_; }
    std::string BestRunOf(const std::string& board, const std::string& device) override;
    bool RemoveRun(const std::string& runId) override;
    bool BanDevice(const std::string& id) override;
    bool DeleteDevice(const std::string& id) override;
    std::optional<DeviceData> ExportDevice(const std::string& id) override;
    long long DropReplays(long long before) override;
    void Backup(const std::string& path) override;

private:
    struct ReplyFree {
        void operator()(redisReply* r) const;
    };
    using Reply = std::unique_ptr<redisReply, ReplyFree>;

    /// One command on a connection of the pool; a failed one throws `StorageError`.
    Reply Command(const std::vector<std::string>& args);
    /// Several commands sent at once on one connection, their replies in order.
    std::vector<Reply> Pipeline(const std::vector<std::vector<std::string>>& commands);
    /// As `Pipeline`, error replies returned rather than thrown.
    std::vector<Reply> Exchange(const std::vector<std::vector<std::string>>& commands);
    /// `script` on `keys` and `args`, by its SHA-1 while the server has it.
    Reply Script(const RedisScript& script, const std::vector<std::string>& keys,
                 const std::vector<std::string>& args);
    /// Sends the commands on `c` and reads their replies; false when the connection failed.
    static bool Send(redisContext* c, const std::vector<std::vector<std::string>>& commands,
                     std::vector<Reply>& replies);
    /// A new connection, signed in with the password when there is one.
    redisContext* Connect();
    void MakeGroup();
    /// Every key matching `pattern`, walked with SCAN, a batch at a time.
    void Scan(const std::string& pattern,
              const std::function<void(const std::vector<std::string>&)>& batch);
    std::vector<std::string> Keys(const std::string& pattern);
    /// Runs `script` on each batch of the keys matching `pattern` (its KEYS) with `args`; the sum
    /// of what it gives.
    long long Sweep(const std::string& pattern, const RedisScript& script,
                    const std::vector<std::string>& args);
    /// Takes `device`'s rows off every board (only those of `run` unless it is empty).
    void Unrank(const std::string& device, const std::string& run);
    /// The runs of `device`, or, when `remove`, removes them with their content hashes.
    std::vector<StoredRun> RunsOf(const std::string& device, bool remove);
    Durability ReadDurability();
    /// Until the storage closes: the subscription to verdicts, made again when it is lost.
    void Subscribe();
    void Tell(const std::string& runId);
    /// Tells the verdicts of the runs waited for that are recorded already.
    void TellMissed();
    std::optional<QueuedRun> LoadRun(const redisReply* entries);
    /// A device's row on a board (its rank from 1, its score; no name); nothing when it has none.
    std::optional<BoardRow> RankOf(const std::string& board, const std::string& device);
    /// Rows of a board and the boards' version they were read at.
    struct Page {
        std::string version;
        std::vector<BoardRow> rows;
    };
    /// Ranks `first` to `last` (from 0) of `board`; or, when `device` is given, `first` rows
    /// either side of its own.
    Page Rows(const std::string& board, const std::string& device, long long first, long long last);

    std::string host_;
    int port_ = 0;
    std::string password_;
    Durability durability_;
    std::mutex mutex_;
    std::vector<redisContext*> idle_;
    std::mutex listenMutex_;
    std::condition_variable closing_;
    VerdictListener* listener_ = nullptr;
    bool closed_ = false;
    int subscribedFd_ = -1;  ///< the subscription's socket while it stands
    std::thread subscriber_;
    std::mutex topsMutex_;
    /// The last top rows read of each board and limit, the last read first, within a budget of
    /// bytes: every date names a board, so clients could ask for as many as they like.
    struct KeptTop {
        std::pair<std::string, int> key;
        Page page;
        size_t bytes;
    };
    std::list<KeptTop> tops_;
    std::map<std::pair<std::string, int>, std::list<KeptTop>::iterator> topIndex_;
    size_t topBytes_ = 0;
};

}  // namespace orbit::server
