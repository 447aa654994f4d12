#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "server/Reason.h"

namespace orbit::server {

/// The storage could not do what was asked (its file, its connection); the request fails. Each is
/// counted in the metrics.
class StorageError : public std::runtime_error {
public:
    explicit StorageError(const std::string& what);
};

struct DeviceRecord {
    std::string id;
    std::string name;
    /// The Ed25519 public key its requests are checked with, in hex: it signs nothing itself.
    /// Empty for a device of the older kind, whose key checked a shared secret.
    std::string publicKey;
    bool banned = false;  ///< its runs are refused and on no board
};

struct BoardRow {
    long long rank = 0;
    std::string name;
    long long score = 0;
    std::string device;
};

/// A run offered for verification, and what decides who may send it.
struct NewRun {
    std::string device;
    std::string address;   ///< where the request came from
    std::string identity;  ///< what the verifier plays (`RunIdentity`)
    /// The world seed it plays, which belongs to the first device that sent a run of it; empty
    /// for a daily run, whose seed is everyone's.
    std::string seed;
    std::string board;  ///< a daily run's day's board, else empty
    long long claim = 0;
    std::string replay;
};

/// How many runs may wait for their verdicts at once.
struct WaitingCaps {
    long long perDevice = 3;
    long long perAddress = 20;
};

/// What came of offering a run: refused (`copied`, `duplicate`, `rate_limited`), or the run's id:
/// a run queued now, or the one the device sent before with the same identity.
struct Offered {
    Reason refused = Reason::None;
    std::string id;
};

/// A run waiting to be verified.
struct QueuedRun {
    std::string id;
    std::string device;
    long long claim = 0;
    std::string replay;
    std::string board;   ///< a daily run's day's board, else empty
    std::string ticket;  ///< the queue's own handle of it, to acknowledge it by
};

/// The runs waiting to be verified: how many, and how long the oldest has waited.
struct QueueState {
    long long runs = 0;
    double oldestSeconds = 0;
};

/// Whether an acknowledged write survives a crash of the storage; else `warning` says why not.
struct Durability {
    bool durable = true;
    std::string warning;
};

enum class RunState { Queued, Accepted, Refused };

/// Where a run stands. Once accepted: its score, its device's rank on its board (its day's for a
/// daily run, else "all") and on "all"; once refused, why.
struct RunStatus {
    std::string id;
    RunState state = RunState::Queued;
    Reason reason = Reason::None;
    long long score = 0;
    std::string board = "all";
    long long rank = 0;
    long long allRank = 0;
};

/// A run as stored, for a device's export.
struct StoredRun {
    std::string id;
    std::string state;   ///< "queued", "taken" or "done"
    std::string reason;  ///< the verdict's code once done; empty when accepted
    long long claim = 0;
    long long score = 0;
    std::string replay;
};

/// All that is stored of a device.
struct DeviceData {
    DeviceRecord device;
    std::vector<StoredRun> runs;
    std::vector<std::pair<std::string, BoardRow>> rows;  ///< each board it is on, and its row
};

/// Told of runs' verdicts as they are recorded, from any thread.
class VerdictListener {
public:
    virtual ~VerdictListener() = default;
    /// The runs whose verdicts are waited for now.
    virtual std::vector<std::string> Waited() = 0;
    /// `runId`'s verdict is recorded (told at least once; maybe again).
    virtual void Verdict(const std::string& runId) = 0;
};

/// Devices, runs, the verification queue and the boards. Every write is durable when the call
/// returns. Safe from any thread. Boards rank by score, best first; equal scores by who reached
/// them first.
class Storage {
public:
    virtual ~Storage() = default;

    virtual void AddDevice(const DeviceRecord& device) = 0;
    virtual std::optional<DeviceRecord> FindDevice(const std::string& id) = 0;
    virtual void SetName(const std::string& id, const std::string& name) = 0;
    /// Remembers a signature for `keepSeconds`; false when it was already there.
    virtual bool RememberSignature(const std::string& signature, long long keepSeconds) = 0;
    /// The daily secret kept (hex), keeping `made` first when there is none yet: every process
    /// sharing the storage gets the same.
    virtual std::string KeepDailySecret(const std::string& made) = 0;

