/*
 * Runs the store returned by OpenSqliteStore against real files in a temporary folder, and checks
 * DefaultDataFolder as well. A typical test opens a store, writes, ends it by leaving a scope or
 * by killing a forked child, then reopens the file or reads it over a second connection to see
 * what really landed. Free helpers build, read and damage files behind the store's back, and
 * trouble comes from FaultyDisk, file size limits, locks held by a plain SQLite connection and
 * SIGKILL. Order matters: a FaultyDisk has to exist before the store that should feel it is
 * opened, and a file is edited only after its store has gone.
 */
#include "platform/store/KeyValueStore.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <bit>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <map>
#include <mutex>
#include <optional>
#include <random>
#include <set>
#include <thread>

#include "platform/loop/Log.h"
#include "tests/platform/store_faults.h"
#include "tests/support/Process.h"

namespace orbit {
namespace {

namespace fs = std::filesystem;

// Reads the whole file as raw bytes. A file that cannot be opened gives an empty string rather
// than a failure, so callers for whom that matters check for emptiness themselves.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Replaces the whole content, creating the file if need be. The stream is a temporary, so the
// bytes are flushed and the file closed by the end of the statement, before a store is opened on
// it.
void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// Overwrites `count` bytes from `offset` with a fixed pseudo-random pattern.
void Scribble(const std::string& path, size_t offset, size_t count) {
    // Works on a copy of the whole file and writes it back, so the file keeps its length. A range
    // past the end fails the assert, which leaves this helper only: the calling test goes on
    // unless it asks HasFatalFailure().
    std::string bytes = ReadFile(path);
    ASSERT_LE(offset + count, bytes.size());
    uint32_t state = 12345;
    for (size_t i = offset; i < offset + count; ++i) {
        // Each state follows from the one before by unsigned arithmetic that wraps at 32 bits, so
        // the same range gets the same bytes on every run. The top 8 bits of the state become the
        // byte written.
        state = state * 1664525u + 1013904223u;
        bytes[i] = static_cast<char>(state >> 24);
    }
    WriteFile(path, bytes);
}

// Runs SQL over a connection of its own, past the store and its checks, which is how rows and
// tables the store would not write get into a file. sqlite3_open creates a missing file, so this
// can also start a database from nothing.
void ExecSql(const std::string& path, const char* sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    sqlite3_close(db);
}

// A store closed cleanly, holding two keys.
void MakeStore(const std::string& path) {
    // Declared before the store so that it is destroyed after it: the store reports its failed
    // writes to this log. Both keys are in the file once `opened` goes out of scope, so callers
    // may edit the bytes straight away.
    Log log;
    log.SetEcho(false);
    StoreOpenResult opened = OpenSqliteStore(path, log);
    ASSERT_NE(opened.store, nullptr) << opened.error;
    opened.store->SetInt("coins", 250);
    opened.store->SetFloat("volume", 0.5f);
}

// Formats a time as the stamp used in the names of files set aside, in UTC so that the local time
// zone has no say. For example, 0 gives "19700101-000000".
std::string UtcStamp(std::time_t when) {
    std::tm utc{};
    gmtime_r(&when, &utc);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &utc);
    return stamp;
}

// True when `name` is `path`, a dot, the word, a dash and a stamp, with nothing after it. The
// stamp is 8 date digits, a dash and 6 time digits, 15 characters in all, so a name with a further
// "-2" is refused here by its length.
bool IsStampedAsideName(const std::string& name, const std::string& path,
                        const std::string& word = "damaged") {
    const std::string prefix = path + "." + word + "-";
    if (name.size() != prefix.size() + 15 || name.compare(0, prefix.size(), prefix) != 0)
        return false;
    for (size_t i = 0; i < 15; ++i) {
        const char c = name[prefix.size() + i];
        // Index 8 is the place of the dash between date and time; the other 14 places must hold
        // digits. The digits are not checked to form a real date.
        if (i == 8 ? c != '-' : (c < '0' || c > '9'))
            return false;
    }
    return true;
}

// Lists every path below `dir`, subfolders included. A set compares equal whatever order the
// directory was walked in, so a listing from before a step can be compared with one from after it.
std::set<std::string> Listing(const std::string& dir) {
    std::set<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(dir))
        names.insert(entry.path().string());
    return names;
}

// Lets floats be compared by their bits. With ==, -0.0f equals 0.0f, so a lost sign would go
// unseen.
uint32_t Bits(float value) {
    return std::bit_cast<uint32_t>(value);
}

// Gives each test a fresh folder and one log shared by the stores it opens through Open(), so
// Errors() adds up over reopening. The parameterized suites below build on it.
class KeyValueStoreTest : public ::testing::Test {
protected:
    void SetUp() override { log_.SetEcho(false); }

    std::string File(const std::string& name) const { return dir_ + "/" + name; }

    StoreOpenResult Open(const std::string& path) { return OpenSqliteStore(path, log_); }

    // The empty text matches every line, so this counts all errors, whatever they say.
    int Errors() const { return log_.Count(LogLevel::Error, ""); }

    /// Opens the store at `path` in a child process, runs `write` and kills the child with
    /// SIGKILL before it can close anything; returns the child's wait status.
    template <typename Write>
    static int WriteThenDie(const std::string& path, Write write) {
        // The child is a copy of the test process, so what it does to a store reaches the parent
        // only through the file and the wait status.
        const pid_t child = fork();
        if (child == 0) {
            Log childLog;
            childLog.SetEcho(false);
            StoreOpenResult opened = OpenSqliteStore(path, childLog);
            // _exit ends the child without destructors or exit handlers, so it neither closes a
            // store nor runs the test program's own shutdown a second time. Status 1 means that
            // the store did not open.
            if (opened.store == nullptr)
                _exit(1);
            write(*opened.store);
            // SIGKILL cannot be caught, so nothing after `write` gets to run: no close and no last
            // flush by the store. What the parent finds in the file was put there by the writes
            // themselves.
            kill(getpid(), SIGKILL);
            _exit(2);
        }
        // If fork fails, the status stays 0, which reads as a normal exit; a caller that checks
        // WIFSIGNALED then fails as well. EXPECT is used because ASSERT cannot return from a
        // function that has a result.
        int status = 0;
        EXPECT_NE(child, -1);
        if (child > 0) {
            EXPECT_EQ(waitpid(child, &status, 0), child);
        }
        return status;
    }

    test::TempDir temp_;
    // Bound to what temp_.Path() returns, so temp_ has to stay declared above it: members are
    // initialized in the order of their declaration.
    const std::string& dir_ = temp_.Path();
    Log log_;
};

TEST_F(KeyValueStoreTest, ValuesRoundTripExactlyThroughTheFile) {
    const std::string path = File("store.db");
    const int32_t ints[] = {0, -1, 42, std::numeric_limits<int32_t>::min(),
                            std::numeric_limits<int32_t>::max()};
    // The edges of the type: a fraction with no exact binary form, a negative zero, the smallest
    // denormal and both ends of the range. A detour through text or rounding could change some of
    // these.
    const float floats[] = {0.1f, -0.0f, std::numeric_limits<float>::denorm_min(),
                            std::numeric_limits<float>::max(), -std::numeric_limits<float>::max()};
    {
        StoreOpenResult opened = Open(path);
        ASSERT_NE(opened.store, nullptr) << opened.error;
        EXPECT_TRUE(opened.error.empty());
        EXPECT_TRUE(opened.setAside.empty());
        for (size_t i = 0; i < std::size(ints); ++i)
            opened.store->SetInt("int" + std::to_string(i), ints[i]);
        for (size_t i = 0; i < std::size(floats); ++i)
            opened.store->SetFloat("float" + std::to_string(i), floats[i]);
    }
    // The first store has closed with the scope above, so these values come from the file and not
    // from anything it held in memory.
    StoreOpenResult reopened = Open(path);
    ASSERT_NE(reopened.store, nullptr) << reopened.error;
    const KeyValueStore& store = *reopened.store;
    for (size_t i = 0; i < std::size(ints); ++i) {
        // The fallback 7 is not among the stored values, so a key that was lost cannot pass as one
        // that was read.
        EXPECT_EQ(store.GetInt("int" + std::to_string(i), 7), ints[i]) << i;
        EXPECT_TRUE(store.HasKey("int" + std::to_string(i)));
    }
    for (size_t i = 0; i < std::size(floats); ++i)
        EXPECT_EQ(Bits(store.GetFloat("float" + std::to_string(i), 7.0f)), Bits(floats[i])) << i;
    EXPECT_EQ(Errors(), 0);
}

