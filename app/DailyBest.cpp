/*
 * Keeps the player's best daily run per day on disk, as a replay file and a score file with the
 * same stem. Offer filters a finished run by its date, clears out old days, compares it with what
 * Read and KeptScore find, and then writes both files. Load is the way back out and logs why a
 * kept run is refused.
 */
#include "app/DailyBest.h"

#include <filesystem>
#include <fstream>
#include <system_error>

#include "meta/DailyChallenge.h"
#include "platform/loop/FileReplace.h"
#include "platform/loop/Log.h"
#include "replay/ReplayFile.h"

namespace orbit {

namespace {

constexpr int64_t kDay = 86400;
constexpr const char* kPrefix = "daily-";

}  // namespace

DailyBest::DailyBest(std::string folder, Log& log)
    : dir_((std::filesystem::path(folder) / "ghosts").string()), log_(log) {}

std::string DailyBest::ReplayPath(const std::string& date) const {
    return (std::filesystem::path(dir_) / (kPrefix + date + ".replay")).string();
}

std::string DailyBest::ScorePath(const std::string& date) const {
    return (std::filesystem::path(dir_) / (kPrefix + date + ".score")).string();
}

long long DailyBest::KeptScore(const std::string& date) const {
    std::ifstream in(ScorePath(date));
    long long score = -1;
    if (!(in >> score) || score < 0)
        return -1;
    return score;
}

void DailyBest::Offer(const Replay& replay, long long score, int64_t nowSeconds) {
    const std::string date = replay.Setting(kDailySetting);
    const std::string yesterday = DailyDate(nowSeconds - kDay);
    // Dates are compared as strings, which works because YYYY-MM-DD sorts in calendar order.
    if (!IsDailyDate(date) || date < yesterday || date > DailyDate(nowSeconds))
        return;
    // Done before the scores are compared, so old days go even when this run is not good enough to
    // keep.
    RemoveBefore(yesterday);
    // A damaged kept run counts as none: any run replaces it.
    std::string damage;
    // An equal score keeps the older run. A usable run whose score cannot be read counts as -1, so
    // a score from 0 up replaces it.
    if (Read(date, damage) && score <= KeptScore(date))
        return;
    std::error_code ec;
    std::filesystem::create_directories(dir_, ec);
    if (ec) {
        log_.Warning("ghost: cannot keep your best run of " + date + ": cannot create \"" + dir_ +
                     "\": " + ec.message());
        return;
    }
    std::string error;
    if (!SaveReplay(replay, ReplayPath(date), error)) {
        log_.Warning("ghost: cannot keep your best run of " + date + ": " + error);
        return;
    }
    // The score goes beside the run the same way: a crash leaves the old one or the new one.
    if (!ReplaceFile(ScorePath(date), std::to_string(score) + "\n", error)) {
        log_.Warning("ghost: cannot keep your best run's score of " + date + ": " + error);
        return;
    }
    log_.Info("ghost: kept your best run of " + date + " (score " + std::to_string(score) +
              ") in \"" + ReplayPath(date) + "\"");
}

// error must come in empty, since a non-empty one at the end means refusal. A missing file returns
// nothing and leaves error empty, which is how Load tells a day with no run from a run it has to
// warn about.
std::optional<Replay> DailyBest::Read(const std::string& date, std::string& error) const {
    const std::string path = ReplayPath(date);
    std::error_code ec;
    if (!std::filesystem::exists(path, ec))
        return std::nullopt;
    std::optional<Replay> replay = LoadReplay(path, error);
    if (replay && replay->build != BuildId())
        error = "it was recorded by build " + replay->build + "; this is build " + BuildId();
    else if (replay && replay->Setting(kDailySetting) != date)
        error = "it is no run of " + date;
    if (!error.empty())
        return std::nullopt;
    return replay;
}

std::optional<Replay> DailyBest::Load(const std::string& date) const {
    std::string error;
    std::optional<Replay> replay = Read(date, error);
    if (!error.empty())
        log_.Warning("ghost: your kept best run \"" + ReplayPath(date) + "\" is ignored: " + error);
    return replay;
}

void DailyBest::RemoveBefore(const std::string& yesterday) const {
    std::error_code ec;
    // With an error_code the iterator does not throw: a folder that does not exist yet ends the
    // loop before its first step.
    for (std::filesystem::directory_iterator it(dir_, ec), end; !ec && it != end;
         it.increment(ec)) {
        const std::string name = it->path().filename().string();
        const std::string stem = it->path().stem().string();
        const std::string ext = it->path().extension().string();
        if (name.rfind(kPrefix, 0) != 0 || (ext != ".replay" && ext != ".score"))
            continue;
        // The stem of daily-YYYY-MM-DD.score without the 6 characters of the prefix is the date.
        // Files whose remainder is no daily date are left alone.
        const std::string date = stem.substr(std::char_traits<char>::length(kPrefix));
        if (!IsDailyDate(date) || date >= yesterday)
            continue;
        std::error_code removeError;
        if (!std::filesystem::remove(it->path(), removeError))
            log_.Warning("ghost: cannot remove the old best run \"" + it->path().string() +
                         "\": " + removeError.message());
    }
}

}  // namespace orbit
