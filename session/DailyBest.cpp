/*
 * Keeps the best daily run of a date as a file whose name carries the score, and finds it again by
 * listing the folder, with no index or cached state. Offer drops outdated days, compares the new
 * run with the first entry of Kept, saves it if better and then deletes the rest. Load takes that
 * same first entry and passes it through Read, which refuses a run that cannot be simulated or
 * belongs to another date.
 */
#include "session/DailyBest.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "meta/DailyChallenge.h"
#include "platform/loop/FileReplace.h"
#include "platform/loop/Log.h"
#include "replay/ReplayFile.h"
#include "replay/Simulation.h"

namespace orbit {

namespace {

namespace fs = std::filesystem;

constexpr int64_t kDay = 86400;
constexpr std::string_view kPrefix = "daily-";
constexpr size_t kDateLength = 10;  // YYYY-MM-DD
constexpr const char* kReplay = ".replay";
constexpr const char* kScore = ".score";
constexpr const char* kPart = ".part";

/// The date a kept file's name is of ("daily-" and the date, then its score or nothing); empty
/// when it is no name of a kept file.
std::string DateOf(const std::string& name) {
    if (!name.starts_with(kPrefix) || name.size() < kPrefix.size() + kDateLength)
        return "";
    const std::string date = name.substr(kPrefix.size(), kDateLength);
    return IsDailyDate(date) ? date : "";
}

/// The score in a kept file's name after its date ("-SCORE.replay"); nothing when it has none.
std::optional<long long> ScoreOf(const std::string& name) {
    // DateOf must have accepted the name first: substr throws when the name is shorter than the
    // prefix and the date.
    const std::string_view rest = std::string_view(name).substr(kPrefix.size() + kDateLength);
    if (!rest.starts_with('-') || !rest.ends_with(kReplay))
        return std::nullopt;
    // The length leaves out the leading dash and the extension: "-1250.replay" has 12 characters,
    // so 12 - 1 - 7 = 4 digits remain, "1250".
    const std::string_view digits = rest.substr(1, rest.size() - 1 - std::strlen(kReplay));
    long long score = -1;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), score);
    // The number must fill the whole field: "12x" stops early, an empty field fails to parse and
    // "-5" is negative, so none of them is a score.
    if (ec != std::errc() || end != digits.data() + digits.size() || digits.empty() || score < 0)
        return std::nullopt;
    return score;
}

}  // namespace

DailyBest::DailyBest(std::string folder, Log& log)
    : dir_((fs::path(folder) / "ghosts").string()), log_(log) {
    std::error_code ec;
    // Without a folder the iterator sets ec and the loop does not run. For "a.replay.part" the
    // stem is "a.replay", so the path handed on is that of the finished file.
    for (fs::directory_iterator it(dir_, ec), end; !ec && it != end; it.increment(ec))
        if (it->path().extension() == kPart)
            RemoveLeftoverPart((it->path().parent_path() / it->path().stem()).string());
}