// A best score of NaN would never be beaten, and neither NaN nor infinity is a JSON number.
TEST_F(KeyValueStoreTest, NaNAndInfiniteFloatsReadAsTheFallback) {
    const std::string path = File("store.db");
    const float odd[] = {std::numeric_limits<float>::quiet_NaN(),
                         std::bit_cast<float>(0xffc00001u),  // a negative NaN with a payload
                         std::numeric_limits<float>::infinity(),
                         -std::numeric_limits<float>::infinity()};
    {
        StoreOpenResult opened = Open(path);
        ASSERT_NE(opened.store, nullptr) << opened.error;
        // Writing such a value is no error: Errors() is still 0 at the end. The rule is enforced
        // on what a read gives back.
        for (size_t i = 0; i < std::size(odd); ++i)
            opened.store->SetFloat("HighScore" + std::to_string(i), odd[i]);
    }
    StoreOpenResult reopened = Open(path);
    ASSERT_NE(reopened.store, nullptr) << reopened.error;
    for (size_t i = 0; i < std::size(odd); ++i) {
        const std::string key = "HighScore" + std::to_string(i);
        // Reading with the default fallback and again with 12.5 shows that the caller's fallback
        // is returned, not a fixed zero that took the place of the bad value.
        EXPECT_EQ(reopened.store->GetFloat(key), 0.0f) << i;
        EXPECT_EQ(reopened.store->GetFloat(key, 12.5f), 12.5f) << i;
    }
    EXPECT_EQ(Errors(), 0);
}

// Values an edit of the file or a damaged disk left: each reads as absent (a key binding never as
// another key) and is told once, by key and what is wrong with it.
TEST_F(KeyValueStoreTest, ADamagedValueReadsAsAbsentAndIsToldOnce) {
    const std::string path = File("store.db");
    MakeStore(path);
    // The rows go in behind the store's back. 4294967299 is 2^32 + 3, which would turn into a
    // believable 3 if it were cut to 32 bits, and 4294967296 is 2^32, one more than the largest
    // 32-bit pattern.
    ExecSql(path,
            "INSERT INTO entries VALUES ('Coin', 'int', 40);"
            "INSERT INTO entries VALUES ('HighScore', 'float', 'lots');"
            "INSERT INTO entries VALUES ('Planet', 'int', 2.5);"
            "INSERT INTO entries VALUES ('KeyFire', 'int', 4294967299);"
            "INSERT INTO entries VALUES ('1Radial', 'float', 4294967296);");
    // `isFloat` picks the getter to read with, and `why` is the text expected in brackets in the
    // warning. "Coin" is a sound integer that only a float read finds wrong.
    struct Case {
        const char* key;
        bool isFloat;
        const char* why;
    };
    const Case cases[] = {
        {"Coin", true, "an integer where a float is kept"},
        {"HighScore", true, "not a whole number"},
        {"Planet", false, "not a whole number"},
        {"KeyFire", false, "beyond a 32-bit integer"},
        {"1Radial", true, "beyond a 32-bit float"},
    };
    StoreOpenResult opened = Open(path);
    ASSERT_NE(opened.store, nullptr) << opened.error;
    KeyValueStore& store = *opened.store;
    for (const Case& c : cases) {
        // The second read must give the fallback again but add no second warning, so the count
        // after both is 1.
        for (int read = 0; read < 2; ++read) {
            if (c.isFloat)
                EXPECT_EQ(store.GetFloat(c.key, 7.0f), 7.0f) << c.key;
            else
                EXPECT_EQ(store.GetInt(c.key, -1), -1) << c.key;
        }
        EXPECT_EQ(log_.Count(LogLevel::Warning, "store: the value of \"" + std::string(c.key) +
                                                    "\" is damaged (" + c.why + ")"),
                  1)
            << c.key;
    }
    EXPECT_EQ(store.GetInt("coins"), 250);
    // "Coin" is listed because it reads well as the integer it is stored as. The four rows whose
    // value fits neither type are left out.
    std::set<std::string> listed;
    for (const StoredEntry& e : store.Entries())
        listed.insert(e.key);
    EXPECT_EQ(listed, (std::set<std::string>{"Coin", "coins", "volume"}))
        << "a snapshot holds what reads as stored";
    // Five cases give five warnings in all, so taking the snapshot did not report the damaged rows
    // again.
    EXPECT_EQ(log_.Count(LogLevel::Warning, "is damaged"), static_cast<int>(std::size(cases)));
}

TEST_F(KeyValueStoreTest, AbsentKeysGiveTheFallback) {
    StoreOpenResult opened = Open(File("store.db"));
    ASSERT_NE(opened.store, nullptr) << opened.error;
    // The file is new, so no key exists. Reads without a fallback give 0 and 0.0f.
    EXPECT_FALSE(opened.store->HasKey("coins"));
    EXPECT_EQ(opened.store->GetInt("coins", -3), -3);
    EXPECT_EQ(opened.store->GetInt("coins"), 0);
    EXPECT_EQ(opened.store->GetFloat("volume", 0.75f), 0.75f);
    EXPECT_EQ(opened.store->GetFloat("volume"), 0.0f);
}

TEST_F(KeyValueStoreTest, OverwriteKeepsTheLatestValueAcrossReopen) {
    const std::string path = File("store.db");
    {
        StoreOpenResult opened = Open(path);
        ASSERT_NE(opened.store, nullptr) << opened.error;
        opened.store->SetInt("coins", 10);
        opened.store->SetInt("coins", 20);
        EXPECT_EQ(opened.store->GetInt("coins"), 20);
    }
    // The second SetInt replaced the row of the first, and the store above has closed, so 20 comes
    // from the file.
    EXPECT_EQ(Open(path).store->GetInt("coins"), 20);
}

TEST_F(KeyValueStoreTest, AKeyHoldsOneTypeAndTheOtherReadGivesTheFallback) {
    StoreOpenResult opened = Open(File("store.db"));
    ASSERT_NE(opened.store, nullptr) << opened.error;
    KeyValueStore& store = *opened.store;

    store.SetInt("best", 5);
    EXPECT_TRUE(store.HasKey("best"));
    // The wrong getter gives its fallback and must not convert: 5 does not come back as 5.0f. The
    // value stays as it was, as the next read shows.
    EXPECT_EQ(store.GetFloat("best", 1.5f), 1.5f);
    EXPECT_EQ(store.GetInt("best", -1), 5);

    // The latest write decides the type.
    store.SetFloat("best", 2.5f);
    EXPECT_EQ(store.GetInt("best", -1), -1);
    EXPECT_EQ(store.GetFloat("best", 1.5f), 2.5f);
}

