#include "server/RedisStorage.h"

#include <hiredis/hiredis.h>

#include "server/Log.h"

namespace orbit::server {

namespace {

constexpr const char* kModule = "redis";
constexpr const char* kStream = "orbit:verify";
constexpr const char* kGroup = "verifiers";
constexpr const char* kDailySecret = "orbit:daily-secret";
/// A run handed to a verifier this long ago without an acknowledgement goes to another.
constexpr const char* kRetakeAfterMs = "60000";

std::string DeviceKey(const std::string& id) {
    return "orbit:device:" + id;
}
std::string RunKey(const std::string& id) {
    return "orbit:run:" + id;
}
std::string BoardKey(const std::string& board) {
    return "orbit:board:" + board;
}
std::string BestKey(const std::string& board) {
    return "orbit:best:" + board;
}

std::string Text(const redisReply* r) {
    return r && (r->type == REDIS_REPLY_STRING || r->type == REDIS_REPLY_STATUS)
               ? std::string(r->str, r->len)
               : "";
}

bool IsNil(const redisReply* r) {
    return !r || r->type == REDIS_REPLY_NIL;
}

/// Takes a run's content hash, gives it an id, stores it and puts it on the stream, at once.
constexpr const char* kQueueScript = R"(
if redis.call('SET', KEYS[1], '', 'NX') == false then return false end
local id = tostring(redis.call('INCR', 'orbit:runs:next'))
redis.call('SET', KEYS[1], id)
redis.call('HSET', 'orbit:run:' .. id, 'device', ARGV[1], 'claim', ARGV[2], 'replay', ARGV[3],
           'state', 'queued')
redis.call('XADD', KEYS[2], '*', 'run', id)
return id
)";

/// Bumped by every write that may change what a board shows, in the same script as the write:
/// the top rows an API process keeps are good while it stands.
constexpr const char* kBoardsVersion = "orbit:boards:version";

/// Records a verdict, moves an accepted run onto the board "all" (and its day's, given as the
/// sixth and seventh keys) where it is its device's best, and acknowledges the stream's entry, at
/// once.
constexpr const char* kFinishScript = R"(
redis.call('HSET', KEYS[1], 'state', 'done', 'reason', ARGV[1], 'score', ARGV[2])
local function keep(board, best)
  local old = redis.call('ZSCORE', board, ARGV[3])
  if old == false or tonumber(ARGV[2]) > tonumber(old) then
    redis.call('ZADD', board, ARGV[2], ARGV[3])
    redis.call('HSET', best, ARGV[3], ARGV[4])
  end
end
if ARGV[1] == '' then
  keep(KEYS[2], KEYS[3])
  if #KEYS == 7 then keep(KEYS[6], KEYS[7]) end
end
if ARGV[6] ~= '' then redis.call('XACK', KEYS[4], ARGV[5], ARGV[6]) end
redis.call('INCR', KEYS[5])
return 1
)";

/// Renames a device and bumps the boards' version, at once.
constexpr const char* kRenameScript = R"(
redis.call('HSET', KEYS[1], 'name', ARGV[1])
redis.call('INCR', KEYS[2])
return 1
)";

/// Rows of a board with their names, in one round trip: ranks ARGV[2] to ARGV[3] counted from 0,
/// or, when ARGV[1] names a device, ARGV[2] rows either side of its own. The first rank and the
/// boards' version come first, then each row's device, score and name.
constexpr const char* kRowsScript = R"(
local first, last = tonumber(ARGV[2]), tonumber(ARGV[3])
if ARGV[1] ~= '' then
  local rank = redis.call('ZREVRANK', KEYS[1], ARGV[1])
  if not rank then return {} end
  first, last = math.max(0, rank - first), rank + first