    /// Offers a run, at once: refused `duplicate` when another device sent a run of this identity,
    /// else its id when this device did (queued again when it was refused `mismatch` and
    /// claims another score now); refused `copied` when its seed is another device's,
    /// `rate_limited` when its device or address has as many runs waiting as `caps` allow; else
    /// queued, its seed kept as its device's.
    virtual Offered OfferRun(const NewRun& run, const WaitingCaps& caps) = 0;
    /// The next queued run for `consumer` to verify, waiting up to `wait` for one. A run taken
    /// by a verifier that stopped before finishing it is handed out again.
    virtual std::optional<QueuedRun> NextRun(const std::string& consumer,
                                             std::chrono::milliseconds wait) = 0;
    /// Records a run's verdict and tells the verdicts' listeners. An accepted run enters the board
    /// "all", and its day's, on each where it is its device's best, unless it is a daily run
    /// holding one of `marks` (`InputMarks`) that another device's accepted run of that day
    /// holds: then it is refused `copied`. A refused run keeps only its identity, claim and
    /// reason. Returns the verdict kept.
    virtual Reason FinishRun(const QueuedRun& run, Reason reason, long long score,
                             const std::vector<uint64_t>& marks) = 0;
    /// Where the run stands; nothing for an unknown id.
    virtual std::optional<RunStatus> Status(const std::string& runId) = 0;
    /// Tells `listener` of the verdicts of the runs it waits for from now on, whichever process
    /// records them; nullptr: tells no one. `listener` must outlive its time here.
    virtual void ListenForVerdicts(VerdictListener* listener) = 0;

    virtual std::vector<BoardRow> Top(const std::string& board, int limit) = 0;
    /// Up to `radius` rows either side of `device`'s, its own included; empty when it has none.
    virtual std::vector<BoardRow> Around(const std::string& board, const std::string& device,
                                         int radius) = 0;
    /// The replay file behind the row at `rank`.
    virtual std::optional<std::string> ReplayAt(const std::string& board, long long rank) = 0;

    /// Asks the storage itself, so it also tells whether it can be reached.
    virtual QueueState Queue() = 0;
    virtual Durability Durable() const = 0;

    // The operator's: rare, so they may walk every board or run.
    /// The id of the run behind `device`'s row on `board`; empty when it has none.
    virtual std::string BestRunOf(const std::string& board, const std::string& device) = 0;
    /// Removes a run and its replay from the storage and from every board it is on; false when
    /// there is no such run.
    virtual bool RemoveRun(const std::string& runId) = 0;
    /// Takes the device's rows off every board and refuses its runs from now on; false when
    /// there is no such device.
    virtual bool BanDevice(const std::string& id) = 0;
    /// Removes the device and everything stored of it; false when there is no such device.
    virtual bool DeleteDevice(const std::string& id) = 0;
    virtual std::optional<DeviceData> ExportDevice(const std::string& id) = 0;
    /// Drops the replays nothing shows any longer: those of refused runs, and of accepted runs
    /// queued before `before` (unix seconds) that are no board's row (a ghost or a download is
    /// always of a row's run). Queued runs, and the rows' replays, are kept. Returns how many.
    virtual long long DropReplays(long long before) = 0;
    /// A consistent copy of the whole storage in the file `path`, taken while it serves; throws
    /// `StorageError` where the storage cannot (Redis keeps its own files).
    virtual void Backup(const std::string& path) = 0;
};

/// Where the storage is and how to reach it.
struct StorageTarget {
    std::string db;     ///< the SQLite file, used when `redis` is empty
    std::string redis;  ///< HOST:PORT
    std::string redisPassword;
    /// Runs on a redis-server that keeps no append-only file, warning of it.
    bool allowVolatileRedis = false;
};

/// The storage `target` names. Throws `StorageError` when it cannot be opened, or when Redis would
/// lose acknowledged writes and that is not allowed.
std::unique_ptr<Storage> OpenStorage(const StorageTarget& target);

}  // namespace orbit::server