TEST_F(KeyValueStoreTest, InMemoryStoresAreSeparateAndLeaveNoFile) {
    // If ":memory:" were taken for an ordinary relative path, a file of that name would appear in
    // the current folder; the last check looks for it there.
    const fs::path before = fs::current_path();
    StoreOpenResult first = Open(":memory:");
    StoreOpenResult second = Open(":memory:");
    ASSERT_NE(first.store, nullptr) << first.error;
    ASSERT_NE(second.store, nullptr) << second.error;
    first.store->SetInt("coins", 3);
    EXPECT_EQ(first.store->GetInt("coins"), 3);
    EXPECT_FALSE(second.store->HasKey("coins"));
    EXPECT_FALSE(fs::exists(before / ":memory:"));
}

TEST_F(KeyValueStoreTest, WriteSurvivesAKillRightAfterItReturns) {
    const std::string path = File("store.db");
    // The child never closes the store, so its three writes can survive only if each had reached
    // the file or its journal by the time it returned.
    const int status = WriteThenDie(path, [](KeyValueStore& store) {
        store.SetInt("coins", 1);
        store.SetInt("coins", 250);
        store.SetFloat("volume", 0.35f);
    });
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "status " << status;
    // SQLite removes the -wal file when the last connection closes cleanly, so finding it here
    // shows that the kill really came first. Reopening then has to recover the values from that
    // journal.
    EXPECT_TRUE(fs::exists(path + "-wal")) << "the child should not have closed the store";

    StoreOpenResult reopened = Open(path);
    ASSERT_NE(reopened.store, nullptr) << reopened.error;
    EXPECT_TRUE(reopened.setAside.empty());
    EXPECT_EQ(reopened.store->GetInt("coins"), 250);
    EXPECT_EQ(reopened.store->GetFloat("volume"), 0.35f);
}

// Every write fails (as on a full disk) while the process may not grow any file: the process goes
// on with what it wrote, and the first write that lands writes all of it.
TEST_F(KeyValueStoreTest, FailedWritesAreLoggedOncePerOutageAndLandWithTheNextWrite) {
    const std::string path = File("store.db");
    MakeStore(path);
    // The file size limit and the ignored signal apply to a whole process, so this runs in a child
    // and leaves the test program alone. Each check that fails exits with a number of its own,
    // from 10 to 15, which the parent prints.
    const pid_t child = fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
        Log childLog;
        childLog.SetEcho(false);
        StoreOpenResult opened = OpenSqliteStore(path, childLog);
        if (opened.store == nullptr)
            _exit(10);
        KeyValueStore& store = *opened.store;
        // A write past the size limit raises SIGXFSZ, which kills the process by default. With the
        // signal ignored the write fails with an error instead, and that is what the store has to
        // cope with.
        signal(SIGXFSZ, SIG_IGN);
        const auto limitFiles = [](rlim_t bytes) {
            rlimit limit{};
            getrlimit(RLIMIT_FSIZE, &limit);
            // Only the soft limit changes. The hard limit stays as it was, so the process can
            // raise the soft one again later.
            limit.rlim_cur = bytes;
            setrlimit(RLIMIT_FSIZE, &limit);
        };
        const auto errors = [&] { return childLog.Count(LogLevel::Error, "store: cannot write"); };

        limitFiles(0);
        // The loop leaves 904 as the last of five values. With the volume that makes six failed
        // writes but two keys, and `unsaved` counts keys, so 2 is expected along with a single
        // logged error.
        for (int i = 0; i < 5; ++i)
            store.SetInt("coins", 900 + i);
        store.SetFloat("volume", 0.9f);
        if (store.GetInt("coins") != 904 || store.GetFloat("volume") != 0.9f)
            _exit(11);
        if (errors() != 1 || store.Saving().unsaved != 2)
            _exit(12);
        if (childLog.Count(LogLevel::Error, "\"coins\"") != 1)
            _exit(13);

        limitFiles(RLIM_INFINITY);
        // The outage ends with this write. It must also carry the waiting volume of 0.9, which the
        // parent looks for after reopening.
        store.SetInt("coins", 300);
        if (store.GetInt("coins") != 300 || errors() != 1 || store.Saving().unsaved != 0)
            _exit(14);

        limitFiles(0);
        // A second outage is logged anew, so the count goes from 1 to 2 although two writes fail.
        store.SetInt("coins", 999);
        store.SetInt("coins", 998);
        if (store.GetInt("coins") != 998 || errors() != 2)
            _exit(15);
        // Leaves without closing the store, so 998 gets no last chance to be written and the
        // parent finds 300, the last value that landed.
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "status " << status;
    EXPECT_EQ(WEXITSTATUS(status), 0) << "failed check " << WEXITSTATUS(status);

    StoreOpenResult reopened = Open(path);
    ASSERT_NE(reopened.store, nullptr) << reopened.error;
    EXPECT_EQ(reopened.store->GetInt("coins"), 300);
    EXPECT_EQ(reopened.store->GetFloat("volume"), 0.9f) << "saved with the write that landed";
}

// The first finding of SQLite's own check of the file, read directly.
std::string Check(const std::string& path, const char* pragma) {
    // Runs any statement, not just a check, and returns the first column of its first row; the
    // failure tests use it to look up single values. When the statement cannot be prepared or
    // gives no row, SQLite's error message is returned, and when the file cannot be opened, an
    // empty string.
    sqlite3* db = nullptr;
    std::string finding;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db, pragma, -1, &statement, nullptr) == SQLITE_OK &&
            sqlite3_step(statement) == SQLITE_ROW)
            finding = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
        else
            finding = sqlite3_errmsg(db);
        sqlite3_finalize(statement);
    }
    // Reached when the open failed too: SQLite usually hands out a handle even then, and it has to
    // be closed.
    sqlite3_close(db);
    return finding;
}

// Changes one byte at a zero-based offset and keeps the length of the file. The store has to be
// closed first, or its journal and the changed file would not belong together.
void SetByte(const std::string& path, size_t offset, char value) {
    std::string bytes = ReadFile(path);
    ASSERT_LT(offset, bytes.size());
    bytes[offset] = value;
    WriteFile(path, bytes);
}

// One way for the disk to fail, with the failure the store must report for it and the words of
// SQLite that must appear in the log line.
struct FailureCase {
    const char* name;
    int code;  // what the disk answers every write with
    StoreFailure failure;
    const char* sqliteSays;
};

class KeyValueStoreFailureTest : public KeyValueStoreTest,
                                 public ::testing::WithParamInterface<FailureCase> {};

