#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "app/Options.h"

namespace orbit {

/// How one bot run went: from the scene's start to the vehicle's first crash (or the time cap).
struct BotRun {
    uint64_t seed = 0;
    float score = 0.0f;
    double seconds = 0.0;
    std::string cause;  ///< "meteor", "obstacle", "tree", "animal", "enemy", "rocket"; empty: none
    int coins = 0;      ///< coins taken
    int powerUps = 0;   ///< timed power-ups taken
};

/// `--bot-runs N`: N headless runs with the bot from `options.seed` onward, each in a fresh world
/// with a fresh saved game, then a balance report (score percentiles, run lengths, causes of
/// death, coins and power-ups a minute) as lines and one JSON line, and a histogram of scores as a
/// PNG with `--report FILE`.
int RunBotRuns(const Options& options, std::ostream& out, std::ostream& err);

/// The cause of death a crash into an object with this tag and name counts as.
std::string CrashCause(const std::string& tag, const std::string& name);
/// The p-th percentile (0..100) of `sorted` by nearest rank; 0 when empty.
float Percentile(const std::vector<float>& sorted, double p);
/// Draws a histogram of `values` (bars over `bins` equal ranges from 0 to the largest value) as
/// RGBA8 rows from the top.
std::vector<uint8_t> HistogramPicture(const std::vector<float>& values, int bins, int width,
                                      int height);

}  // namespace orbit
