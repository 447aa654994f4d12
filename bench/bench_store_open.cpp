// Opening the saved game: the store's whole open (with its full integrity check) against a bare
// SQLite open that runs only the quick check, on store files of a played size and of a large one,
// in one run. The full check's own cost is the difference between the two checks.

#include <sqlite3.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/loop/Log.h"
#include "platform/store/KeyValueStore.h"

namespace orbit {
namespace {

using Clock = std::chrono::steady_clock;
constexpr int kOpens = 200;

std::string MakeStore(const std::string& path, int keys) {
    Log log;
    log.SetEcho(false);
    StoreOpenResult opened = OpenSqliteStore(path, log);
    if (!opened.store)
        std::abort();
    const KeyValueStore::IntEntry first[] = {{"Bar", 4}, {"TimeBar-1", 1767225600}};
    opened.store->SetInts(first);
    opened.store->SetFloat("HighScore", 11701.0f);
    for (int i = 0; i < keys; ++i)
        opened.store->SetInt("Weapon_item_" + std::to_string(i), 1);
    return path;
}

double Milliseconds(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count() / kOpens;
}

/// Mean milliseconds of a bare open, `pragma` and close.
double BareOpen(const std::string& path, const char* pragma) {
    const auto start = Clock::now();
    for (int i = 0; i < kOpens; ++i) {
        sqlite3* db = nullptr;
        sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
        sqlite3_exec(db, pragma, nullptr, nullptr, nullptr);
        sqlite3_close(db);
    }
    return Milliseconds(Clock::now() - start);
}

double StoreOpen(const std::string& path) {
    Log log;
    log.SetEcho(false);
    const auto start = Clock::now();
    for (int i = 0; i < kOpens; ++i)
        if (!OpenSqliteStore(path, log).store)
            std::abort();
    return Milliseconds(Clock::now() - start);
}

}  // namespace
}  // namespace orbit

int main() {
    using namespace orbit;
    char folder[] = "/tmp/orbit-bench-store-XXXXXX";
    if (mkdtemp(folder) == nullptr)
        return 1;
    std::printf("{");
    const char* separator = "";
    for (const int keys : {40, 2000}) {
        const std::string path = MakeStore(std::string(folder) + "/s" + std::to_string(keys), keys);
        const double quick = BareOpen(path, "PRAGMA quick_check");
        const double full = BareOpen(path, "PRAGMA integrity_check");
        const double store = StoreOpen(path);
        std::fprintf(stderr,
                     "%5d keys: bare open + quick check %.3f ms, + full check %.3f ms; "
                     "the store's open %.3f ms\n",
                     keys, quick, full, store);
        std::printf(
            "%s\"keys_%d_full_check_ms\":%.4f,\"keys_%d_quick_check_ms\":%.4f,"
            "\"keys_%d_store_open_ms\":%.4f,\"keys_%d_ratio\":%.3f",
            separator, keys, full, keys, quick, keys, store, keys, store / quick);
        separator = ",";
    }
    std::printf("}\n");
    std::filesystem::remove_all(folder);
    return 0;
}