// Coins taken while the disk fails are added to the balance the game goes on with, not to the
// one in the file, and are all in the file once a write lands.
TEST_P(KeyValueStoreFailureTest, AFailedWriteIsNamedLoggedOnceAndLandsWithTheNextWrite) {
    const FailureCase& c = GetParam();
    // Has to stand before Open(): only connections opened while it lives go through it. The store
    // closes first at the end, since locals are destroyed in reverse order.
    test::FaultyDisk disk;
    const std::string path = File("store.db");
    StoreOpenResult opened = Open(path);
    ASSERT_NE(opened.store, nullptr) << opened.error;
    KeyValueStore& store = *opened.store;
    store.SetInt("Bar", 5);
    store.SetFloat("Coin", 20.0f);
    EXPECT_EQ(store.LastWriteFailure(), StoreFailure::None);
    // Reads the balance back through the store each time, so a store that went on showing the
    // value in the file would lose a coin: two coins on 20 would give 21 and not 22.
    const auto takeACoin = [&] { store.SetFloat("Coin", store.GetFloat("Coin") + 1.0f); };
    const auto inTheFile = [&](const char* key) {
        // The outer SELECT always gives one row and ifnull turns a missing key into 'absent', so
        // Check gets text to return in either case. It uses a connection of its own and so sees
        // what is committed, not what the store holds in memory.
        const std::string sql =
            std::string("SELECT ifnull((SELECT value FROM entries WHERE key = '") + key +
            "'), 'absent')";
        return Check(path, sql.c_str());
    };

    disk.FailWrites(c.code);
    takeACoin();
    takeACoin();
    const KeyValueStore::IntEntry spend[] = {{"Bar", 4}, {"TimeBar-1", 1767225600}};
    store.SetInts(spend);
    EXPECT_EQ(store.LastWriteFailure(), c.failure);
    EXPECT_EQ(store.GetFloat("Coin"), 22.0f);
    EXPECT_EQ(store.GetInt("Bar"), 4);
    // "Coin", "Bar" and "TimeBar-1" wait. Both coins went to the same key and count once.
    EXPECT_EQ(store.Saving().unsaved, 3);
    EXPECT_EQ(inTheFile("Bar"), "5") << "the file keeps what it held";
    EXPECT_EQ(inTheFile("TimeBar-1"), "absent");
    // Three writes failed for the same cause, so one line was logged. It names "Coin", the key of
    // the first of them.
    ASSERT_EQ(Errors(), 1);
    const std::string& line = log_.Lines().back().text;
    EXPECT_EQ(line.rfind("store: cannot write \"Coin\": ", 0), 0u) << line;
    EXPECT_NE(line.find(std::string(Describe(c.failure))), std::string::npos) << line;
    EXPECT_NE(line.find(c.sqliteSays), std::string::npos) << line;

    disk.FailWrites(0);
    // The third coin makes 23, and its write takes the waiting "Bar" and "TimeBar-1" with it. The
    // second store opened below confirms all three from the file.
    takeACoin();
    EXPECT_EQ(store.LastWriteFailure(), StoreFailure::None);
    EXPECT_EQ(store.Saving().unsaved, 0);
    EXPECT_EQ(Errors(), 1);
    StoreOpenResult reader = Open(path);
    ASSERT_NE(reader.store, nullptr) << reader.error;
    EXPECT_EQ(reader.store->GetFloat("Coin"), 23.0f) << "no coin lost";
    EXPECT_EQ(reader.store->GetInt("Bar"), 4);
    EXPECT_EQ(reader.store->GetInt("TimeBar-1"), 1767225600);
}

// The name of each case becomes the end of the test's name, so it may hold only letters and
// digits, without spaces.
INSTANTIATE_TEST_SUITE_P(Disks, KeyValueStoreFailureTest,
                         ::testing::Values(FailureCase{"Full", SQLITE_FULL, StoreFailure::DiskFull,
                                                       "database or disk is full"},
                                           FailureCase{"Failing", SQLITE_IOERR_WRITE,
                                                       StoreFailure::DiskError, "disk I/O error"}),
                         [](const auto& test) { return std::string(test.param.name); });

TEST_F(KeyValueStoreTest, EachKindOfFailureIsLoggedOnceUntilAWriteSucceeds) {
    test::FaultyDisk disk;
    StoreOpenResult opened = Open(File("store.db"));
    ASSERT_NE(opened.store, nullptr) << opened.error;
    KeyValueStore& store = *opened.store;
    const auto logged = [&](StoreFailure f) {
        return log_.Count(LogLevel::Error, std::string(Describe(f)));
    };
    for (int round = 1; round <= 2; ++round) {
        // The two causes alternate, so a store that remembered only the latest one would log on
        // every change and reach six lines a round. One line for each cause is expected.
        for (int i = 0; i < 3; ++i) {
            disk.FailWrites(SQLITE_FULL);
            store.SetInt("coins", i);
            disk.FailWrites(SQLITE_IOERR_WRITE);
            store.SetInt("coins", i);
        }
        EXPECT_EQ(logged(StoreFailure::DiskFull), round);
        EXPECT_EQ(logged(StoreFailure::DiskError), round);
        disk.FailWrites(0);
        // The write that lands makes both causes count as new, so the second round logs each once
        // more: 2 rounds of 2 lines give the 4 errors checked at the end.
        store.SetInt("coins", 10);
    }
    EXPECT_EQ(Errors(), 4);
}

