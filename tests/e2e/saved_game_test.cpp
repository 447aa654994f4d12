/*
 * Checks what whole runs of the game do to the saved game: which folder a run plays on, how odd
 * stored values read back, and what the player is told when another copy or a full disk keeps
 * progress from being saved. The tests write orbit-rush.db through the game's own store code, run
 * children on the folder, then compare its bytes or open the store again to read single values.
 * Children find the folder by --data-dir or, in the first test, through environment variables they
 * inherit.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <map>
#include <optional>
#include <sstream>
#include <thread>

#include "platform/loop/Log.h"
#include "platform/store/KeyValueStore.h"
#include "tests/support/Process.h"
#include "tests/support/SmallDisk.h"

namespace orbit {
namespace {

namespace fs = std::filesystem;
using test::Field;
using test::RunGameBinary;
using test::TempDir;

// A file that cannot be opened reads as an empty string, the same as an empty file.
std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

/// Every file under `dir` with its bytes.
std::map<std::string, std::string> Snapshot(const fs::path& dir) {
    std::map<std::string, std::string> files;
    for (const auto& e : fs::recursive_directory_iterator(dir))
        if (e.is_regular_file())
            files[e.path().string()] = ReadFile(e.path());
    return files;
}

// Stores values a fresh game does not have, 2 bars where it has 5 and a best score of the caller's
// choice, so that a summary tells which game was played on. The store is local to the function, so
// a child started afterwards does not compete with it.
void WriteStore(const std::string& folder, float highScore) {
    fs::create_directories(folder);
    Log log;
    log.SetEcho(false);
    StoreOpenResult opened = OpenSqliteStore(folder + "/orbit-rush.db", log);
    // Ends this function only: the calling test goes on, with the failure recorded.
    ASSERT_NE(opened.store, nullptr) << opened.error;
    opened.store->SetInt("Bar", 2);
    opened.store->SetFloat("HighScore", highScore);
}

/// Points the per-user data folder of the game's children at a folder of the test.
class PlayersFolder {
public:
    // Changes the environment of the test process itself, since that is what its children inherit.
    // The old values have to be copied first, as setenv may invalidate what getenv returned.
    PlayersFolder() {
        for (const char* name : {"HOME", "XDG_DATA_HOME"}) {
            const char* old = std::getenv(name);
            // Keeps a variable that was not set apart from one set to an empty string, so that the
            // destructor can unset the first and restore the second.
            saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
        }
        setenv("HOME", (temp_.Path() + "/home").c_str(), 1);
        setenv("XDG_DATA_HOME", (temp_.Path() + "/data").c_str(), 1);
    }
    ~PlayersFolder() {
        for (const auto& [name, value] : saved_) {
            if (value)
                setenv(name.c_str(), value->c_str(), 1);
            else
                unsetenv(name.c_str());
        }
    }
    std::string Root() const { return temp_.Path(); }
    std::string Saves() const { return temp_.Path() + "/data/orbit-rush"; }

private:
    TempDir temp_;
    std::map<std::string, std::optional<std::string>> saved_;
};

TEST(SavedGameTest, HeadlessAndBotRunsLeaveThePlayersSaveUntouched) {
    PlayersFolder player;
    WriteStore(player.Saves(), 4000.0f);
    const auto before = Snapshot(player.Root());

    const auto headless = RunGameBinary({"--headless", "--bot", "--frames", "60"});
    ASSERT_EQ(headless.exitCode, 0) << headless.err;
    // A fresh store: five bars, one spent by this run.
    EXPECT_NE(headless.LastLine().find("\"bar\":4"), std::string::npos) << headless.LastLine();
    // The player's save holds 4000, so a 0 here means it was not read.
    EXPECT_NE(headless.LastLine().find("\"high_score\":0"), std::string::npos);
    EXPECT_NE(headless.LastLine().find("\"saved\":true"), std::string::npos);
    EXPECT_EQ(Snapshot(player.Root()), before);

    // Without a display the window falls back to a headless bot run: its screenshot goes to the
    // player's folder, the save stays as it was.
    const auto fallback = RunGameBinary({"--frames", "10"});
    ASSERT_EQ(fallback.exitCode, 0) << fallback.err;
    auto after = Snapshot(player.Root());
    // Does two jobs: the 1 proves that the screenshot was there, and taking it out leaves the rest
    // to be compared with the first snapshot.
    EXPECT_EQ(after.erase(player.Saves() + "/screenshot.png"), 1u);
    EXPECT_EQ(after, before);

    // Given the folder, a headless run plays on that save.
    const auto given = RunGameBinary({"--headless", "--frames", "1", "--data-dir", player.Saves()});
    EXPECT_NE(given.LastLine().find("\"bar\":1"), std::string::npos) << given.LastLine();
}

TEST(SavedGameTest, ANaNOrInfiniteBestScoreReadsAsNoneAndTheSummaryStaysJson) {
    for (const float odd :
         {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
        TempDir data;
        WriteStore(data.Path(), odd);
        const auto r = RunGameBinary({"--headless", "--frames", "30", "--data-dir", data.Path()});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        const std::string json = r.LastLine();
        EXPECT_NE(json.find("\"high_score\":0,"), std::string::npos) << json;
        // JSON has no form for NaN or infinity. The search covers the whole line, keys included,
        // so a summary key with "nan" or "inf" in its name would fail here as well.
        EXPECT_EQ(json.find("nan"), std::string::npos) << json;
        EXPECT_EQ(json.find("inf"), std::string::npos) << json;
    }
}

/// The process holding an flock on the file with this device and inode, as /proc/locks lists it
/// ("1: FLOCK  ADVISORY  WRITE 2437 fe:00:10953240 0 EOF"); 0 when none does.
pid_t FlockHolder(const struct stat& file) {
    char id[64];
    // Builds the text /proc/locks uses: major and minor in two hex digits each, the inode in
    // decimal. Major 254, minor 0 and inode 10953240 give fe:00:10953240.
    std::snprintf(id, sizeof id, "%02x:%02x:%llu", major(file.st_dev), minor(file.st_dev),
                  static_cast<unsigned long long>(file.st_ino));
    std::ifstream locks("/proc/locks");
    std::string line;
    while (std::getline(locks, line)) {
        std::istringstream fields(line);
        std::string number, kind, mode, access, pid, where;
        // A process still waiting for a lock is listed with "->" before the kind, which shifts the
        // fields, so that line does not match and only a holder is returned.
        fields >> number >> kind >> mode >> access >> pid >> where;
        if (kind == "FLOCK" && where == id)
            return static_cast<pid_t>(std::stol(pid));
    }
    return 0;
}

// Two copies on one folder: the second is told it plays on a fresh game in memory, the first
// keeps every coin it took. The first is held still once it holds the saved game, so that the two
// overlap however fast the machine is.
TEST(SavedGameTest, TwoCopiesOnOneFolderLoseNoCoinWithoutAWord) {
    TempDir data;
    const std::string lockFile = data.Path() + "/orbit-rush.db.lock";
    // Made before the game starts, so that its device and inode are known. The game has to lock
    // this very file for the holder to be found.
    std::ofstream(lockFile).close();
    struct stat lock {};
    ASSERT_EQ(stat(lockFile.c_str(), &lock), 0);
    const auto play = [&](const char* seed) {
        return RunGameBinary({"--headless", "--bot", "--scene", "Menu 1", "--frames", "6000",
                              "--seed", seed, "--data-dir", data.Path()});
    };
    test::ProcessResult copies[2];
    // Ends the polling when the first copy finishes without its lock having been seen; the loop
    // would otherwise never stop.
    std::atomic<bool> firstDone{false};
    std::thread first([&] {
        copies[0] = play("1");
        firstDone = true;
    });
    pid_t holder = 0;
    while (holder == 0 && !firstDone) {
        holder = FlockHolder(lock);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // A stopped process keeps its flock, so the second copy meets it for its whole run. The check
    // for 0 matters: kill with pid 0 would signal the test's own process group.
    if (holder != 0)
        kill(holder, SIGSTOP);
    copies[1] = play("9");
    // Has to come before the join, as a stopped child never exits and the join would wait for
    // ever.
    if (holder != 0)
        kill(holder, SIGCONT);
    // No ASSERT may stand between the thread's start and this line: it would return from the test,
    // and destroying a thread that is not joined ends the process.
    first.join();
    ASSERT_NE(holder, 0) << "the first copy never held the saved game: " << copies[0].err;

    // The first plays on the saved game; the second is told, and saves nothing.
    const std::string told = "another copy of the game is playing on " + data.Path();
    const test::ProcessResult& held = copies[0];
    const test::ProcessResult& other = copies[1];
    ASSERT_EQ(held.exitCode, 0) << held.err;
    ASSERT_EQ(other.exitCode, 0) << other.err;
    EXPECT_NE(other.err.find(told), std::string::npos) << other.err;
    EXPECT_EQ(held.err.find(told), std::string::npos) << held.err;
    EXPECT_EQ(Field(held.LastLine(), "saved"), "true") << held.LastLine();
    EXPECT_EQ(Field(other.LastLine(), "saved"), "false") << other.LastLine();
    EXPECT_NE(Field(held.LastLine(), "coins_taken"), "0");
    // The folder held no saved game at the start, so the total must equal the coins taken in this
    // run.
    EXPECT_EQ(Field(held.LastLine(), "coins"), Field(held.LastLine(), "coins_taken"));

    Log log;
    log.SetEcho(false);
    StoreOpenResult stored = OpenSqliteStore(data.Path() + "/orbit-rush.db", log);
    ASSERT_NE(stored.store, nullptr) << stored.error;
    // Read from the disk after both copies have ended, not taken from the game's word. Coins are
    // stored as a float, and the cast gives the whole number that the summary prints.
    EXPECT_EQ(std::to_string(static_cast<int>(stored.store->GetFloat("Coin"))),
              Field(held.LastLine(), "coins"));
}

TEST(SavedGameTest, OnAFullSmallDiskTheGamePlaysSaysSoAndKeepsWhatWasStored) {
    TempDir data;
    // Declared after the folder it is placed on, so it is destroyed first.
    test::SmallDisk disk(data.Path());
    if (!disk.Mounted())
        GTEST_SKIP() << "this machine does not allow mounting a small tmpfs";
    WriteStore(data.Path(), 4000.0f);
    // The space is taken only after the save is written, so the stored values are in place when
    // 24576 bytes are left.
    disk.LeaveFree(24 * 1024);

    const auto r =
        RunGameBinary({"--headless", "--bot", "--frames", "1200", "--data-dir", data.Path()});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.err.find("progress will not be saved: the disk is full"), std::string::npos)
        << r.err;
    const std::string json = r.LastLine();
    EXPECT_EQ(Field(json, "saved"), "false") << json;
    EXPECT_EQ(Field(json, "high_score"), "4000") << "played on the stored values";
    EXPECT_EQ(Field(json, "bar"), "1") << "one bar spent, in memory";
    EXPECT_NE(r.out.find("saving:     failed, the disk is full"), std::string::npos) << r.out;

    Log log;
    log.SetEcho(false);
    // Gives the space back, so that a full disk cannot get in the way of reading the store.
    std::filesystem::remove(data.Path() + "/filler");
    StoreOpenResult stored = OpenSqliteStore(data.Path() + "/orbit-rush.db", log);
    ASSERT_NE(stored.store, nullptr) << stored.error;
    EXPECT_EQ(stored.store->GetFloat("HighScore"), 4000.0f);
    // Still 2, while the summary said 1: the spent bar never reached the disk.
    EXPECT_EQ(stored.store->GetInt("Bar"), 2);
}

}  // namespace
}  // namespace orbit
