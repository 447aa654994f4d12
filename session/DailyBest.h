#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "replay/ReplayFile.h"

namespace orbit {

class Log;

/// The player's own best daily run of each day, kept in the data folder as
/// `ghosts/daily-YYYY-MM-DD-SCORE.replay`, so that the day's ghost races without a server. The
/// score is in the name: a new best goes in whole with one rename, and a kill leaves the old best
/// or the new one. The older form, `daily-YYYY-MM-DD.replay` with its score beside it in `.score`,
/// is still read. Only today's and yesterday's are kept.
class DailyBest {
public:
    /// Removes what a kill left half written in the folder.
    DailyBest(std::string folder, Log& log);

    /// A finished run: kept when it is a daily run of today or yesterday (by `nowSeconds`, unix
    /// time) scoring above its day's kept one (or none is kept); the days before yesterday are
    /// removed then.
    void Offer(const Replay& replay, long long score, int64_t nowSeconds);
    /// The run kept for `date`; nothing when none is, or, said in the log, when it is damaged or
    /// from another build.
    std::optional<Replay> Load(const std::string& date) const;

    /// The file the run of `date` is kept in; empty when none is.
    std::string ReplayPath(const std::string& date) const;

private:
    struct KeptFile {
        std::string path;
        long long score;  ///< -1 when it cannot be read
        bool older;       ///< of the older form, with its score beside it
    };

    /// The files kept for `date`, the best first.
    std::vector<KeptFile> Kept(const std::string& date) const;
    /// The run in `path` as a run of `date`; nothing, with why in `error` when it cannot race.
    std::optional<Replay> Read(const std::string& path, const std::string& date,
                               std::string& error) const;
    void Remove(const KeptFile& file) const;
    void RemoveBefore(const std::string& yesterday) const;

    std::string dir_;
    Log& log_;
};

}  // namespace orbit
