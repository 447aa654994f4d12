/*
 * Opens the saved game's SQLite store and keeps a file that cannot serve as one instead of writing
 * over it. A first attempt to open reports whether the file is unusable; if so, it is renamed
 * along with SQLite's companion files, and a second attempt starts on the vacated path. Failures
 * go to the log and into the returned result, and the two `Describe` overloads supply the wording
 * for log and player. A separate part finds the per-user folder, with one variant for desktop
 * Linux and one that asks SDL.
 */
#include "platform/store/KeyValueStore.h"

#include <SDL_filesystem.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <system_error>

#include "platform/loop/Log.h"
#include "platform/loop/Translatable.h"
#include "platform/store/SqliteStore.h"

namespace orbit {

namespace {

namespace fs = std::filesystem;

// The files SQLite keeps beside a database. They go with it: left behind, the old journal would
// be replayed into (or deleted by) the fresh store.
constexpr const char* kSidecars[] = {"-wal", "-shm", "-journal"};

// Looks at the link itself, so a symlink whose target is gone still counts as existing. A status
// error reads as absent.
bool Exists(const std::string& file) {
    std::error_code ec;
    return fs::exists(fs::symlink_status(file, ec));
}

bool AnyExists(const std::string& base) {
    if (Exists(base))
        return true;
    // A leftover companion file alone makes the name taken: a rename onto it would replace it on
    // POSIX systems.
    for (const char* sidecar : kSidecars)
        if (Exists(base + sidecar))
            return true;
    return false;
}

// The word in the set-aside name and what the log says of the file.
const char* AsideWord(SetAsideReason reason) {
    switch (reason) {
        case SetAsideReason::UnsupportedFormat:
            return "unsupported";
        case SetAsideReason::ForeignDatabase:
            return "foreign";
        default:
            return "damaged";
    }
}

// "<path>.<word>-YYYYMMDD-HHMMSS" in UTC, with "-2", "-3"... when that name is taken.
std::string AsideName(const std::string& path, SetAsideReason reason) {
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    char stamp[32];
    // The stamp takes 15 characters and a terminator, well within the 32 bytes.
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &utc);
    const std::string base = path + "." + AsideWord(reason) + "-" + stamp;
    std::string name = base;
    // Stamps are exact to the second, so two moves within one second share a base. The second then
    // finds it taken and tries "-2", next "-3", until neither the name nor a companion of it
    // exists.
    for (int n = 2; AnyExists(name); ++n)
        name = base + "-" + std::to_string(n);
    return name;
}

bool MoveAside(const std::string& path, const std::string& aside, std::string& error) {
    std::error_code ec;
    fs::rename(path, aside, ec);
    // Once `ec` is set nothing more is renamed, because a later successful rename would clear it
    // and hide the first error.
    for (const char* sidecar : kSidecars)
        if (!ec && Exists(path + sidecar))
            fs::rename(path + sidecar, aside + sidecar, ec);
    if (ec)
        error = ec.message();
    return !ec;
}

}  // namespace

std::string_view Describe(SetAsideReason reason) {
    switch (reason) {
        case SetAsideReason::UnsupportedFormat:
            return "is of a format this build cannot use";
        case SetAsideReason::ForeignDatabase:
            return "belongs to another program";
        default:
            return "is damaged";
    }
}

std::string_view Describe(StoreFailure failure) {
    switch (failure) {
        case StoreFailure::None:
            return "";
        case StoreFailure::DiskFull:
            return N_("the disk is full");
        case StoreFailure::DiskError:
            return N_("the disk could not be written");
        case StoreFailure::Busy:
            return N_("another program is holding the saved game");
        case StoreFailure::ReadOnly:
            return N_("the saved game may not be written");
        case StoreFailure::Damaged:
            return N_("the saved game is damaged");
        case StoreFailure::NoPermission:
            return N_("there is no permission to write the saved game");
        case StoreFailure::NotAFile:
            return N_("the saved game is not a regular file");
        case StoreFailure::BadFolder:
            return N_("the data folder cannot hold the saved game");
        case StoreFailure::InUse:
            return N_("another copy of the game is playing on this saved game");
        case StoreFailure::Other:
            // Leaves the switch for the fallback below, which also serves a value outside the
            // enum.
            break;
    }
    return N_("an unexpected error");
}

StoreOpenResult OpenSqliteStore(const std::string& path, Log& log) {
    StoreOpenResult result;
    SqliteStore::Opened opened = SqliteStore::Open(path, log);
    if (opened.unusable != SetAsideReason::None) {
        // Never overwritten nor adopted: the file keeps its bytes under a new name.
        const std::string aside = AsideName(path, opened.unusable);
        const std::string finding = "store: " + path + " " +
                                    std::string(Describe(opened.unusable)) + " (" + opened.problem +
                                    ")";
        std::string moveError;
        if (!MoveAside(path, aside, moveError)) {
            result.error = finding + " and cannot be moved aside to " + aside + ": " + moveError;
            // The caller gets `Damaged` for every set-aside reason here; `reason` and `setAside`
            // stay unset because the move did not succeed.
            result.failure = StoreFailure::Damaged;
            log.Error(result.error);
            return result;
        }
        result.setAside = aside;
        result.reason = opened.unusable;
        log.Error(finding + "; moved it to " + aside);
        // The path is free now, so this attempt can create a fresh store. It is not followed by
        // another move: if it yields no store, the check below reports that, with `setAside` still
        // naming the moved file.
        opened = SqliteStore::Open(path, log);
    }
    if (!opened.store) {
        // A null store must never come with `None`, which callers read as success.
        result.failure =
            opened.failure != StoreFailure::None ? opened.failure : StoreFailure::Other;
        result.error = "store: cannot open " + path + ": " + opened.problem;
        log.Error(result.error);
        return result;
    }
    result.store = std::move(opened.store);
    return result;
}

#if defined(__linux__) && !defined(__ANDROID__)

// The XDG data home, by its rules: SDL takes an empty or relative XDG_DATA_HOME at its word, and
// an empty one would put the folder at the root of the file system.
std::string DefaultDataFolder() {
    const char* dataHome = std::getenv("XDG_DATA_HOME");
    const char* home = std::getenv("HOME");
    std::string base;
    if (dataHome != nullptr && dataHome[0] == '/')
        base = dataHome;
    else if (home != nullptr && home[0] == '/')
        base = std::string(home) + "/.local/share";
    else
        return "";
    // The error is not checked here: if the base is still missing, `mkdir` below fails and the
    // result is empty.
    std::error_code ec;
    fs::create_directories(base, ec);
    const std::string folder = base + "/orbit-rush";
    // Mode 0700 keeps a newly created folder to its owner. `EEXIST` is the normal case on later
    // runs, and the existing folder's mode is left alone.
    if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        return "";
    // `EEXIST` also comes when a plain file has the name, so the type is checked. The added slash
    // lets callers append a file name directly.
    return fs::is_directory(folder, ec) ? folder + "/" : "";
}

#else

std::string DefaultDataFolder() {
    char* found = SDL_GetPrefPath("", "orbit-rush");
    if (found == nullptr)
        return "";
    // Copied before the free, since SDL hands over a buffer the caller must release. SDL's path
    // already ends with a separator.
    std::string folder(found);
    SDL_free(found);
    return folder;
}

#endif

}  // namespace orbit
