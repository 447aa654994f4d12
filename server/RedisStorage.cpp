/*
 * Keeps devices, runs, boards and the verification queue in Redis, with Lua scripts where several
 * steps must happen as one. A run enters through OfferRun, which adds it to a stream; NextRun
 * hands it to a verifier, and FinishRun records the verdict, ranks the run, acknowledges its entry
 * and publishes its id. Command, Pipeline and Script go through Exchange, which borrows a
 * connection from a shared idle pool. A thread with its own connection subscribes to verdicts and
 * tells the listener. Top keeps rows in memory while the boards' version in Redis stands.
 */
#include "server/RedisStorage.h"

#include <hiredis/hiredis.h>
#include <sys/socket.h>

#include <algorithm>
#include <chrono>
#include <functional>

#include "server/Log.h"

namespace orbit::server {

namespace {

constexpr const char* kModule = "redis";
// This stream is the queue: each entry holds a run's id and is handed out through the consumer
// group below, to one verifier at a time.
constexpr const char* kStream = "orbit:verify";
constexpr const char* kGroup = "verifiers";
constexpr const char* kDailySecret = "orbit:daily-secret";
/// A run handed to a verifier this long ago without an acknowledgement goes to another.
constexpr const char* kRetakeAfterMs = "60000";
constexpr timeval kConnectTimeout{5, 0};
/// Longer than the verifiers' blocking read of the stream.
constexpr timeval kCommandTimeout{10, 0};
/// Where the finish script publishes each verdict's run id, for each API process's subscriber.
constexpr const char* kVerdicts = "orbit:verdicts";
/// A subscription lost is made again after this long.
constexpr auto kSubscribeAgain = std::chrono::seconds(1);

// The scripts spell out some of these prefixes themselves, such as orbit:run: and orbit:best:, so
// a prefix changed here must change there too.
std::string DeviceKey(const std::string& id) {
    return "orbit:device:" + id;
}
std::string RunKey(const std::string& id) {
    return "orbit:run:" + id;
}
std::string BoardKey(const std::string& board) {
    return "orbit:board:" + board;
}
// A hash from a device to the run that gave its row; the board itself is a sorted set of scores.
std::string BestKey(const std::string& board) {
    return "orbit:best:" + board;
}
// A hash from a mark to the device whose accepted run brought it first. A later run of another
// device with the same mark is refused as copied.
std::string MarksKey(const std::string& board) {
    return "orbit:marks:" + board;
}
// A set of run ids still without a verdict, for one device or one address; OfferRun holds its size
// against the caps.
std::string WaitingKey(const std::string& kind, const std::string& who) {
    return "orbit:waiting:" + kind + ":" + who;
}

// Nil, integers and other types give "" as well, so where nil differs from an empty string IsNil
// has to be asked. The length comes from the reply, as a value may hold zero bytes.
std::string Text(const redisReply* r) {
    return r && (r->type == REDIS_REPLY_STRING || r->type == REDIS_REPLY_STATUS)
               ? std::string(r->str, r->len)
               : "";
}

bool IsNil(const redisReply* r) {
    return !r || r->type == REDIS_REPLY_NIL;
}

/// A board's member for a device's best: the run that reached it, counted down, then the device.
/// Members of equal scores rank in reverse order of their text, so the run that reached a score
/// first ranks first. A member written before (the device id alone) is read as that device's.
constexpr const char* kMemberLua = R"(
local function member(run, device)
  return string.format('%015d', 1e15 - tonumber(run)) .. ':' .. device
end
local function memberOf(best, board, device)
  local run = redis.call('HGET', best, device)
  if run then
    local m = member(run, device)
    if redis.call('ZSCORE', board, m) then return m end
  end
  if redis.call('ZSCORE', board, device) then return device end
  return false
end
local function deviceOf(m)
  return string.match(m, ':(.*)$') or m
end
)";

/// Offers a run (`Storage::OfferRun`), at once. KEYS: its identity's, its seed's (or ""), the
/// device's and the address's waiting runs, the stream. ARGV: device, claim, replay, board,
/// address, the two caps, the time (unix seconds). Gives {refusal} or {"", id}.
const RedisScript kOfferScript(R"(
local function capped()
  return redis.call('SCARD', KEYS[3]) >= tonumber(ARGV[6]) or
         redis.call('SCARD', KEYS[4]) >= tonumber(ARGV[7])
end
local function queue(id)
  redis.call('HSET', 'orbit:run:' .. id, 'device', ARGV[1], 'claim', ARGV[2], 'replay', ARGV[3],
             'board', ARGV[4], 'address', ARGV[5], 'state', 'queued', 'reason', '', 'hash',
             KEYS[1], 'queued_at', ARGV[8])
  redis.call('SADD', KEYS[3], id)
  redis.call('SADD', KEYS[4], id)
  redis.call('XADD', KEYS[5], '*', 'run', id)
end
local known = redis.call('GET', KEYS[1])
if known then
  local f = redis.call('HMGET', 'orbit:run:' .. known, 'device', 'reason', 'claim')
  if f[1] ~= ARGV[1] then return {'duplicate'} end
  if f[2] ~= 'mismatch' or f[3] == ARGV[2] then return {'', known} end
  if capped() then return {'rate_limited'} end
  queue(known)
  return {'', known}
end
if KEYS[2] ~= '' then
  local owner = redis.call('GET', KEYS[2])
  if owner and owner ~= ARGV[1] then return {'copied'} end
end
if capped() then return {'rate_limited'} end
local id = tostring(redis.call('INCR', 'orbit:runs:next'))
redis.call('SET', KEYS[1], id)
if KEYS[2] ~= '' then redis.call('SET', KEYS[2], ARGV[1], 'NX') end
queue(id)
return {'', id}
)");

/// Bumped by every write that may change what a board shows, in the same script as the write:
/// the top rows an API process keeps are good while it stands.
constexpr const char* kBoardsVersion = "orbit:boards:version";
/// What the kept top rows may take: some thousands of boards' tops.
constexpr size_t kTopCacheBytes = 4 << 20;

/// Records a verdict (`Storage::FinishRun`), at once, and publishes the run's id. KEYS: the run's,
/// the board "all" and its bests, the stream, the boards' version, and for a daily run its day's
/// board, its bests and its marks. ARGV: reason, score, device, run id, group, ticket, then the
/// marks. Gives the verdict kept.
const RedisScript kFinishScript((std::string(kMemberLua) + R"(
local reason, device, run = ARGV[1], ARGV[3], ARGV[4]
if reason == '' and #KEYS == 8 then
  for i = 7, #ARGV do
    local owner = redis.call('HGET', KEYS[8], ARGV[i])
    if owner and owner ~= device then reason = 'copied' break end
  end
end
redis.call('HSET', KEYS[1], 'state', 'done', 'reason', reason, 'score', ARGV[2])
local address = redis.call('HGET', KEYS[1], 'address') or ''
redis.call('SREM', 'orbit:waiting:device:' .. device, run)
redis.call('SREM', 'orbit:waiting:address:' .. address, run)
local function keep(board, best)
  local old = memberOf(best, board, device)
  local score = old and redis.call('ZSCORE', board, old)
  if old == false or tonumber(ARGV[2]) > tonumber(score) then
    if old then redis.call('ZREM', board, old) end
    redis.call('ZADD', board, ARGV[2], member(run, device))
    redis.call('HSET', best, device, run)
  end
end
if reason == '' then
  keep(KEYS[2], KEYS[3])
  if #KEYS == 8 then
    keep(KEYS[6], KEYS[7])
    for i = 7, #ARGV do redis.call('HSETNX', KEYS[8], ARGV[i], device) end
  end
else
  redis.call('HDEL', KEYS[1], 'replay')
end
if ARGV[6] ~= '' then
  redis.call('XACK', KEYS[4], ARGV[5], ARGV[6])
  redis.call('XDEL', KEYS[4], ARGV[6])
end
redis.call('INCR', KEYS[5])
redis.call('PUBLISH', 'orbit:verdicts', run)
return reason
)")
                                    .c_str());

/// A device's rank (from 0) and score on a board, or false. KEYS: the board, its bests. ARGV: the
/// device.
const RedisScript kRankScript((std::string(kMemberLua) + R"(
local m = memberOf(KEYS[2], KEYS[1], ARGV[1])
return m and {redis.call('ZREVRANK', KEYS[1], m), redis.call('ZSCORE', KEYS[1], m)}
)")
                                  .c_str());

/// Renames a device and bumps the boards' version, at once.
const RedisScript kRenameScript(R"(
redis.call('HSET', KEYS[1], 'name', ARGV[1])
redis.call('INCR', KEYS[2])
return 1
)");

/// Rows of a board with their names, in one round trip: ranks ARGV[2] to ARGV[3] counted from 0,
/// or, when ARGV[1] names a device, ARGV[2] rows either side of its own. KEYS: the board, the
/// boards' version, the board's bests. The first rank and the boards' version come first, then
/// each row's device, score and name.
const RedisScript kRowsScript((std::string(kMemberLua) + R"(
local first, last = tonumber(ARGV[2]), tonumber(ARGV[3])
if ARGV[1] ~= '' then
  local m = memberOf(KEYS[3], KEYS[1], ARGV[1])
  local rank = m and redis.call('ZREVRANK', KEYS[1], m)
  if not rank then return {} end
  first, last = math.max(0, rank - first), rank + first
end
local rows = redis.call('ZREVRANGE', KEYS[1], first, last, 'WITHSCORES')
local out = {first, redis.call('GET', KEYS[2]) or ''}
for i = 1, #rows, 2 do
  local device = deviceOf(rows[i])
  out[#out + 1] = device
  out[#out + 1] = rows[i + 1]
  out[#out + 1] = redis.call('HGET', 'orbit:device:' .. device, 'name') or ''
end
return out
)")
                                  .c_str());

/// Takes a device's row off one board, only when it is the run ARGV[2]'s unless that is empty,
/// and bumps the boards' version: at once, so that no verdict lands between.
const RedisScript kUnrankScript((std::string(kMemberLua) + R"(
if ARGV[2] ~= '' and redis.call('HGET', KEYS[2], ARGV[1]) ~= ARGV[2] then return 0 end
local m = memberOf(KEYS[2], KEYS[1], ARGV[1])
if not m or redis.call('ZREM', KEYS[1], m) == 0 then return 0 end
redis.call('HDEL', KEYS[2], ARGV[1])
redis.call('INCR', KEYS[3])
return 1
)")
                                    .c_str());

/// Drops the replays of the runs KEYS (run keys) nothing shows (`Storage::DropReplays`). ARGV:
/// the time before which a run is old. Gives how many.
const RedisScript kDropReplaysScript(R"(
local dropped = 0
for _, key in ipairs(KEYS) do
  local f = redis.call('HMGET', key, 'state', 'reason', 'queued_at', 'device', 'board')
  if f[1] == 'done' and f[4] and redis.call('HEXISTS', key, 'replay') == 1 then
    local run = string.sub(key, #'orbit:run:' + 1)
    local ranked = redis.call('HGET', 'orbit:best:all', f[4]) == run or
        (f[5] and f[5] ~= '' and redis.call('HGET', 'orbit:best:' .. f[5], f[4]) == run)
    local old = tonumber(f[3] or '0') < tonumber(ARGV[1])
    if f[2] ~= '' or (old and not ranked) then
      redis.call('HDEL', key, 'replay')
      dropped = dropped + 1
    end
  end
end
return dropped
)");

/// Frees the seeds among KEYS (seed keys) that the device ARGV[1] holds. Gives how many.
const RedisScript kFreeSeedsScript(R"(
local freed = 0
for _, key in ipairs(KEYS) do
  if redis.call('GET', key) == ARGV[1] then
    redis.call('DEL', key)
    freed = freed + 1
  end
end
return freed
)");

/// Removes the device ARGV[1]'s marks from the day's marks KEYS. Gives how many.
const RedisScript kDropMarksScript(R"(
local dropped = 0
for _, key in ipairs(KEYS) do
  local marks = redis.call('HGETALL', key)
  for i = 1, #marks, 2 do
    if marks[i + 1] == ARGV[1] then
      redis.call('HDEL', key, marks[i])
      dropped = dropped + 1
    end
  end
end
return dropped
)");

// Cut off a key to get the board's name, "all" from "orbit:board:all"; it must match BoardKey.
constexpr std::string_view kBoardPrefix = "orbit:board:";

// This process's wall clock, kept with a run as `queued_at`, which DropReplays compares with its
// limit.
long long UnixNow() {
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

}  // namespace

// Frees the nested elements too, so a pointer into a reply is good only while the outermost Reply
// lives.
void RedisStorage::ReplyFree::operator()(redisReply* r) const {
    freeReplyObject(r);
}

RedisStorage::RedisStorage(const StorageTarget& target) : password_(target.redisPassword) {
    const std::string& address = target.redis;
    // The last colon counts, so a host may hold colons itself: "::1:6379" gives the host "::1" and
    // the port 6379.
    const size_t colon = address.rfind(':');
    if (colon == std::string::npos)
        throw StorageError("--redis takes HOST:PORT");
    host_ = address.substr(0, colon);
    port_ = std::atoi(address.c_str() + colon + 1);
    try {
        durability_ = ReadDurability();
        // Refused unless the caller allowed it; a server that counts as durable but has a warning
        // is let through, with the warning logged below.
        if (!durability_.durable && !target.allowVolatileRedis)
            throw StorageError(durability_.warning +
                               "; turn it on (appendonly yes, appendfsync always) or, to run "
                               "anyway, start with --allow-volatile-redis");
        if (!durability_.warning.empty())
            LogWarning(kModule, durability_.warning);
        MakeGroup();
    } catch (const StorageError&) {
        // The destructor does not run when a constructor throws, so connections already in the
        // pool are freed here.
        for (redisContext* c : idle_)
            redisFree(c);
        throw;
    }
}

RedisStorage::~RedisStorage() {
    {
        std::lock_guard lock(listenMutex_);
        // The subscriber may be in one of three places: still connecting, where it checks
        // `closed_` later; reading, where the shut socket ends its read; or pausing between
        // attempts, where the notification wakes it.
        closed_ = true;
        // Only shut, not closed: the subscriber still uses the context and frees it itself.
        if (subscribedFd_ >= 0)
            shutdown(subscribedFd_, SHUT_RDWR);
        closing_.notify_all();
    }
    // Joined with the lock released, since the thread takes it on its way out.
    if (subscriber_.joinable())
        subscriber_.join();
    for (redisContext* c : idle_)
        redisFree(c);
}

Durability RedisStorage::ReadDurability() {
    // Exchange and not Pipeline, because an error reply is judged here: a server may forbid CONFIG
    // and still work.
    const std::vector<Reply> r =
        Exchange({{"CONFIG", "GET", "appendonly"}, {"CONFIG", "GET", "appendfsync"}});
    const auto value = [](const Reply& reply) {
        // CONFIG GET answers with the setting's name and then its value; anything else counts as
        // an empty value.
        return reply->type == REDIS_REPLY_ARRAY && reply->elements == 2 ? Text(reply->element[1])
                                                                        : std::string();
    };
    // Comes before the general error below, because without the password later commands would fail
    // as well. It stops the start even where a volatile server is allowed.
    if (r[0]->type == REDIS_REPLY_ERROR && std::string_view(r[0]->str).starts_with("NOAUTH"))
        throw StorageError("the redis-server at " + host_ + ":" + std::to_string(port_) +
                           " asks for a password: give it with --redis-password-file");
    // Not being able to tell counts as not durable.
    if (r[0]->type == REDIS_REPLY_ERROR)
        return {false,
                "cannot tell whether the redis-server keeps an append-only file (CONFIG GET: " +
                    std::string(r[0]->str, r[0]->len) + ")"};
    if (value(r[0]) != "yes")
        return {false,
                "the redis-server keeps no append-only file (appendonly no): a restart loses "
                "every acknowledged write"};
    // Another policy, such as everysec, still counts as durable and only brings a warning, so the
    // storage starts without a switch.
    if (value(r[1]) != "always")
        return {true, "the redis-server syncs its append-only file with appendfsync " +
                          value(r[1]) + ": a crash of its machine loses the last writes"};
    return {};
}

void RedisStorage::MakeGroup() {
    // From id 0 the group also gets entries that were in the stream before it, and MKSTREAM makes
    // the stream when there is none.
    const Reply r =
        std::move(Exchange({{"XGROUP", "CREATE", kStream, kGroup, "0", "MKSTREAM"}})[0]);
    // BUSYGROUP means that the group is there already, as after an earlier start, and is no
    // failure.
    if (r->type == REDIS_REPLY_ERROR &&
        std::string_view(r->str, r->len).find("BUSYGROUP") == std::string_view::npos) {
        const std::string message = "XGROUP CREATE: " + std::string(r->str, r->len);
        LogError(kModule, message);
        throw StorageError(message);
    }
}

redisContext* RedisStorage::Connect() {
    redisContext* c = redisConnectWithTimeout(host_.c_str(), port_, kConnectTimeout);
    if (!c || c->err) {
        // Built before the context is freed, since `errstr` lies inside it.
        const std::string message = "cannot reach " + host_ + ":" + std::to_string(port_) + ": " +
                                    (c ? c->errstr : "out of memory");
        redisFree(c);
        LogError(kModule, message);
        throw StorageError(message);
    }
    // Bounds each read and write from here on. A NextRun that waited this long would look like a
    // lost connection; Subscribe lifts the limit on its own connection.
    redisSetTimeout(c, kCommandTimeout);
    if (!password_.empty()) {
        std::vector<Reply> replies;
        // Send works on this very connection. Command would go through Exchange, which may call
        // Connect again.
        const bool sent = Send(c, {{"AUTH", password_}}, replies);
        if (!sent || replies[0]->type == REDIS_REPLY_ERROR) {
            const std::string message =
                "cannot sign in to " + host_ + ":" + std::to_string(port_) + ": " +
                (sent ? std::string(replies[0]->str, replies[0]->len) : std::string(c->errstr));
            redisFree(c);
            LogError(kModule, message);
            throw StorageError(message);
        }
    }
    return c;
}

// An error reply does not come back from here: Pipeline throws it as a StorageError.
RedisStorage::Reply RedisStorage::Command(const std::vector<std::string>& args) {
    return std::move(Pipeline({args})[0]);
}

// Queues the commands in the connection's buffer, then reads one reply for each in the same order,
// so a batch need not wait for each reply before the next command. False means that the connection
// broke; `replies` then holds just those that came before.
bool RedisStorage::Send(redisContext* c, const std::vector<std::vector<std::string>>& commands,
                        std::vector<Reply>& replies) {
    for (const std::vector<std::string>& args : commands) {
        std::vector<const char*> argv;
        std::vector<size_t> lengths;
        for (const std::string& a : args) {
            argv.push_back(a.data());
            lengths.push_back(a.size());
        }
        // With the lengths given, an argument may hold spaces, line breaks and zero bytes and
        // needs no quoting.
        redisAppendCommandArgv(c, static_cast<int>(args.size()), argv.data(), lengths.data());
    }
    for (size_t i = 0; i < commands.size(); ++i) {
        void* reply = nullptr;
        if (redisGetReply(c, &reply) != REDIS_OK)
            return false;
        replies.emplace_back(static_cast<redisReply*>(reply));
    }
    return true;
}

// Sends the batch on an idle connection, or on a new one when none is idle, and gives error
// replies back as they are. When a pooled connection turns out to be lost the whole batch is sent
// again, including commands that may have run before the break.
std::vector<RedisStorage::Reply> RedisStorage::Exchange(
    const std::vector<std::vector<std::string>>& commands) {
    for (;;) {
        redisContext* c = nullptr;
        {
            std::lock_guard lock(mutex_);
            if (!idle_.empty()) {
                c = idle_.back();
                idle_.pop_back();
            }
        }
        // Remembered because a pooled connection may have gone stale while it was idle and earns
        // another try; a failure on a new one is final.
        const bool pooled = c != nullptr;
        // Connecting may take seconds, so it happens without the lock, and other threads can still
        // take and return connections.
        if (!c)
            c = Connect();
        std::vector<Reply> replies;
        if (Send(c, commands, replies)) {
            std::lock_guard lock(mutex_);
            // Goes back only after its replies are read in full; one left over would be taken for
            // the answer to the next command.
            idle_.push_back(c);
            return replies;
        }
        const std::string message = std::string("connection lost: ") + c->errstr;
        redisFree(c);
        if (!pooled) {
            LogError(kModule, message);
            throw StorageError(message);
        }
        // A restarted redis-server leaves every idle connection broken alike: the commands go
        // once more, on a new one.
        LogWarning(kModule, message + "; connecting again");
        // With the pool empty the next turn makes a new connection, unless another thread has put
        // one back meanwhile.
        std::lock_guard lock(mutex_);
        for (redisContext* idle : idle_)
            redisFree(idle);
        idle_.clear();
    }
}

// For callers that expect no error reply: the first one is logged with its command's name, without
// the arguments, and thrown. The other commands of the batch have run all the same, as a pipeline
// is not a transaction.
std::vector<RedisStorage::Reply> RedisStorage::Pipeline(
    const std::vector<std::vector<std::string>>& commands) {
    std::vector<Reply> replies = Exchange(commands);
    for (size_t i = 0; i < replies.size(); ++i)
        if (replies[i]->type == REDIS_REPLY_ERROR) {
            const std::string message(replies[i]->str, replies[i]->len);
            LogError(kModule, commands[i][0] + ": " + message);
            throw StorageError(message);
        }
    return replies;
}

RedisStorage::Reply RedisStorage::Script(const RedisScript& script,
                                         const std::vector<std::string>& keys,
                                         const std::vector<std::string>& args) {
    // The number of keys goes first, so that Redis can tell the keys from the arguments behind
    // them.
    std::vector<std::string> command{"EVALSHA", script.Sha(), std::to_string(keys.size())};
    command.insert(command.end(), keys.begin(), keys.end());
    command.insert(command.end(), args.begin(), args.end());
    // Exchange lets NOSCRIPT through, which is expected here. That error comes before the script
    // has done anything, so sending it whole afterwards repeats no step.
    Reply r = std::move(Exchange({command})[0]);
    if (r->type == REDIS_REPLY_ERROR && std::string_view(r->str, r->len).starts_with("NOSCRIPT")) {
        // A restarted or flushed redis-server forgets its scripts: EVAL sends it whole and keeps
        // it.
        command[0] = "EVAL";
        command[1] = script.Text();
        return std::move(Pipeline({command})[0]);
    }
    if (r->type == REDIS_REPLY_ERROR) {
        const std::string message(r->str, r->len);
        LogError(kModule, "EVALSHA: " + message);
        throw StorageError(message);
    }
    return r;
}

// For an id already there this replaces the name and the public key and leaves a ban in place.
void RedisStorage::AddDevice(const DeviceRecord& device) {
    Command({"HSET", DeviceKey(device.id), "name", device.name, "public_key", device.publicKey});
}

std::optional<DeviceRecord> RedisStorage::FindDevice(const std::string& id) {
    // A device of before has its old "key" and no "public_key": it signs nothing now.
    const Reply r = Command({"HMGET", DeviceKey(id), "name", "public_key", "banned"});
    // HMGET answers a missing key with nils, so a nil name means that there is no such device. A
    // ban is the mere presence of its field, whatever it holds.
    if (r->elements != 3 || IsNil(r->element[0]))
        return std::nullopt;
    return DeviceRecord{id, Text(r->element[0]), Text(r->element[1]), !IsNil(r->element[2])};
}

void RedisStorage::SetName(const std::string& id, const std::string& name) {
    // Kept top rows hold names too, so the version has to change along with the name.
    Script(kRenameScript, {DeviceKey(id), kBoardsVersion}, {name});
}

bool RedisStorage::RememberSignature(const std::string& signature, long long keepSeconds) {
    // NX makes the test and the write one step: of two callers with the same signature at the same
    // moment one gets true, and the other a nil reply and false. After `keepSeconds` the signature
    // is forgotten.
    const Reply r = Command(
        {"SET", "orbit:signature:" + signature, "", "NX", "EX", std::to_string(keepSeconds)});
    return !IsNil(r.get());
}

std::string RedisStorage::KeepDailySecret(const std::string& made) {
    // NX leaves a secret that is already there, and the GET reads back which one stands. Processes
    // that start together, each with its own, thus end up with the same one.
    const std::vector<Reply> r =
        Pipeline({{"SET", kDailySecret, made, "NX"}, {"GET", kDailySecret}});
    return Text(r[1].get());
}

// An identity known from another device is refused as a duplicate. From the same device it gives
// the old id back, and the run is queued again only when it was refused as a mismatch and the
// claim now differs. A new identity is checked against its seed's owner and then the caps. Sending
// an unchanged run again is therefore not held against the caps.
Offered RedisStorage::OfferRun(const NewRun& run, const WaitingCaps& caps) {
    // The script finds its keys by position, so a run without a seed still passes an empty second
    // key.
    const Reply r =
        Script(kOfferScript,
               {"orbit:identity:" + run.identity,
                run.seed.empty() ? std::string() : "orbit:seed:" + run.seed,
                WaitingKey("device", run.device), WaitingKey("address", run.address), kStream},
               {run.device, std::to_string(run.claim), run.replay, run.board, run.address,
                std::to_string(caps.perDevice), std::to_string(caps.perAddress),
                std::to_string(UnixNow())});
    if (r->type != REDIS_REPLY_ARRAY || r->elements == 0)
        throw StorageError("the run's offer gave no answer");
    // The script refuses with a code of the Reason table. A word missing there would come out as
    // None: an offer taken, but with an empty id.
    const std::string refused = Text(r->element[0]);
    if (!refused.empty())
        return {FromCode(refused), ""};
    return {Reason::None, r->elements == 2 ? Text(r->element[1]) : ""};
}

// Reads the first of a stream's entries and the run it names. An entry is its stream id and a list
// of fields: {"5000-0", {"run", "7"}} gives the ticket 5000-0, which FinishRun acknowledges later,
// and the run 7.
std::optional<QueuedRun> RedisStorage::LoadRun(const redisReply* entries) {
    if (!entries || entries->type != REDIS_REPLY_ARRAY || entries->elements == 0)
        return std::nullopt;
    const redisReply* entry = entries->element[0];
    // An entry deleted from the stream while it was pending can come with nil in place of its
    // fields.
    if (entry->type != REDIS_REPLY_ARRAY || entry->elements != 2 || IsNil(entry->element[1]) ||
        entry->element[1]->elements != 2)
        return std::nullopt;
    QueuedRun run;
    run.ticket = Text(entry->element[0]);
    run.id = Text(entry->element[1]->element[1]);
    const Reply fields = Command({"HMGET", RunKey(run.id), "device", "claim", "replay", "board"});
    if (fields->elements != 4 || IsNil(fields->element[0])) {
        // Its run was removed (its device deleted) before it was verified: nothing to hand out.
        Pipeline({{"XACK", kStream, kGroup, run.ticket}, {"XDEL", kStream, run.ticket}});
        return std::nullopt;
    }
    run.device = Text(fields->element[0]);
    run.claim = std::atoll(Text(fields->element[1]).c_str());
    run.replay = Text(fields->element[2]);
    run.board = Text(fields->element[3]);
    return run;
}

// Tries first to take over a run that another verifier left unacknowledged, then waits up to
// `wait` for a new one; nullopt means to ask again. A verification longer than `kRetakeAfterMs`
// can be handed out a second time while it still runs.
std::optional<QueuedRun> RedisStorage::NextRun(const std::string& consumer,
                                               std::chrono::milliseconds wait) {
    // Each call looks from the start of the pending entries and claims at most one, so the cursor
    // in the reply is not needed.
    const std::vector<std::string> stale{"XAUTOCLAIM",   kStream, kGroup,  consumer,
                                         kRetakeAfterMs, "0-0",   "COUNT", "1"};
    Reply r = std::move(Exchange({stale})[0]);
    if (r->type == REDIS_REPLY_ERROR && std::string_view(r->str, r->len).starts_with("NOGROUP")) {
        // A flushed or restarted-empty redis-server has no group left: nothing would be verified.
        LogWarning(kModule,
                   "the consumer group " + std::string(kGroup) + " is gone; making it again");
        MakeGroup();
        r = Command(stale);
    } else if (r->type == REDIS_REPLY_ERROR) {
        const std::string message(r->str, r->len);
        LogError(kModule, "XAUTOCLAIM: " + message);
        throw StorageError(message);
    }
    // Element 0 is the cursor for a further search, element 1 the list of claimed entries.
    if (r->elements >= 2)
        if (auto run = LoadRun(r->element[1]))
            return run;
    // ">" asks for entries the group has given to no one yet. Redis takes BLOCK 0 as a wait
    // without end, so `wait` must be above zero, and below `kCommandTimeout`.
    const Reply fresh = Command({"XREADGROUP", "GROUP", kGroup, consumer, "COUNT", "1", "BLOCK",
                                 std::to_string(wait.count()), "STREAMS", kStream, ">"});
    // The reply is a list of streams, each a name and its entries, and just one stream was asked
    // for. Nil means that the wait ran out.
    if (IsNil(fresh.get()) || fresh->elements == 0 || fresh->element[0]->elements != 2)
        return std::nullopt;
    return LoadRun(fresh->element[0]->element[1]);
}

// The reason returned may differ from the one given: when another device holds one of the marks,
// the script turns an accepted run into Copied, and neither board changes.
Reason RedisStorage::FinishRun(const QueuedRun& run, Reason reason, long long score,
                               const std::vector<uint64_t>& marks) {
    // The script goes by the number of keys: five for a run without a board of its own, eight for
    // one that has it. The order here and below is fixed, with the marks from the seventh argument
    // on.
    std::vector<std::string> keys{RunKey(run.id), BoardKey("all"), BestKey("all"), kStream,
                                  kBoardsVersion};
    std::vector<std::string> args{
        std::string(Code(reason)), std::to_string(score), run.device, run.id, kGroup, run.ticket};
    if (!run.board.empty()) {
        keys.insert(keys.end(), {BoardKey(run.board), BestKey(run.board), MarksKey(run.board)});
        for (const uint64_t mark : marks)
            args.push_back(std::to_string(mark));
    }
    // Say run 12 brings 900 points and the device's row stands at 850: the old member goes,
    // 999999999999988:device comes in with 900, and the bests name run 12. A second 850 would
    // leave the row alone, so a tie keeps the earlier run. A refused run loses its replay, but its
    // entry is acknowledged and its id published all the same.
    return FromCode(Text(Script(kFinishScript, keys, args).get()));
}

std::optional<BoardRow> RedisStorage::RankOf(const std::string& board, const std::string& device) {
    const Reply r = Script(kRankScript, {BoardKey(board), BestKey(board)}, {device});
    // Lua's false arrives as a nil reply and means that the device has no row on this board.
    if (r->type != REDIS_REPLY_ARRAY || r->elements != 2)
        return std::nullopt;
    // ZREVRANK counts from 0, ranks here from 1. The name stays empty; ExportDevice fills it in.
    return BoardRow{r->element[0]->integer + 1, "", std::atoll(Text(r->element[1]).c_str()),
                    device};
}

std::optional<RunStatus> RedisStorage::Status(const std::string& runId) {
    const Reply r =
        Command({"HMGET", RunKey(runId), "state", "reason", "score", "device", "board"});
    if (r->elements != 5 || IsNil(r->element[0]))
        return std::nullopt;
    RunStatus status;
    status.id = runId;
    // Until the verdict the other fields are not looked at: a run queued again can still hold the
    // score of its earlier verdict.
    if (Text(r->element[0]) != "done")
        return status;
    status.reason = FromCode(Text(r->element[1]));
    status.state = status.reason == Reason::None ? RunState::Accepted : RunState::Refused;
    status.score = std::atoll(Text(r->element[2]).c_str());
    if (status.state != RunState::Accepted)
        return status;
    const std::string device = Text(r->element[3]);
    // The rank is that of the device's best at this moment, which may be another run than this
    // one. 0 stands for no row, as after a ban.
    const auto all = RankOf("all", device);
    status.allRank = all ? all->rank : 0;
    status.rank = status.allRank;
    // A run with a board of its own reports its rank there, while `allRank` keeps the one over all
    // runs.
    if (const std::string board = Text(r->element[4]); !board.empty()) {
        status.board = board;
        const auto own = RankOf(board, device);
        status.rank = own ? own->rank : 0;
    }
    return status;
}

// A null `listener` takes the old one off. The listener is called under this same mutex, so once
// this returns no call to the old one is running or still to come. The thread starts with the
// first listener and then lives until the storage closes.
void RedisStorage::ListenForVerdicts(VerdictListener* listener) {
    std::lock_guard lock(listenMutex_);
    listener_ = listener;
    if (listener && !subscriber_.joinable())
        subscriber_ = std::thread([this] { Subscribe(); });
}

// The listener runs with `listenMutex_` held, so it must not come back into ListenForVerdicts from
// there.
void RedisStorage::Tell(const std::string& runId) {
    std::lock_guard lock(listenMutex_);
    if (listener_)
        listener_->Verdict(runId);
}

// Copies the awaited runs under the lock and asks Redis without it, since Tell takes the lock
// itself. A run told here may be published as well; ParkedWaits passes over a verdict that nobody
// waits for.
void RedisStorage::TellMissed() {
    std::vector<std::string> waited;
    {
        std::lock_guard lock(listenMutex_);
        if (listener_)
            waited = listener_->Waited();
    }
    if (waited.empty())
        return;
    std::vector<std::vector<std::string>> reads;
    for (const std::string& run : waited)
        reads.push_back({"HGET", RunKey(run), "state"});
    const std::vector<Reply> states = Pipeline(reads);
    for (size_t i = 0; i < waited.size(); ++i)
        if (Text(states[i].get()) == "done")
            Tell(waited[i]);
}

// Runs on `subscriber_` until the storage closes: connects, subscribes, catches up, then passes
// verdicts on until the connection breaks, and starts over. Its connection stays out of the pool,
// because a subscribed one is tied up with messages.
void RedisStorage::Subscribe() {
    for (;;) {
        // Declared outside the try, so that it is also freed when TellMissed throws.
        redisContext* c = nullptr;
        try {
            c = Connect();
            // No time-out: it waits for verdicts as long as there are none; the storage closing
            // shuts its socket.
            redisSetTimeout(c, timeval{0, 0});
            redisEnableKeepAlive(c);
            std::vector<Reply> subscribed;
            // Subscribing comes before TellMissed reads the states. A verdict in between then
            // arrives by one way or the other; the reverse order would leave a gap in which it is
            // lost.
            bool open = Send(c, {{"SUBSCRIBE", kVerdicts}}, subscribed);
            if (open) {
                std::lock_guard lock(listenMutex_);
                // Had the storage closed before this point, its destructor would have found no
                // descriptor to shut. Checking the flag and storing the descriptor under one lock
                // rules out a read that nothing ends.
                open = !closed_;
                subscribedFd_ = open ? c->fd : -1;
            }
            if (open) {
                // Verdicts recorded while no subscription stood are looked for once.
                TellMissed();
                void* reply = nullptr;
                while (redisGetReply(c, &reply) == REDIS_OK) {
                    const Reply message(static_cast<redisReply*>(reply));
                    // A verdict comes as {"message", channel, run id}; replies of another kind are
                    // passed over.
                    if (message->type == REDIS_REPLY_ARRAY && message->elements == 3 &&
                        Text(message->element[0]) == "message")
                        Tell(Text(message->element[2]));
                }
            }
        } catch (const StorageError&) {
            // Logged where it failed.
        }
        // The descriptor is withdrawn and the context freed under the same lock, so the destructor
        // cannot shut a number that the system has since given to another socket.
        std::unique_lock lock(listenMutex_);
        subscribedFd_ = -1;
        if (c)
            redisFree(c);
        if (closed_)
            return;
        LogWarning(kModule, "the subscription to verdicts ended; subscribing again");
        // The wait lets go of the mutex, so the destructor can set `closed_` and cut the pause
        // short.
        if (closing_.wait_for(lock, kSubscribeAgain, [this] { return closed_; }))
            return;
    }
}

// With an empty `device`, `first` and `last` are ranks counted from 0. With a device, `first` is
// the number of rows on either side of its own and `last` has no effect. A device without a row
// gives an empty page.
RedisStorage::Page RedisStorage::Rows(const std::string& board, const std::string& device,
                                      long long first, long long last) {
    const Reply r = Script(kRowsScript, {BoardKey(board), kBoardsVersion, BestKey(board)},
                           {device, std::to_string(first), std::to_string(last)});
    Page page;
    if (r->type != REDIS_REPLY_ARRAY || r->elements < 2)
        return page;
    const long long from = r->element[0]->integer;
    page.version = Text(r->element[1]);
    // Each row takes three elements: device, score, name. With `from` at 4, elements 2 to 4 become
    // rank 5 and elements 5 to 7 rank 6, as the size is read before the row is added.
    for (size_t i = 2; i + 2 < r->elements; i += 3)
        page.rows.push_back({from + static_cast<long long>(page.rows.size()) + 1,
                             Text(r->element[i + 2]), std::atoll(Text(r->element[i + 1]).c_str()),
                             Text(r->element[i])});
    return page;
}

// `limit` must be at least 1: 10 reads the ranks 0 to 9, but 0 would ask for up to -1, which Redis
// takes as the last row, and so for the whole board.
std::vector<BoardRow> RedisStorage::Top(const std::string& board, int limit) {
    // Reads far outnumber writes: a version check is one GET, where the rows take a script.
    const std::string version = Text(Command({"GET", kBoardsVersion}).get());
    const std::pair<std::string, int> key{board, limit};
    {
        // Not held while Redis is asked, so two threads may read the same rows at once; the later
        // one replaces the entry of the first.
        std::lock_guard lock(topsMutex_);
        const auto kept = topIndex_.find(key);
        // One version covers all boards, so a verdict on one of them makes the kept rows of the
        // others stale too.
        if (kept != topIndex_.end() && kept->second->page.version == version) {
            // The front is the entry used last, the back the next to be dropped. Splicing keeps
            // iterators valid, so `topIndex_` stays right.
            tops_.splice(tops_.begin(), tops_, kept->second);
            return kept->second->page.rows;
        }
    }
    // The rows are kept under the version the script read along with them, not the one checked
    // above. A write between the two therefore cannot file old rows under a new version.
    Page page = Rows(board, "", 0, limit - 1);
    // An estimate that leaves out the index and the spare room of the strings.
    size_t bytes = sizeof(KeptTop) + board.size() + page.version.size();
    for (const BoardRow& row : page.rows)
        bytes += sizeof row + row.name.size() + row.device.size();
    std::lock_guard lock(topsMutex_);
    // The old entry under this key goes first, or its bytes would stay counted with nothing in the
    // index pointing to it.
    if (const auto kept = topIndex_.find(key); kept != topIndex_.end()) {
        topBytes_ -= kept->second->bytes;
        tops_.erase(kept->second);
        topIndex_.erase(kept);
    }
    // The page is copied, because its rows are still needed for the answer even if the loop below
    // drops the entry at once.
    tops_.push_front({key, page, bytes});
    topIndex_[key] = tops_.begin();
    topBytes_ += bytes;
    // An entry larger than the bound by itself pushes out the others and then itself; the sum is 0
    // once the list is empty, which ends the loop. The index is cleared first, since the key is
    // read from the entry.
    while (topBytes_ > kTopCacheBytes) {
        topBytes_ -= tops_.back().bytes;
        topIndex_.erase(tops_.back().key);
        tops_.pop_back();
    }
    return std::move(page.rows);
}

// Fewer rows come back near the ends of the board: a radius of 2 around the first row gives the
// ranks 1 to 3.
std::vector<BoardRow> RedisStorage::Around(const std::string& board, const std::string& device,
                                           int radius) {
    return Rows(board, device, radius, 0).rows;
}

// Goes from the rank to the member, from its device to the run, and from the run to the replay.
// `rank` counts from 1; 0 would become the index -1, the last row. The reads are separate steps,
// so a row removed in between can give nullopt, as does a replay already dropped.
std::optional<std::string> RedisStorage::ReplayAt(const std::string& board, long long rank) {
    const Reply at =
        Command({"ZREVRANGE", BoardKey(board), std::to_string(rank - 1), std::to_string(rank - 1)});
    if (at->elements != 1)
        return std::nullopt;
    const std::string member = Text(at->element[0]);
    // A member of run 7 reads 999999999999993:device, and the device is what follows the first
    // colon. Without a colon `find` gives npos, and npos + 1 wraps to 0, so the whole member is
    // taken as the device.
    const Reply run = Command({"HGET", BestKey(board), member.substr(member.find(':') + 1)});
    if (IsNil(run.get()))
        return std::nullopt;
    const Reply replay = Command({"HGET", RunKey(Text(run.get())), "replay"});
    if (IsNil(replay.get()))
        return std::nullopt;
    return Text(replay.get());
}

// Counts the entries handed out but not acknowledged (pending) together with those not handed out
// yet (lag).
QueueState RedisStorage::Queue() {
    const std::vector<Reply> r =
        Pipeline({{"XINFO", "GROUPS", kStream}, {"XPENDING", kStream, kGroup}, {"TIME"}});
    std::string delivered = "0-0";
    // Redis gives nil when it cannot work the lag out, and that counts as 0.
    long long lag = 0;
    for (size_t g = 0; g < r[0]->elements; ++g) {
        const redisReply* group = r[0]->element[g];
        bool ours = false;
        // A group comes as a flat list of names and values. Both values are overwritten group by
        // group until the loop stops at ours, so they end up as its own.
        for (size_t i = 0; i + 1 < group->elements; i += 2) {
            const std::string field = Text(group->element[i]);
            const redisReply* value = group->element[i + 1];
            if (field == "name")
                ours = Text(value) == kGroup;
            else if (field == "last-delivered-id")
                delivered = Text(value);
            else if (field == "lag")
                lag = value->type == REDIS_REPLY_INTEGER ? value->integer : 0;
        }
        if (ours)
            break;
    }
    // The short form of XPENDING begins with the count and the smallest pending id.
    const long long pending = r[1]->elements >= 2 ? r[1]->element[0]->integer : 0;
    // Redis's own clock, since the stream's ids are made from it. TIME gives seconds and
    // microseconds: {"5", "250000"} makes 5250 ms.
    const long long now = std::atoll(Text(r[2]->element[0]).c_str()) * 1000 +
                          std::atoll(Text(r[2]->element[1]).c_str()) / 1000;
    // A stream entry's id begins with the milliseconds it was added at.
    long long oldest = now;
    // The group hands entries out in order, so a pending one is older than those still waiting.
    // atoll stops at the dash: "5000-3" gives 5000. With nothing queued `oldest` stays at `now`
    // and the age is 0.
    if (pending > 0)
        oldest = std::atoll(Text(r[1]->element[1]).c_str());
    else if (lag > 0) {
        // The "(" leaves out the last delivered entry itself, so this gets the first one after it.
        const Reply next = Command({"XRANGE", kStream, "(" + delivered, "+", "COUNT", "1"});
        if (next->elements == 1)
            oldest = std::atoll(Text(next->element[0]->element[0]).c_str());
    }
    // 5250 less 5000 gives 0.25 seconds. The lower bound covers a clock set back behind an entry's
    // id.
    return {pending + lag, std::max(0.0, static_cast<double>(now - oldest) / 1000)};
}

// Walks the keys in small steps, so that other clients are served in between. SCAN may give a key
// twice, and keys made or removed meanwhile may be missing, so `batch` must put up with repeats.
void RedisStorage::Scan(const std::string& pattern,
                        const std::function<void(const std::vector<std::string>&)>& batch) {
    std::string cursor = "0";
    do {
        const Reply r = Command({"SCAN", cursor, "MATCH", pattern, "COUNT", "1000"});
        cursor = Text(r->element[0]);
        std::vector<std::string> keys;
        for (size_t i = 0; i < r->element[1]->elements; ++i)
            keys.push_back(Text(r->element[1]->element[i]));
        // A step may match nothing although the walk is not over; the cursor "0" alone ends it.
        if (!keys.empty())
            batch(keys);
    } while (cursor != "0");
}

// Collects the names before the caller goes through them, so the caller can delete keys without
// disturbing the walk.
std::vector<std::string> RedisStorage::Keys(const std::string& pattern) {
    std::vector<std::string> all;
    Scan(pattern, [&](const std::vector<std::string>& keys) {
        all.insert(all.end(), keys.begin(), keys.end());
    });
    return all;
}

// Runs the script on one lot of keys after another and adds up the counts it gives. Other commands
// can come in between lots, so each script checks its keys' contents itself; a key that turns up
// twice has nothing left to count.
long long RedisStorage::Sweep(const std::string& pattern, const RedisScript& script,
                              const std::vector<std::string>& args) {
    long long total = 0;
    Scan(pattern, [&](const std::vector<std::string>& keys) {
        total += Script(script, keys, args)->integer;
    });
    return total;
}

// Runs without a verdict are left alone. A refused run loses its replay at any age; an accepted
// one only when it was queued before `before` and is not its device's best on the board of all
// runs or on its own.
long long RedisStorage::DropReplays(long long before) {
    return Sweep("orbit:run:*", kDropReplaysScript, {std::to_string(before)});
}

// With an empty `run` the device's row goes from each board, whichever run gave it; otherwise only
// where that run is its best.
void RedisStorage::Unrank(const std::string& device, const std::string& run) {
    for (const std::string& key : Keys(std::string(kBoardPrefix) + "*")) {
        const std::string board = key.substr(kBoardPrefix.size());
        Script(kUnrankScript, {key, BestKey(board), kBoardsVersion}, {device, run});
    }
}

std::string RedisStorage::BestRunOf(const std::string& board, const std::string& device) {
    return Text(Command({"HGET", BestKey(board), device}).get());
}

bool RedisStorage::RemoveRun(const std::string& runId) {
    const Reply r = Command({"HMGET", RunKey(runId), "device", "hash"});
    if (r->elements != 2 || IsNil(r->element[0]))
        return false;
    // Off the boards first, so that no row is left naming a run that is gone.
    Unrank(Text(r->element[0]), runId);
    Command({"DEL", RunKey(runId)});
    // "hash" holds the whole name of the identity's key. With that key gone the same run can be
    // offered anew and gets a new id.
    if (!IsNil(r->element[1]))
        Command({"DEL", Text(r->element[1])});
    return true;
}

bool RedisStorage::BanDevice(const std::string& id) {
    // Without this check the HSET below would make an unknown id into a device that has nothing
    // but a ban.
    if (Command({"EXISTS", DeviceKey(id)})->integer == 0)
        return false;
    // The runs and their replays stay; just the rows are taken off the boards.
    Command({"HSET", DeviceKey(id), "banned", "1"});
    Unrank(id, "");
    return true;
}

// No index leads from a device to its runs, so this reads each stored run and costs a round trip
// for each. With `remove` it deletes the matches and returns an empty list.
std::vector<StoredRun> RedisStorage::RunsOf(const std::string& device, bool remove) {
    std::vector<StoredRun> runs;
    for (const std::string& key : Keys("orbit:run:*")) {
        // The fields are read by position below: 6 is the identity's key, 7 the address.
        const Reply r = Command({"HMGET", key, "device", "state", "reason", "claim", "score",
                                 "replay", "hash", "address"});
        if (r->elements != 8 || Text(r->element[0]) != device)
            continue;
        if (remove) {
            // A queued run counts against its address no longer.
            Command({"SREM", WaitingKey("address", Text(r->element[7])),
                     key.substr(std::string_view("orbit:run:").size())});
            Command({"DEL", key});
            if (!IsNil(r->element[6]))
                Command({"DEL", Text(r->element[6])});
            continue;
        }
        runs.push_back({key.substr(std::string_view("orbit:run:").size()), Text(r->element[1]),
                        Text(r->element[2]), std::atoll(Text(r->element[3]).c_str()),
                        std::atoll(Text(r->element[4]).c_str()), Text(r->element[5])});
    }
    // Ids are compared as numbers; as text 10 would come before 9.
    std::sort(runs.begin(), runs.end(), [](const StoredRun& a, const StoredRun& b) {
        return std::atoll(a.id.c_str()) < std::atoll(b.id.c_str());
    });
    return runs;
}

// The device's own key goes last. If a step before it throws, the device still exists, and calling
// again finishes the work instead of returning false.
bool RedisStorage::DeleteDevice(const std::string& id) {
    if (Command({"EXISTS", DeviceKey(id)})->integer == 0)
        return false;
    Unrank(id, "");
    RunsOf(id, true);
    // Its worlds may be played by another device now; its inputs no longer make a copy.
    Sweep("orbit:seed:*", kFreeSeedsScript, {id});
    Sweep("orbit:marks:*", kDropMarksScript, {id});
    Command({"DEL", DeviceKey(id), WaitingKey("device", id)});
    return true;
}

std::optional<DeviceData> RedisStorage::ExportDevice(const std::string& id) {
    std::optional<DeviceRecord> device = FindDevice(id);
    if (!device)
        return std::nullopt;
    DeviceData data{std::move(*device), RunsOf(id, false), {}};
    std::vector<std::string> boards;
    for (const std::string& key : Keys(std::string(kBoardPrefix) + "*"))
        boards.push_back(key.substr(kBoardPrefix.size()));
    // SCAN gives keys in no set order; sorting makes the boards come out in the same order each
    // time.
    std::sort(boards.begin(), boards.end());
    for (const std::string& board : boards) {
        if (std::optional<BoardRow> row = RankOf(board, id)) {
            row->name = data.device.name;
            data.rows.push_back({board, std::move(*row)});
        }
    }
    return data;
}

void RedisStorage::Backup(const std::string&) {
    throw StorageError(
        "a redis-server keeps its own files: back up its append-only file or a snapshot of it "
        "(BGSAVE), as docs/server.md tells");
}

}  // namespace orbit::server