std::vector<DailyBest::KeptFile> DailyBest::Kept(const std::string& date) const {
    std::vector<KeptFile> kept;
    std::error_code ec;
    for (fs::directory_iterator it(dir_, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (DateOf(name) != date)
            continue;
        if (const std::optional<long long> score = ScoreOf(name)) {
            kept.push_back({it->path().string(), *score, false});
        } else if (name == std::string(kPrefix) + date + kReplay) {
            // The older form has its score in a neighbour of the same stem, with .score in place
            // of .replay. A missing, unreadable or negative score becomes -1, which sorts behind
            // every score taken from a name.
            std::ifstream in(fs::path(it->path()).replace_extension(kScore));
            long long beside = -1;
            if (!(in >> beside) || beside < 0)
                beside = -1;
            kept.push_back({it->path().string(), beside, true});
        }
    }
    // Both forms are ranked together: an older file with 1200 beside it comes before a named one
    // with 900. Callers rely on the front being the best.
    std::sort(kept.begin(), kept.end(),
              [](const KeptFile& a, const KeptFile& b) { return a.score > b.score; });
    return kept;
}

std::string DailyBest::ReplayPath(const std::string& date) const {
    const std::vector<KeptFile> kept = Kept(date);
    return kept.empty() ? "" : kept.front().path;
}

void DailyBest::Offer(const Replay& replay, long long score, int64_t nowSeconds) {
    const std::string date = replay.Setting(kDailySetting);
    const std::string yesterday = DailyDate(nowSeconds - kDay);
    // Dates written year first compare as text in calendar order. Yesterday is accepted too, so a
    // run that ends after midnight still counts for its own day.
    if (!IsDailyDate(date) || date < yesterday || date > DailyDate(nowSeconds))
        return;
    RemoveBefore(yesterday);
    std::vector<KeptFile> kept = Kept(date);
    // A damaged kept run counts as none: any run replaces it.
    std::string damage;
    // The empty test must come first, as front needs an entry. The comparison is strict: against a
    // sound kept 900, another 900 changes nothing and 901 replaces it. A kept score of -1 loses to
    // any run from 0 up.
    const bool better =
        kept.empty() || !Read(kept.front().path, date, damage) || score > kept.front().score;
    if (better) {
        std::error_code ec;
        fs::create_directories(dir_, ec);
        if (ec) {
            log_.Warning("ghost: cannot keep your best run of " + date + ": cannot create \"" +
                         dir_ + "\": " + ec.message());
            return;
        }
        const std::string path =
            (fs::path(dir_) / (std::string(kPrefix) + date + "-" + std::to_string(score) + kReplay))
                .string();
        std::string error;
        // Returning here leaves the files listed in kept alone, so a failed save does not cost the
        // player the previous best.
        if (!SaveReplay(replay, path, error)) {
            log_.Warning("ghost: cannot keep your best run of " + date + ": " + error);
            return;
        }
        log_.Info("ghost: kept your best run of " + date + " (score " + std::to_string(score) +
                  ") in \"" + path + "\"");
        // A damaged file with the same score has the same path, which the save has just
        // overwritten. Its entry must go, or the loop below would delete the new run.
        std::erase_if(kept, [&](const KeptFile& file) { return file.path == path; });
        // Index 0 is the entry the loop below spares, so the new best has to go in front.
        kept.insert(kept.begin(), {path, score, false});
    }
    // What a kill left beside the best, or the best it has just replaced.
    for (size_t i = 1; i < kept.size(); ++i)
        Remove(kept[i]);
}

std::optional<Replay> DailyBest::Read(const std::string& path, const std::string& date,
                                      std::string& error) const {
    std::optional<Replay> replay = LoadReplay(path, error);
    if (replay)
        error = SimulationRefusal(*replay);
    // The date is checked against the run's own setting, so a file renamed to another day is
    // refused.
    if (replay && error.empty() && replay->Setting(kDailySetting) != date)
        error = "it is no run of " + date;
    if (!error.empty())
        return std::nullopt;
    return replay;
}

std::optional<Replay> DailyBest::Load(const std::string& date) const {
    const std::string path = ReplayPath(date);
    if (path.empty())
        return std::nullopt;
    std::string error;
    std::optional<Replay> replay = Read(path, date, error);
    if (!error.empty())
        log_.Warning("ghost: your kept best run \"" + path + "\" is ignored: " + error);
    return replay;
}

void DailyBest::Remove(const KeptFile& file) const {
    std::vector<fs::path> paths{file.path};
    if (file.older)
        paths.push_back(fs::path(file.path).replace_extension(kScore));
    for (const fs::path& path : paths) {
        std::error_code ec;
        // A file that is already gone returns false without an error, so an older run lacking its
        // .score gives no warning.
        if (!fs::remove(path, ec) && ec)
            log_.Warning("ghost: cannot remove the old best run \"" + path.string() +
                         "\": " + ec.message());
    }
}

void DailyBest::RemoveBefore(const std::string& yesterday) const {
    std::error_code ec;
    for (fs::directory_iterator it(dir_, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string ext = it->path().extension().string();
        const std::string date = DateOf(it->path().filename().string());
        // An empty date sorts before any other text, so names that are not kept files must be
        // turned away before the dates are compared.
        if (date.empty() || date >= yesterday || (ext != kReplay && ext != kScore))
            continue;
        std::error_code removeError;
        if (!fs::remove(it->path(), removeError))
            log_.Warning("ghost: cannot remove the old best run \"" + it->path().string() +
                         "\": " + removeError.message());
    }
}

}  // namespace orbit