end
local rows = redis.call('ZREVRANGE', KEYS[1], first, last, 'WITHSCORES')
local out = {first, redis.call('GET', KEYS[2]) or ''}
for i = 1, #rows, 2 do
  out[#out + 1] = rows[i]
  out[#out + 1] = rows[i + 1]
  out[#out + 1] = redis.call('HGET', 'orbit:device:' .. rows[i], 'name') or ''
end
return out
)";

}  // namespace

void RedisStorage::ReplyFree::operator()(redisReply* r) const {
    freeReplyObject(r);
}

RedisStorage::RedisStorage(const std::string& address) {
    const size_t colon = address.rfind(':');
    if (colon == std::string::npos)
        throw StorageError("--redis takes HOST:PORT");
    host_ = address.substr(0, colon);
    port_ = std::atoi(address.c_str() + colon + 1);
    try {
        Command({"XGROUP", "CREATE", kStream, kGroup, "0", "MKSTREAM"});
    } catch (const StorageError& e) {
        if (std::string(e.what()).find("BUSYGROUP") == std::string::npos)
            throw;
    }
}

RedisStorage::~RedisStorage() {
    for (redisContext* c : idle_)
        redisFree(c);
}

redisContext* RedisStorage::Connect() {
    redisContext* c = redisConnect(host_.c_str(), port_);
    if (!c || c->err) {
        const std::string message = "cannot reach " + host_ + ":" + std::to_string(port_) + ": " +
                                    (c ? c->errstr : "out of memory");
        redisFree(c);
        LogLine(kModule, message);
        throw StorageError(message);
    }
    return c;
}

RedisStorage::Reply RedisStorage::Command(const std::vector<std::string>& args) {
    return std::move(Pipeline({args})[0]);
}

std::vector<RedisStorage::Reply> RedisStorage::Pipeline(
    const std::vector<std::vector<std::string>>& commands) {
    redisContext* c = nullptr;
    {
        std::lock_guard lock(mutex_);
        if (!idle_.empty()) {
            c = idle_.back();
            idle_.pop_back();
        }
    }
    if (!c)
        c = Connect();
    for (const std::vector<std::string>& args : commands) {
        std::vector<const char*> argv;
        std::vector<size_t> lengths;
        for (const std::string& a : args) {
            argv.push_back(a.data());
            lengths.push_back(a.size());
        }
        redisAppendCommandArgv(c, static_cast<int>(args.size()), argv.data(), lengths.data());
    }
    std::vector<Reply> replies;
    for (size_t i = 0; i < commands.size(); ++i) {
        void* reply = nullptr;
        if (redisGetReply(c, &reply) != REDIS_OK) {
            const std::string message = std::string("connection lost: ") + c->errstr;
            redisFree(c);
            LogLine(kModule, message);
            throw StorageError(message);
        }
        replies.emplace_back(static_cast<redisReply*>(reply));
    }
    {
        std::lock_guard lock(mutex_);
        idle_.push_back(c);
    }
    for (size_t i = 0; i < replies.size(); ++i)
        if (replies[i]->type == REDIS_REPLY_ERROR) {
            const std::string message(replies[i]->str, replies[i]->len);
            if (message.find("BUSYGROUP") == std::string::npos)
                LogLine(kModule, commands[i][0] + ": " + message);
            throw StorageError(message);
        }
    return replies;
}

void RedisStorage::AddDevice(const DeviceRecord& device) {
    Command({"HSET", DeviceKey(device.id), "name", device.name, "public_key", device.publicKey});
}

std::optional<DeviceRecord> RedisStorage::FindDevice(const std::string& id) {
    // A device of before has its old "key" and no "public_key": it signs nothing now.
    const Reply r = Command({"HMGET", DeviceKey(id), "name", "public_key"});
    if (r->elements != 2 || IsNil(r->element[0]))
        return std::nullopt;
    return DeviceRecord{id, Text(r->element[0]), Text(r->element[1])};
}

void RedisStorage::SetName(const std::string& id, const std::string& name) {
    Command({"EVAL", kRenameScript, "2", DeviceKey(id), kBoardsVersion, name});
}

bool RedisStorage::RememberSignature(const std::string& signature, long long keepSeconds) {
    const Reply r = Command(
        {"SET", "orbit:signature:" + signature, "", "NX", "EX", std::to_string(keepSeconds)});
    return !IsNil(r.get());
}

std::string RedisStorage::KeepDailySecret(const std::string& made) {
    const std::vector<Reply> r =
        Pipeline({{"SET", kDailySecret, made, "NX"}, {"GET", kDailySecret}});
    return Text(r[1].get());
}

std::optional<std::string> RedisStorage::QueueRun(const std::string& device,
                                                  const std::string& contentHash, long long claim,
                                                  const std::string& replay) {
    const Reply r = Command({"EVAL", kQueueScript, "2", "orbit:runhash:" + contentHash, kStream,
                             device, std::to_string(claim), replay});
    if (IsNil(r.get()))
        return std::nullopt;
    return Text(r.get());
}

std::optional<QueuedRun> RedisStorage::LoadRun(const redisReply* entries) {
    if (!entries || entries->type != REDIS_REPLY_ARRAY || entries->elements == 0)
        return std::nullopt;
    const redisReply* entry = entries->element[0];
    if (entry->type != REDIS_REPLY_ARRAY || entry->elements != 2 || IsNil(entry->element[1]) ||
        entry->element[1]->elements != 2)
        return std::nullopt;
    QueuedRun run;
    run.ticket = Text(entry->element[0]);
    run.id = Text(entry->element[1]->element[1]);
    const Reply fields = Command({"HMGET", RunKey(run.id), "device", "claim", "replay"});
    if (fields->elements != 3 || IsNil(fields->element[0]))
        return std::nullopt;
    run.device = Text(fields->element[0]);
    run.claim = std::atoll(Text(fields->element[1]).c_str());
    run.replay = Text(fields->element[2]);
    return run;
}

std::optional<QueuedRun> RedisStorage::NextRun(const std::string& consumer,
                                               std::chrono::milliseconds wait) {
    const Reply stale =
        Command({"XAUTOCLAIM", kStream, kGroup, consumer, kRetakeAfterMs, "0-0", "COUNT", "1"});
    if (stale->elements >= 2)
        if (auto run = LoadRun(stale->element[1]))
            return run;
    const Reply fresh = Command({"XREADGROUP", "GROUP", kGroup, consumer, "COUNT", "1", "BLOCK",
                                 std::to_string(wait.count()), "STREAMS", kStream, ">"});
    if (IsNil(fresh.get()) || fresh->elements == 0 || fresh->element[0]->elements != 2)
        return std::nullopt;
    return LoadRun(fresh->element[0]->element[1]);
}

void RedisStorage::FinishRun(const QueuedRun& run, Reason reason, long long score,
                             const std::string& daily) {
    std::vector<std::string> args{"EVAL",          kFinishScript,  "5",     RunKey(run.id),
                                  BoardKey("all"), BestKey("all"), kStream, kBoardsVersion};
    if (!daily.empty()) {
        args[2] = "7";
        args.push_back(BoardKey(daily));
        args.push_back(BestKey(daily));
    }
    args.insert(args.end(), {std::string(Code(reason)), std::to_string(score), run.device, run.id,
                             kGroup, run.ticket});
    Command(args);
}

std::optional<RunOutcome> RedisStorage::Outcome(const std::string& runId) {
    const Reply r = Command({"HMGET", RunKey(runId), "state", "reason", "score", "device"});
    if (r->elements != 4 || Text(r->element[0]) != "done")
        return std::nullopt;
    RunOutcome outcome{FromCode(Text(r->element[1])), std::atoll(Text(r->element[2]).c_str()), 0};
    if (outcome.reason == Reason::None) {
        const Reply rank = Command({"ZREVRANK", BoardKey("all"), Text(r->element[3])});
        outcome.rank = IsNil(rank.get()) ? 0 : rank->integer + 1;
    }
    return outcome;
}

RedisStorage::Page RedisStorage::Rows(const std::string& board, const std::string& device,
                                      long long first, long long last) {
    const Reply r = Command({"EVAL", kRowsScript, "2", BoardKey(board), kBoardsVersion, device,
                             std::to_string(first), std::to_string(last)});
    Page page;
    if (r->type != REDIS_REPLY_ARRAY || r->elements < 2)
        return page;
    const long long from = r->element[0]->integer;
    page.version = Text(r->element[1]);
    for (size_t i = 2; i + 2 < r->elements; i += 3)
        page.rows.push_back({from + static_cast<long long>(page.rows.size()) + 1,
                             Text(r->element[i + 2]), std::atoll(Text(r->element[i + 1]).c_str()),
                             Text(r->element[i])});
    return page;
}

std::vector<BoardRow> RedisStorage::Top(const std::string& board, int limit) {
    // Reads far outnumber writes: a version check is one GET, where the rows take a script.
    const std::string version = Text(Command({"GET", kBoardsVersion}).get());
    const std::pair<std::string, int> key{board, limit};
    {
        std::lock_guard lock(topsMutex_);
        const auto kept = tops_.find(key);
        if (kept != tops_.end() && kept->second.version == version)
            return kept->second.rows;
    }
    Page page = Rows(board, "", 0, limit - 1);
    std::lock_guard lock(topsMutex_);
    tops_[key] = page;
    return std::move(page.rows);
}

std::vector<BoardRow> RedisStorage::Around(const std::string& board, const std::string& device,
                                           int radius) {
    return Rows(board, device, radius, 0).rows;
}

std::optional<std::string> RedisStorage::ReplayAt(const std::string& board, long long rank) {
    const Reply at =
        Command({"ZREVRANGE", BoardKey(board), std::to_string(rank - 1), std::to_string(rank - 1)});
    if (at->elements != 1)
        return std::nullopt;
    const Reply run = Command({"HGET", BestKey(board), Text(at->element[0])});
    if (IsNil(run.get()))
        return std::nullopt;
    const Reply replay = Command({"HGET", RunKey(Text(run.get())), "replay"});
    if (IsNil(replay.get()))
        return std::nullopt;
    return Text(replay.get());
}

}  // namespace orbit::server