// Another program (a backup tool, an editor of the file) holding SQLite's write lock: the game's
// writes do not wait for it to let go, and what they could not write lands with the first write
// after it has.
TEST_F(KeyValueStoreTest, AnotherProgramsWriteLockHoldsNoWriteAndLosesNoValue) {
    const std::string path = File("store.db");
    StoreOpenResult opened = Open(path);
    ASSERT_NE(opened.store, nullptr) << opened.error;
    KeyValueStore& store = *opened.store;
    store.SetFloat("Coin", 10.0f);
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &other), SQLITE_OK);
    // BEGIN IMMEDIATE takes the write lock at once, without writing anything, and keeps it until
    // the COMMIT.
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    // Let go once the writes are done, or well before a write would have given up waiting (2 s).
    std::mutex mutex;
    std::condition_variable cv;
    bool written = false;
    std::atomic<bool> letGo{false};
    std::thread holder([&] {
        std::unique_lock lock(mutex);
        cv.wait_for(lock, std::chrono::milliseconds(1500), [&] { return written; });
        // Set before the COMMIT, so a write that had to wait for the lock would find the flag
        // already true when it returned. The main thread reads it right after its writes.
        letGo = true;
        sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
    });
    for (int i = 0; i < 3; ++i)
        store.SetFloat("Coin", store.GetFloat("Coin") + 1.0f);
    const bool waited = letGo;
    {
        // `written` changes under the mutex so that the holder cannot miss it between testing the
        // condition and going to sleep.
        std::lock_guard lock(mutex);
        written = true;
    }
    cv.notify_one();
    // After the join no other thread uses `other`, so it can be closed here and opened again
    // further down.
    holder.join();
    sqlite3_close(other);
    EXPECT_FALSE(waited) << "a write waited for the other program's lock";
    EXPECT_EQ(store.LastWriteFailure(), StoreFailure::Busy);
    EXPECT_EQ(store.GetFloat("Coin"), 13.0f);
    // Three coins were added to the same key, from 10 to 13, so a single value waits.
    EXPECT_EQ(store.Saving().unsaved, 1);
    EXPECT_EQ(log_.Count(LogLevel::Error, "another program is holding the saved game"), 1);

    store.SetInt("Bar", 4);
    EXPECT_EQ(store.LastWriteFailure(), StoreFailure::None);
    EXPECT_EQ(store.Saving().unsaved, 0);
    StoreOpenResult reader = Open(path);
    ASSERT_NE(reader.store, nullptr) << reader.error;
    EXPECT_EQ(reader.store->GetFloat("Coin"), 13.0f);
    EXPECT_EQ(reader.store->GetInt("Bar"), 4);

    // The last coin of a session, taken while the lock was held, is written as the store closes.
    ASSERT_EQ(sqlite3_open(path.c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    store.SetFloat("Coin", 14.0f);
    EXPECT_EQ(store.Saving().unsaved, 1);
    sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    // Closing is the last chance for a waiting value: no later write comes along to carry it. The
    // lock is free by now, and `reader`, which has been open all along, must see 14.
    opened.store.reset();
    EXPECT_EQ(reader.store->GetFloat("Coin"), 14.0f);
}

// A grouped write that fails half way leaves its transaction open: the writes after it must still
// reach the file, where other connections (the next start of the game) read them. A busy failure
// ends the transaction itself; a refusal by a rule that another program added to the file does
// not.
TEST_F(KeyValueStoreTest, WritesAfterAFailedGroupedWriteReachOtherConnections) {
    const std::string path = File("store.db");
    StoreOpenResult opened = Open(path);
    ASSERT_NE(opened.store, nullptr) << opened.error;
    KeyValueStore& store = *opened.store;
    const KeyValueStore::IntEntry spend[] = {{"Bar", 3}, {"TimeBar-2", 1767225600}};
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &other), SQLITE_OK);
    // Lets this connection wait up to 100 ms for a lock instead of failing at once; if the store
    // still held the file after that, the statement would fail and the test with it.
    sqlite3_busy_timeout(other, 100);
    const auto otherRuns = [&](const char* sql) {
        return sqlite3_exec(other, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
    };

    ASSERT_TRUE(otherRuns("BEGIN IMMEDIATE"));
    store.SetInts(spend);
    EXPECT_EQ(store.LastWriteFailure(), StoreFailure::Busy);
    ASSERT_TRUE(otherRuns("COMMIT"));
    // An ordinary write right after the busy failure. It must commit by itself, and it takes the
    // kept "Bar" and "TimeBar-2" with it.
    store.SetInt("coins", 7);

    // RAISE(ABORT) undoes the refused statement but leaves the transaction around it open, so the
    // store has to end that transaction on its own. A busy failure does not test this.
    ASSERT_TRUE(
        otherRuns("CREATE TRIGGER refuse BEFORE INSERT ON entries WHEN NEW.key = "
                  "'TimeBar-2' BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    store.SetInts(spend);  // "Bar" lands in the transaction, "TimeBar-2" is refused
    EXPECT_NE(store.LastWriteFailure(), StoreFailure::None);
    // Dropping the trigger needs the write lock, so it works only if the store has let go of its
    // transaction.
    EXPECT_TRUE(otherRuns("DROP TRIGGER refuse")) << "the failed write still holds the file";
    sqlite3_close(other);
    store.SetInt("Bar", 2);
    EXPECT_EQ(store.LastWriteFailure(), StoreFailure::None);

    StoreOpenResult reader = Open(path);
    ASSERT_NE(reader.store, nullptr) << reader.error;
    // Read over a new connection: writes left in an open transaction would be visible to `store`
    // but not here.
    EXPECT_EQ(reader.store->GetInt("coins"), 7);
    EXPECT_EQ(reader.store->GetInt("Bar"), 2);
    EXPECT_EQ(reader.store->GetInt("TimeBar-2"), 1767225600) << "kept, and written since";
}

// A purchase whose first step fails and whose second would land: neither may commit.
TEST_F(KeyValueStoreTest, AGroupedWriteWhoseEarlierStepFailsLandsNothing) {
    const std::string path = File("store.db");
    StoreOpenResult opened = Open(path);
    ASSERT_NE(opened.store, nullptr) << opened.error;
    KeyValueStore& store = *opened.store;
    store.SetInt("coins", 100);
    store.SetInt("Owned-7", 0);
    // From now on the file refuses any write of "coins" and still takes "Owned-7", so the first
    // step of the purchase fails while the second could succeed.
    ExecSql(path,
            "CREATE TRIGGER refuse BEFORE INSERT ON entries WHEN NEW.key = 'coins' BEGIN "
            "SELECT RAISE(ABORT, 'refused'); END");
    // The result has to reflect every step, not just the last one or the final commit. Otherwise
    // the part would be stored as owned with the price unpaid, 100 coins still there.
    const bool landed = store.Transaction([&] {
        store.SetInt("coins", 40);
        store.SetInt("Owned-7", 1);
    });
    EXPECT_FALSE(landed);
    EXPECT_NE(store.LastWriteFailure(), StoreFailure::None);
    EXPECT_EQ(store.GetInt("Owned-7"), 0) << "the part without its price";
    StoreOpenResult reader = Open(path);
    ASSERT_NE(reader.store, nullptr) << reader.error;
    EXPECT_EQ(reader.store->GetInt("coins"), 100);
    EXPECT_EQ(reader.store->GetInt("Owned-7"), 0);
}

TEST_F(KeyValueStoreTest, ATransactionReadsTheFileAndLandsWholeOrNotAtAll) {
    const std::string path = File("store.db");
    MakeStore(path);
    // A kill between the two writes of a purchase keeps both the coins and the part.
    const int status = WriteThenDie(path, [](KeyValueStore& store) {
        store.Transaction([&] {
            store.SetInt("coins", store.GetInt("coins") - 25);
            // The kill comes after the coins were lowered from 250 to 225 but before any commit.
            // The next opener must find 250, because the unfinished transaction does not count.
            kill(getpid(), SIGKILL);
            store.SetInt("part", 1);
        });
    });
    ASSERT_TRUE(WIFSIGNALED(status)) << "status " << status;
    StoreOpenResult opened = Open(path);
    ASSERT_NE(opened.store, nullptr) << opened.error;
    KeyValueStore& store = *opened.store;
    EXPECT_EQ(store.GetInt("coins"), 250);
    EXPECT_FALSE(store.HasKey("part"));

    // The balance is read inside: another writer's coins since are spent from, not lost.
    StoreOpenResult other = Open(path);
    ASSERT_NE(other.store, nullptr) << other.error;
    // Written after `store` was opened. Inside the transaction the balance must therefore be read
    // as 750, which leaves 725; a remembered 250 would leave 225 and lose 500 coins.
    other.store->SetInt("coins", 750);
    EXPECT_TRUE(store.Transaction([&] {
        store.SetInt("coins", store.GetInt("coins") - 25);
        store.SetInt("part", 1);
    }));
    EXPECT_EQ(other.store->GetInt("coins"), 725);
    EXPECT_EQ(other.store->GetInt("part"), 1);

    // Only the store opened after this line meets the fault. `store` and `other` were opened
    // before it and keep the real disk.
    test::FaultyDisk disk;
    StoreOpenResult failing = Open(path);
    ASSERT_NE(failing.store, nullptr) << failing.error;
    disk.FailWrites(SQLITE_FULL);
    EXPECT_FALSE(failing.store->Transaction([&] {
        failing.store->SetInt("coins", 0);
        failing.store->SetInt("part", 0);
    }));
    disk.FailWrites(0);
    // Unlike a failed plain write, a failed transaction leaves nothing waiting: reads go back to
    // 725 and 1, as committed before. The failure itself stays on record in Saving().
    EXPECT_EQ(failing.store->GetInt("coins"), 725);
    EXPECT_EQ(failing.store->GetInt("part"), 1);
    EXPECT_EQ(failing.store->Saving().unsaved, 0) << "a transaction that did not land is dropped";
    EXPECT_EQ(failing.store->Saving().failure, StoreFailure::DiskFull);
    // The record belongs to each store, so the failure of `failing` does not mark this one.
    EXPECT_TRUE(store.Saving().Saved());
}

// The journal is written into the file every few pages, with the leaderboard's connection open
// beside the store's and reading, as in a session of the game.
TEST_F(KeyValueStoreTest, TheJournalStaysSmallOverALongSession) {
    const std::string path = File("store.db");
    StoreOpenResult opened = Open(path);
    ASSERT_NE(opened.store, nullptr) << opened.error;
    sqlite3* board = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &board), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(board, "CREATE TABLE scores (n INTEGER)", nullptr, nullptr, nullptr),
              SQLITE_OK);
    uintmax_t largest = 0;
    for (int i = 0; i < 3000; ++i) {
        opened.store->SetFloat("Coin", static_cast<float>(i));
        // Every 50th round the second connection writes and reads too, 60 times in all. Both
        // connections work on one thread in turn, so neither finds the other holding a lock.
        if (i % 50 == 0) {
            const std::string insert = "INSERT INTO scores VALUES (" + std::to_string(i) + ")";
            ASSERT_EQ(sqlite3_exec(board, insert.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
            ASSERT_EQ(sqlite3_exec(board, "SELECT count(*) FROM scores", nullptr, nullptr, nullptr),
                      SQLITE_OK);
        }
        std::error_code ec;
        // On an error file_size gives the largest uintmax_t, so a missing -wal file would fail the
        // limit below instead of passing as size 0.
        largest = std::max<uintmax_t>(largest, fs::file_size(path + "-wal", ec));
    }
    sqlite3_close(board);
    // With 4096-byte pages a frame of the journal takes 4120 bytes, so at most 15 frames stay
    // below 65536. Without regular writing back, 3000 updates would go far beyond that.
    EXPECT_LT(largest, 64u * 1024u);
    EXPECT_EQ(opened.store->GetFloat("Coin"), 2999.0f);
}

// A child counts up, telling the parent each value once its write has returned; the parent kills
// it at a random moment, then checks that the file is whole and holds at least that value.
TEST_F(KeyValueStoreTest, AHundredKillsAtRandomMomentsLoseNoCommittedValue) {
    const std::string path = File("store.db");
    // The fixed seed gives the same delays on every run. The moments at which the kills land still
    // vary with the speed of the machine.
    std::mt19937 random(15);
    int32_t committed = 0;
    for (int round = 0; round < 100; ++round) {
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        const pid_t child = fork();
        ASSERT_NE(child, -1);
        if (child == 0) {
            // Each side closes the end it does not use. The parent's copy of the write end matters
            // most: while it is open, reading the pipe would not come to an end after the child's
            // death.
            close(fds[0]);
            Log childLog;
            childLog.SetEcho(false);
            StoreOpenResult opened = OpenSqliteStore(path, childLog);
            if (opened.store == nullptr || !opened.setAside.empty())
                _exit(1);
            // Goes on from the value in the file, so the count grows across all rounds and
            // `committed` need not be reset.
            for (int32_t n = opened.store->GetInt("n") + 1;; ++n) {
                const std::string slot = "slot" + std::to_string(n % 5);
                const KeyValueStore::IntEntry both[] = {{"n", n}, {slot, n}};
                // "best" is written before "n", so a kill between the two can leave "best" ahead
                // of "n" but not behind it. "n" and its slot go in one grouped write and must land
                // together.
                opened.store->SetFloat("best", static_cast<float>(n));
                opened.store->SetInts(both);
                // Sent only after both writes have returned, so a number the parent reads is one
                // the store has promised to keep.
                if (write(fds[1], &n, sizeof n) != sizeof n)
                    _exit(2);
            }
        }
        close(fds[1]);
        // Waits between 0 and 39999 microseconds, so some kills fall while the child is still
        // opening the store and others in the middle of its writes.
        std::this_thread::sleep_for(std::chrono::microseconds(random() % 40000));
        kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the child gave up with " << WEXITSTATUS(status);
        // Reads what is left in the pipe until its end; the last number is the highest one
        // confirmed. If the child died before sending any, `committed` keeps the value of the
        // round before.
        for (int32_t n = 0; read(fds[0], &n, sizeof n) == sizeof n;)
            committed = n;
        close(fds[0]);

        StoreOpenResult reopened = Open(path);
        ASSERT_NE(reopened.store, nullptr) << reopened.error;
        ASSERT_TRUE(reopened.setAside.empty()) << "kill " << round;
        const KeyValueStore& store = *reopened.store;
        const int32_t n = store.GetInt("n");
        // More may have landed than was reported, since the kill can come between a write and its
        // message. Less would be a lost value.
        ASSERT_GE(n, committed) << "kill " << round;
        if (n > 0) {
            // For n = 12 the slot is 12 % 5 = 2, so "slot2" must hold 12 as well. An older number
            // there would mean that half of the grouped write was lost. With n still 0 nothing has
            // been written and there is nothing to compare.
            EXPECT_EQ(store.GetInt("slot" + std::to_string(n % 5)), n) << "kill " << round;
            EXPECT_GE(store.GetFloat("best"), static_cast<float>(n)) << "kill " << round;
        }
    }
    EXPECT_GT(committed, 100) << "the kills should land at many moments of the writing";
    EXPECT_EQ(Errors(), 0);
}

// A way to spoil the file. `damage` gets the path of a file that does not exist yet and must leave
// one there; `reason` is what the store should make of it.
struct DamageCase {
    const char* name;
    SetAsideReason reason;
    void (*damage)(const std::string& path);
};

// The word that stands in the name of the file set aside. Any reason other than the two named here
// gives "damaged".
const char* AsideWord(SetAsideReason reason) {
    return reason == SetAsideReason::UnsupportedFormat ? "unsupported"
           : reason == SetAsideReason::ForeignDatabase ? "foreign"
                                                       : "damaged";
}

class KeyValueStoreDamageTest : public KeyValueStoreTest,
                                public ::testing::WithParamInterface<DamageCase> {};

TEST_P(KeyValueStoreDamageTest, DamagedFileIsSetAsideReportedOnceAndReplaced) {
    const std::string path = File("store.db");
    GetParam().damage(path);
    // An ASSERT inside `damage` only leaves that function, so the test has to stop itself when the
    // file could not be prepared.
    if (HasFatalFailure())
        return;
    // Taken before the store sees the file, to prove afterwards that it was moved aside byte for
    // byte.
    const std::string damagedBytes = ReadFile(path);
    ASSERT_FALSE(damagedBytes.empty());

    StoreOpenResult opened = Open(path);
    ASSERT_NE(opened.store, nullptr) << opened.error;
    EXPECT_TRUE(opened.error.empty());
    EXPECT_EQ(opened.reason, GetParam().reason);
    EXPECT_TRUE(IsStampedAsideName(opened.setAside, path, AsideWord(GetParam().reason)))
        << opened.setAside;
    EXPECT_TRUE(ReadFile(opened.setAside) == damagedBytes);

    ASSERT_EQ(Errors(), 1);
    const std::string& report = log_.Lines().back().text;
    EXPECT_EQ(report.rfind("store: ", 0), 0u) << report;
    // The space after the path is needed: the name of the file set aside begins with the same
    // path, followed by a dot, and would match without it.
    EXPECT_NE(report.find(path + " "), std::string::npos) << report;
    EXPECT_NE(report.find(opened.setAside), std::string::npos) << report;

    EXPECT_FALSE(opened.store->HasKey("coins"));
    opened.store->SetInt("coins", 7);
    // Closes the new store, so that the reopening below reads the file that replaced the damaged
    // one. It must be accepted without a second report.
    opened.store.reset();

    StoreOpenResult reopened = Open(path);
    ASSERT_NE(reopened.store, nullptr) << reopened.error;
    EXPECT_TRUE(reopened.setAside.empty());
    EXPECT_EQ(reopened.store->GetInt("coins"), 7);
    EXPECT_EQ(Errors(), 1);
}

constexpr SetAsideReason kDamaged = SetAsideReason::Damaged;

INSTANTIATE_TEST_SUITE_P(
    Files, KeyValueStoreDamageTest,
    ::testing::Values(
        DamageCase{"RandomText", kDamaged,
                   [](const std::string& path) {
                       std::string text;
                       // 200 lines of 30 bytes make 6000 bytes, longer than a whole 4096-byte
                       // page, so the file cannot be refused for its size alone.
                       for (int i = 0; i < 200; ++i)
                           text += "best=1200 coins=35 volume=0.8\n";
                       WriteFile(path, text);
                   }},
        DamageCase{"OneByte", kDamaged, [](const std::string& path) { WriteFile(path, "S"); }},
        DamageCase{"ShorterThanTheHeader", kDamaged,
                   [](const std::string& path) {
                       MakeStore(path);
                       // A SQLite header is 100 bytes long, so 60 bytes cut it off part way,
                       // though its opening bytes are still right.
                       WriteFile(path, ReadFile(path).substr(0, 60));
                   }},
        DamageCase{"GarbageOverHeader", kDamaged,
                   [](const std::string& path) {
                       MakeStore(path);
                       Scribble(path, 0, 100);
                   }},
        DamageCase{"GarbageOverSchemaPage", kDamaged,
                   [](const std::string& path) {
                       MakeStore(path);
                       // Covers bytes 100 to 4095, the rest of the first page (100 + 3996 = 4096).
                       // The header stays whole, so the file still looks like a database until its
                       // schema is read.
                       Scribble(path, 100, 3996);
                   }},
        DamageCase{"GarbageOverDataPage", kDamaged,
                   [](const std::string& path) {
                       MakeStore(path);
                       // Covers the second page, bytes 4096 to 8191, and leaves the header and the
                       // schema on the first page as they were.
                       Scribble(path, 4096, 4096);
                   }},
        DamageCase{"WrongFreelistCount",  // found by the integrity check alone
                   kDamaged,
                   [](const std::string& path) {
                       MakeStore(path);
                       // Bytes 36 to 39 hold the number of free pages, highest byte first, so this
                       // makes the header claim five free pages that the file does not have.
                       SetByte(path, 39, 5);
                   }},
        DamageCase{"SwappedPagesThatPassTheQuickCheck", kDamaged,
                   [](const std::string& path) {
                       // Enough keys for the table to span several leaf pages.
                       {
                           Log log;
                           log.SetEcho(false);
                           StoreOpenResult opened = OpenSqliteStore(path, log);
                           ASSERT_NE(opened.store, nullptr) << opened.error;
                           opened.store->SetFloat("HighScore", 125000.0f);
                           for (int i = 0; i < 330; ++i)
                               opened.store->SetInt("Weapon_item_" + std::to_string(i), 1);
                       }
                       std::string bytes = ReadFile(path);
                       const size_t page = 4096, pages = bytes.size() / page;
                       ASSERT_GE(pages, 4u);
                       // The last page is kept aside first, because the next line overwrites it
                       // with the one before it. With 6 pages, those at index 4 and 5 change
                       // places: each is sound in itself but stands where the other belongs.
                       const std::string last = bytes.substr((pages - 1) * page, page);
                       bytes.replace((pages - 1) * page, page, bytes, (pages - 2) * page, page);
                       bytes.replace((pages - 2) * page, page, last);
                       WriteFile(path, bytes);
                       // Makes sure the case is what its name says: as quick_check finds nothing
                       // wrong, the store needs a more thorough check to notice the swap.
                       ASSERT_EQ(Check(path, "PRAGMA quick_check"), "ok");
                   }},
        DamageCase{"TableOfAnotherShape", kDamaged,
                   [](const std::string& path) {
                       // The table has the name the store uses but other columns, so looking for
                       // the name alone would not tell them apart.
                       ExecSql(path,
                               "CREATE TABLE entries (name TEXT, score REAL);"
                               "INSERT INTO entries VALUES ('coins', 35.5);");
                   }},
        DamageCase{"TableWithAnotherRuleOnItsValues",  // every float write would fail
                   kDamaged,
                   [](const std::string& path) {
                       // The CHECK accepts the word 'flaot' and so refuses rows of type 'float'.
                       // The integer row is sound and reads well, which means that only the rule
                       // itself gives the table away.
                       ExecSql(path,
                               "CREATE TABLE entries (key TEXT PRIMARY KEY NOT NULL, type TEXT "
                               "NOT NULL CHECK (type IN ('int', 'flaot')), value INTEGER NOT "
                               "NULL) WITHOUT ROWID;"
                               "INSERT INTO entries VALUES ('Bar', 'int', 3);");
                   }},
        DamageCase{"UnsupportedSchemaFormat", SetAsideReason::UnsupportedFormat,
                   [](const std::string& path) {
                       MakeStore(path);
                       SetByte(path, 47, 5);  // the schema format number's low byte
                       // SQLite knows schema formats up to 4, so 5 stops it before any check can
                       // run. The text compared is its error message, which Check returns when the
                       // statement fails.
                       ASSERT_EQ(Check(path, "PRAGMA quick_check"), "unsupported file format");
                   }},
        DamageCase{"NewerWriteFormat", SetAsideReason::UnsupportedFormat,
                   [](const std::string& path) {
                       MakeStore(path);
                       SetByte(path, 18, 3);  // readable, but writable by newer versions only
                   }},
        DamageCase{"AnotherProgramsDatabase", SetAsideReason::ForeignDatabase,
                   [](const std::string& path) {
                       // A sound database without the store's table. It has to be reported as
                       // foreign and not as damaged, and its rows must survive in the file set
                       // aside.
                       ExecSql(path,
                               "CREATE TABLE contacts (name TEXT, phone TEXT);"
                               "INSERT INTO contacts VALUES ('Ada', '555-0100');");
                   }}),
    [](const auto& test) { return std::string(test.param.name); });

TEST_F(KeyValueStoreTest, SidecarFilesGoWithTheDamagedFile) {
    const std::string path = File("store.db");
    // The kill leaves the -wal and -shm files behind, which a clean close would have removed.
    WriteThenDie(path, [](KeyValueStore& store) { store.SetInt("coins", 250); });
    ASSERT_TRUE(fs::exists(path + "-wal"));
    Scribble(path, 0, 4096);
    const std::string damagedBytes = ReadFile(path);
    // Read before the store is opened, since opening moves this file away and may start a new one
    // under the same name.
    const std::string wal = ReadFile(path + "-wal");
    ASSERT_FALSE(wal.empty());

    StoreOpenResult opened = Open(path);
    ASSERT_NE(opened.store, nullptr) << opened.error;
    ASSERT_FALSE(opened.setAside.empty());
    EXPECT_TRUE(ReadFile(opened.setAside) == damagedBytes);
    EXPECT_TRUE(ReadFile(opened.setAside + "-wal") == wal);
    // Only its presence is checked: this file is SQLite's shared index into the journal, and its
    // bytes may change when a connection looks at it.
    EXPECT_TRUE(fs::exists(opened.setAside + "-shm"));
    // The old journal must not leak its frames into the fresh store.
    EXPECT_FALSE(opened.store->HasKey("coins"));
    EXPECT_EQ(Errors(), 1);
}

TEST_F(KeyValueStoreTest, SetAsideNameTakesASuffixWhenTheNameIsTaken) {
    const std::string path = File("store.db");
    // Cover the next seconds too, in case the clock ticks over during the test.
    const std::time_t now = std::time(nullptr);
    std::set<std::string> expected;
    for (int s = 0; s < 3; ++s) {
        // Occupies the names for this second and the two after it, so whichever of them the store
        // picks is taken and "-2" has to be added.
        const std::string taken = path + ".damaged-" + UtcStamp(now + s);
        WriteFile(taken, "earlier damage");
        expected.insert(taken + "-2");
    }
    WriteFile(path, "not a database, not at all, just text that is long enough\n");

    StoreOpenResult opened = Open(path);
    ASSERT_NE(opened.store, nullptr) << opened.error;
    EXPECT_EQ(expected.count(opened.setAside), 1u) << opened.setAside;
    // The earlier files must keep their content: a rename over them would silently destroy what
    // was set aside before.
    for (int s = 0; s < 3; ++s)
        EXPECT_EQ(ReadFile(path + ".damaged-" + UtcStamp(now + s)), "earlier damage");
}

// A place where no store can be opened. `locked` is a path relative to the test's folder, or null
// where the place is unusable without any permissions.
struct PlaceCase {
    const char* name;
    std::string (*place)(const std::string& dir);  // makes the place; returns the store path
    /// What permissions forbid writing; root, whom they do not bind, gets it mounted read-only.
    const char* locked = nullptr;
};

/// `path` (a folder or a file) bound over itself read-only for the object's life.
class ReadOnlyBind {
public:
    explicit ReadOnlyBind(const std::string& path) : path_(path) {
        // Linux ignores the read-only flag on the call that creates a bind mount, so it takes two
        // steps: bind first, then remount with MS_RDONLY. Only the first decides whether there is
        // something to unmount.
        bound_ = mount(path.c_str(), path.c_str(), nullptr, MS_BIND, nullptr) == 0;
        EXPECT_TRUE(bound_) << "cannot bind " << path << ": " << std::strerror(errno);
        EXPECT_EQ(mount(nullptr, path.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr),
                  0)
            << std::strerror(errno);
    }
    // MNT_DETACH takes the mount out of the tree at once even if a file on it is still open. It
    // has to be gone before the temporary folder is removed.
    ~ReadOnlyBind() {
        if (bound_)
            umount2(path_.c_str(), MNT_DETACH);
    }
    ReadOnlyBind(const ReadOnlyBind&) = delete;
    ReadOnlyBind& operator=(const ReadOnlyBind&) = delete;

private:
    std::string path_;
    bool bound_ = false;
};

class KeyValueStorePlaceTest : public KeyValueStoreTest,
                               public ::testing::WithParamInterface<PlaceCase> {};

TEST_P(KeyValueStorePlaceTest, UnopenablePlaceGivesNoStoreAndMovesNothing) {
    const std::string path = GetParam().place(dir_);
    // Lives in the test's body, so it is unmounted before the fixture clears the folder. It stays
    // empty for ordinary users, who are held back by the mode bits.
    std::optional<ReadOnlyBind> readOnly;
    if (GetParam().locked && geteuid() == 0)
        readOnly.emplace(dir_ + "/" + GetParam().locked);
    // Taken once the place is fully set up, so any difference at the end is the work of Open(): a
    // file set aside, a new database or a journal left behind.
    const std::set<std::string> before = Listing(dir_);

    StoreOpenResult opened = Open(path);
    EXPECT_EQ(opened.store, nullptr);
    EXPECT_TRUE(opened.setAside.empty());
    EXPECT_EQ(opened.error.rfind("store: ", 0), 0u) << opened.error;
    EXPECT_NE(opened.error.find(path), std::string::npos) << opened.error;
    EXPECT_EQ(Errors(), 1);
    // The caller and the log must be given the same text, and the count above shows that it was
    // logged once.
    EXPECT_TRUE(log_.Has(LogLevel::Error, opened.error));
    EXPECT_EQ(Listing(dir_), before);
}

INSTANTIATE_TEST_SUITE_P(Places, KeyValueStorePlaceTest,
                         ::testing::Values(PlaceCase{"MissingFolder",
                                                     [](const std::string& dir) {
                                                         return dir + "/missing/store.db";
                                                     }},
                                           PlaceCase{"FolderIsAFile",
                                                     [](const std::string& dir) {
                                                         WriteFile(dir + "/plain", "a plain file");
                                                         return dir + "/plain/store.db";
                                                     }},
                                           PlaceCase{"PathIsAFolder",
                                                     [](const std::string& dir) {
                                                         fs::create_directory(dir + "/store.db");
                                                         return dir + "/store.db";
                                                     }},
                                           PlaceCase{"ReadOnlyFolderWithAStore",
                                                     [](const std::string& dir) {
                                                         fs::create_directory(dir + "/locked");
                                                         MakeStore(dir + "/locked/store.db");
                                                         // The store has to be made before the folder is
                                                         // locked. Mode 0555 still lets files be found and
                                                         // read but no new ones be created, and so no journal
                                                         // beside the store.
                                                         chmod((dir + "/locked").c_str(), 0555);
                                                         return dir + "/locked/store.db";
                                                     },
                                                     "locked"},
                                           PlaceCase{"ReadOnlyFile",
                                                     [](const std::string& dir) {
                                                         MakeStore(dir + "/store.db");
                                                         // Here the folder stays writable and the file does
                                                         // not, so files could still be created next to it.
                                                         // The store must not use that to move the file
                                                         // aside.
                                                         chmod((dir + "/store.db").c_str(), 0444);
                                                         return dir + "/store.db";
                                                     },
                                                     "store.db"}),
                         [](const auto& test) { return std::string(test.param.name); });

// Sets XDG_DATA_HOME and HOME for one test and puts back what was there.
class DefaultDataFolderTest : public KeyValueStoreTest {
protected:
    void TearDown() override {
        // A value that is null in the map stands for a variable that was not set before, which is
        // removed again and not left as an empty one.
        for (const auto& [name, value] : saved_) {
            if (value)
                setenv(name.c_str(), value->c_str(), 1);
            else
                unsetenv(name.c_str());
        }
        KeyValueStoreTest::TearDown();
    }

    void SetEnv(const std::string& name, const std::string& value) {
        // Only the first call for a name records the old value. A test may set the same variable
        // several times, and a later call would record the test's own value instead.
        if (!saved_.contains(name)) {
            const char* old = std::getenv(name.c_str());
            // Copied into a string at once, because the pointer from getenv may no longer be valid
            // after the setenv below.
            saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
        }
        setenv(name.c_str(), value.c_str(), 1);
    }

private:
    std::map<std::string, std::optional<std::string>> saved_;
};

TEST_F(DefaultDataFolderTest, IsCreatedUnderTheUserDataHome) {
    SetEnv("HOME", File("home"));
    SetEnv("XDG_DATA_HOME", File("data"));
    const std::string folder = DefaultDataFolder();
    // Both variables are set to different folders, so the result shows that XDG_DATA_HOME comes
    // first. Neither folder exists yet, which means that the missing parents have to be created
    // too.
    EXPECT_EQ(folder, File("data") + "/orbit-rush/");
    EXPECT_TRUE(fs::is_directory(folder));
}

TEST_F(DefaultDataFolderTest, AnEmptyOrRelativeDataHomeFallsBackToTheHomeFolder) {
    SetEnv("HOME", File("home"));
    // A relative path would make the folder depend on where the game was started from, so it is
    // treated like an empty one. In the second round the folder already exists, which must be just
    // as good as creating it.
    for (const char* dataHome : {"", "relative/data"}) {
        SetEnv("XDG_DATA_HOME", dataHome);
        const std::string folder = DefaultDataFolder();
        EXPECT_EQ(folder, File("home") + "/.local/share/orbit-rush/") << '"' << dataHome << '"';
        EXPECT_TRUE(fs::is_directory(folder));
    }
}

TEST_F(DefaultDataFolderTest, IsEmptyWhenItCannotBeCreated) {
    WriteFile(File("plain"), "a plain file");
    SetEnv("XDG_DATA_HOME", File("plain"));
    // The data home is an absolute path but a plain file, so no folder can be made inside it. The
    // answer is an empty string, not a fall back to HOME, which is for an empty or relative
    // setting.
    EXPECT_EQ(DefaultDataFolder(), "");
}

}  // namespace
}  // namespace orbit
