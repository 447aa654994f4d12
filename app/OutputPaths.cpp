#include "app/OutputPaths.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <utility>
#include <vector>

#include "platform/loop/FileReplace.h"
#include "platform/loop/Log.h"
#include "platform/store/KeyValueStore.h"
#include "platform/store/SqliteStore.h"

namespace orbit {

namespace {

namespace fs = std::filesystem;

constexpr const char* kSavedGame = "orbit-rush.db";

// The files of a saved game's folder that an output of the game must never replace.
constexpr const char* kSavedGameFiles[] = {
    kSavedGame,           "orbit-rush.db-wal", "orbit-rush.db-shm", "orbit-rush.db-journal",
    "orbit-rush.db.lock", "orbit-rush.log",    "orbit-rush.log.1"};

bool SameFile(const fs::path& a, const fs::path& b) {
    std::error_code ec;
    if (fs::exists(a, ec) && fs::exists(b, ec))
        return fs::equivalent(a, b, ec);
    return fs::weakly_canonical(a, ec) == fs::weakly_canonical(b, ec);
}

/// A regular file that opens as a saved game: a database holding the store's values.
bool IsSavedGame(const fs::path& path) {
    if (!NotARegularFile(path.string(), true).empty())
        return false;
    constexpr char kDatabase[] = "SQLite format 3";  // with its zero, the first 16 bytes
    char header[sizeof kDatabase] = {};
    std::ifstream in(path, std::ios::binary);
    if (!in.read(header, sizeof header) || std::memcmp(header, kDatabase, sizeof header) != 0)
        return false;
    Log quiet;
    quiet.SetEcho(false);
    std::string problem;
    const auto entries = SqliteStore::ReadOnly(path.string(), quiet, problem);
    return entries && !entries->empty();
}

/// Whether `output` is a file of a saved game: the saved game itself wherever it is, or a file
/// beside it, in `folders` or in a folder that holds one.
bool OverSavedGame(const fs::path& output, const std::vector<std::string>& folders) {
    if (IsSavedGame(output))
        return true;
    for (const std::string& folder : folders)
        for (const char* name : kSavedGameFiles)
            if (!folder.empty() && SameFile(output, fs::path(folder) / name))
                return true;
    const std::string name = output.filename().string();
    for (const char* file : kSavedGameFiles)
        if (name == file)
            return IsSavedGame(output.parent_path() / kSavedGame);
    return false;
}

}  // namespace

std::string RefusedOutput(const Options& options) {
    std::vector<std::string> folders{DefaultDataFolder()};
    if (!options.dataDir.empty())
        folders.push_back(options.dataDir);
    for (const auto& [flag, output] : {std::pair{"--record", &options.record},
                                       {"--screenshot", &options.screenshot},
                                       {"--report", &options.report}}) {
        if (output->empty())
            continue;
        const std::string given = std::string(flag) + " \"" + *output + "\"";
        if (const std::string other = NotARegularFile(*output, false); !other.empty())
            return given + " is refused: it is " + other +
                   ", not a regular file, and is left as it is; give the path of a file";
        if (OverSavedGame(*output, folders))
            return given + " is a file of the saved game and would destroy it; give another path";
    }
    return "";
}

}  // namespace orbit
