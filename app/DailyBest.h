#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "replay/ReplayFile.h"

namespace orbit {

class Log;

/// The player's own best daily run of each day, kept in the data folder as
/// `ghosts/daily-YYYY-MM-DD.replay` with its score beside it (`.score`), so that the day's ghost
/// races without a server. Only today's and yesterday's are kept.
class DailyBest {
public:
    DailyBest(std::string folder, Log& log);

    /// A finished run: kept when it is a daily run of today or yesterday (by `nowSeconds`, unix
    /// time) scoring above its day's kept one (or none is kept); the days before yesterday are
    /// removed then.
    void Offer(const Replay& replay, long long score, int64_t nowSeconds);
    /// The run kept for `date`; nothing when none is, or, said in the log, when it is damaged or
    /// from another build.
    std::optional<Replay> Load(const std::string& date) const;

    /// Where the run of `date` is kept.
    std::string ReplayPath(const std::string& date) const;

private:
    std::string ScorePath(const std::string& date) const;
    /// The run kept for `date`; nothing when none is, or with why in `error` when it cannot race.
    std::optional<Replay> Read(const std::string& date, std::string& error) const;
    /// The kept run's score, -1 when its score cannot be read.
    long long KeptScore(const std::string& date) const;
    void RemoveBefore(const std::string& yesterday) const;

    std::string dir_;
    Log& log_;
};

}  // namespace orbit
