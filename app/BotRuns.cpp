/*
 * Plays a batch of bot games without a window and reports how scores, run lengths, causes of death
 * and pickups spread over them. RunBotRuns gives each game the next seed and a fresh world, keeps
 * the BotRun that PlayOne returns, and only then sorts and sums them. PlayOne names the end of a
 * crashed run through CrashCause, and an empty cause means that nothing was hit before the frame
 * limit. Percentile needs its input sorted, so the sorting comes before any figure is printed.
 */
#include "app/BotRuns.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>
#include <ostream>

#include "bot/Bot.h"
#include "content/Content.h"
#include "core/Planet.h"
#include "core/PlayerCollision.h"
#include "platform/audio/AudioSystem.h"
#include "platform/loop/GameFrameClock.h"
#include "platform/render/PngFile.h"
#include "platform/services/LocalGameServices.h"
#include "services/PowerUpManager.h"
#include "session/GameHooks.h"
#include "session/RunSummary.h"

namespace orbit {

namespace {

/// A run that outlives this is stopped: ten minutes of game time.
constexpr int kMaxFrames = 36000;
// Spelt as CrashCause returns them, so that its results land on these entries. A cause missing
// here still gets an entry of its own in the tally the first time it turns up.
const char* const kCauses[] = {"meteor", "obstacle", "tree", "animal", "enemy", "rocket"};

// Steps a new world frame by frame at the fixed game frame time, not the wall clock, until the
// first crash or the frame limit. The crash counter is held by reference, so the loop condition
// sees it change inside Frame.
BotRun PlayOne(uint64_t seed) {
    World world(nullptr, seed);
    world.GetLog().SetEcho(false);
    world.SetSystem(std::make_unique<AudioSystem>(world, AudioBackend::Silent));
    world.SetSystem<GameServices>(std::make_unique<LocalGameServices>(world, ":memory:"));
    RegisterScenes(world);
    world.LoadSceneNow("Main");
    Bot bot;
    GameHooks hooks(nullptr, &bot, nullptr, nullptr);
    world.SetHooks(&hooks);
    // The world's counters are this run's alone.
    const int& crashes = PlayerCollision::crashes(world);
    BotRun run;
    run.seed = seed;
    for (int i = 0; i < kMaxFrames && crashes == 0; ++i)
        world.Frame(GameFrameClock::kGameFrameTime);
    // The hooks and the bot are destroyed before the world, which was declared first, so the world
    // must let go of them here.
    world.SetHooks(nullptr);
    run.score = Planet::Score(world);
    run.coins = PowerUpManager::coinsTaken(world);
    run.powerUps = PowerUpManager::powerUpsTaken(world);
    run.seconds = world.GetTime().time;
    if (crashes != 0)
        run.cause =
            CrashCause(PlayerCollision::lastCrashTag(world), PlayerCollision::lastCrashName(world));
    return run;
}

}  // namespace

// The name is looked at before the tag: anything with "Enemy" in its name counts as "enemy",
// whatever its tag. Otherwise the tag in lower case is the cause, so "Meteor" gives "meteor".
std::string CrashCause(const std::string& tag, const std::string& name) {
    if (name.find("Enemy") != std::string::npos)
        return "enemy";
    std::string cause = tag;
    std::transform(cause.begin(), cause.end(), cause.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return cause;
}

// Nearest-rank percentile: returns a value that occurred, never a blend of two. `sorted` must
// ascend. With 25 values, p90 has rank ceil(22.5) = 23, index 22; with 10 values, p99 has rank 10,
// simply the largest.
float Percentile(const std::vector<float>& sorted, double p) {
    if (sorted.empty())
        return 0.0f;
    const double rank = std::ceil(p / 100.0 * static_cast<double>(sorted.size()));
    // Rank 0, from p = 0, is lifted to 1 so that the subtraction cannot wrap around.
    const size_t index = static_cast<size_t>(std::clamp(rank, 1.0, double(sorted.size()))) - 1;
    return sorted[index];
}

// Draws into RGBA bytes, row by row from the top, each layer over the last: background, count
// lines, bars, axes. The values may come in any order, but `bins` must be at least 1.
std::vector<uint8_t> HistogramPicture(const std::vector<float>& values, int bins, int width,
                                      int height) {
    std::vector<uint8_t> rgba(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
    auto put = [&](int x, int y, uint8_t r, uint8_t g, uint8_t b) {
        if (x < 0 || y < 0 || x >= width || y >= height)
            return;
        uint8_t* p = &rgba[(static_cast<size_t>(y) * static_cast<size_t>(width) + x) * 4];
        p[0] = r;
        p[1] = g;
        p[2] = b;
        p[3] = 255;
    };
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            put(x, y, 22, 26, 48);
    const float top = values.empty() ? 1.0f : *std::max_element(values.begin(), values.end());
    std::vector<int> counts(static_cast<size_t>(bins), 0);
    for (float v : values) {
        // With a top of 200 and 20 bins, 95 falls in bin 9; 200 itself gives 20, which the clamp
        // below puts in the last bin, 19. When no value is above zero, all go to bin 0.
        const int bin = top > 0.0f ? static_cast<int>(v / top * static_cast<float>(bins)) : 0;
        ++counts[static_cast<size_t>(std::clamp(bin, 0, bins - 1))];
    }
    // At least 1, since the heights below are divided by it even when there are no values.
    const int most = std::max(1, *std::max_element(counts.begin(), counts.end()));
    const int margin = 20;
    const int plotW = width - 2 * margin;
    const int plotH = height - 2 * margin;
    // A faint line for every whole count, so bars can be read off.
    for (int c = 1; c <= most; ++c) {
        const int y = height - margin - c * plotH / most;
        for (int x = margin; x < width - margin; ++x)
            put(x, y, 50, 56, 90);
    }
    for (int b = 0; b < bins; ++b) {
        const int x0 = margin + b * plotW / bins + 2;
        const int x1 = margin + (b + 1) * plotW / bins - 2;
        // Multiplied before dividing, as for the count lines, so a bar's top meets its line
        // exactly: 3 of at most 4 in a 360-pixel plot is 270 pixels.
        const int h = counts[static_cast<size_t>(b)] * plotH / most;
        for (int x = x0; x < x1; ++x)
            for (int y = height - margin - h; y < height - margin; ++y)
                put(x, y, 74, 206, 190);
    }
    for (int x = margin; x < width - margin; ++x)
        put(x, height - margin, 230, 230, 240);
    for (int y = margin; y <= height - margin; ++y)
        put(margin, y, 230, 230, 240);
    return rgba;
}

// Returns the exit code: 1 when the histogram could not be written, otherwise 0. The seed printed
// for each run is the base seed plus its index, so one run can be repeated alone by starting from
// that seed.
int RunBotRuns(const Options& options, std::ostream& out, std::ostream& err) {
    const auto start = std::chrono::steady_clock::now();
    std::vector<BotRun> runs;
    for (int i = 0; i < options.botRuns; ++i) {
        runs.push_back(PlayOne(options.seed + static_cast<uint64_t>(i)));
        const BotRun& r = runs.back();
        out << "run " << i + 1 << "/" << options.botRuns << " (seed " << r.seed << "): score "
            << JsonNumber(r.score, 0) << " after " << JsonNumber(r.seconds, 1) << " s, "
            << (r.cause.empty() ? "no crash" : r.cause) << "\n"
            << std::flush;
    }
    std::vector<float> scores;
    std::vector<float> lengths;
    std::map<std::string, int> deaths;
    // Entered at zero so that causes nobody died of still show in both reports.
    for (const char* c : kCauses)
        deaths[c] = 0;
    int survived = 0;
    double coins = 0.0, powerUps = 0.0;
    for (const BotRun& r : runs) {
        coins += r.coins;
        powerUps += r.powerUps;
        scores.push_back(r.score);
        lengths.push_back(static_cast<float>(r.seconds));
        if (r.cause.empty())
            ++survived;
        else
            ++deaths[r.cause];
    }
    std::sort(scores.begin(), scores.end());
    std::sort(lengths.begin(), lengths.end());
    double total = 0.0;
    for (float l : lengths)
        total += l;
    const double meanLength = runs.empty() ? 0.0 : total / static_cast<double>(runs.size());
    const double minutes = total / 60.0;
    // Total pickups over total time, so long runs weigh more: 6 coins in one minute and 6 in three
    // make 3 a minute, not the 4 that averaging the two rates would give.
    const double coinsPerMinute = minutes > 0.0 ? coins / minutes : 0.0;
    const double powerUpsPerMinute = minutes > 0.0 ? powerUps / minutes : 0.0;
    // Taken before the histogram is drawn, so it covers the playing and the summing only.
    const double wall =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    out << "scores:     p10 " << JsonNumber(Percentile(scores, 10), 0) << ", p50 "
        << JsonNumber(Percentile(scores, 50), 0) << ", p90 "
        << JsonNumber(Percentile(scores, 90), 0) << ", p99 "
        << JsonNumber(Percentile(scores, 99), 0) << "\n"
        << "run length: mean " << JsonNumber(meanLength, 1) << " s, p50 "
        << JsonNumber(Percentile(lengths, 50), 1) << " s\n"
        << "deaths:    ";
    for (const auto& [cause, n] : deaths)
        out << " " << cause << " " << n;
    out << ", none " << survived << "\n"
        << "pickups:    " << JsonNumber(coinsPerMinute, 2) << " coins and "
        << JsonNumber(powerUpsPerMinute, 2) << " power-ups a minute\n";

    // A failed picture changes only the exit code; the JSON line below is still printed.
    bool ok = true;
    if (!options.report.empty()) {
        std::string error;
        if (WritePng(options.report, 800, 400, HistogramPicture(scores, 20, 800, 400), error)) {
            out << "report: " << options.report << "\n";
        } else {
            err << "orbit-rush: " << error << "\n";
            ok = false;
        }
    }
    out << "{\"bot_runs\":" << runs.size() << ",\"seed\":" << options.seed
        << ",\"score_p10\":" << JsonNumber(Percentile(scores, 10), 0)
        << ",\"score_p50\":" << JsonNumber(Percentile(scores, 50), 0)
        << ",\"score_p90\":" << JsonNumber(Percentile(scores, 90), 0)
        << ",\"score_p99\":" << JsonNumber(Percentile(scores, 99), 0)
        << ",\"run_length_s_mean\":" << JsonNumber(meanLength, 2)
        << ",\"run_length_s_p50\":" << JsonNumber(Percentile(lengths, 50), 2) << ",\"deaths\":{";
    bool first = true;
    for (const auto& [cause, n] : deaths) {
        out << (first ? "" : ",") << "\"" << cause << "\":" << n;
        first = false;
    }
    out << "},\"survived\":" << survived << ",\"coins_per_min\":" << JsonNumber(coinsPerMinute, 2)
        << ",\"powerups_per_min\":" << JsonNumber(powerUpsPerMinute, 2)
        << ",\"wall_s\":" << JsonNumber(wall, 2) << "}\n";
    return ok ? 0 : 1;
}

}  // namespace orbit
