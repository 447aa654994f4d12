#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/loop/World.h"

namespace orbit {

/// The command line of the game.
struct Options {
    bool headless = false;
    bool help = false;
    bool version = false;
    bool bot = false;
    bool fullscreen = false;
    bool verbose = false;      ///< every log line on the terminal, not only warnings and errors
    int frames = 600;          ///< headless: game frames to run
    bool framesGiven = false;  ///< in a window: quit after `frames` game frames
    /// Run as a display of this many frames per second would; 0: headless 60, in a window the
    /// display's own.
    int displayHz = 0;
    uint64_t seed = 1;
    /// `--language`: the index in `Language::All()` of the language to show for this session;
    /// -1: the saved choice, else the device's.
    int language = -1;
    /// `--seed` was given: the same worlds on every machine. Without it a session seeds from the
    /// system's entropy, so no two devices play the same runs (`--bot-runs` starts at 1).
    bool seedGiven = false;
    std::string scene;    ///< empty: "Menu 1" in a window, "Main" headless
    int planet = -1;      ///< the planet to play, by its place in the catalogue; -1: the stored one
    bool daily = false;   ///< play the day's run for everyone (its seed and planet)
    std::string dataDir;  ///< empty: the per-user data folder, or headless a fresh store
    std::string screenshot;
    std::string record;  ///< write the run as a replay to this file
    std::string replay;  ///< play this replay back (headless: verify it)
    std::string ghost;   ///< race this replay's run as a ghost
    int botRuns = 0;     ///< headless runs of the bot for a balance report
    std::string report;  ///< the balance report's histogram of scores, a PNG
    int width = 1280;
    int height = 720;
    World::Insets safeArea;  ///< pixels a notch or a system bar covers at each edge

    std::string ads = "watch";  ///< how the local rewarded videos end (see `UsageText`)
    std::string adsGameId;      ///< the game's identifier with the advertising service

    std::string server;    ///< the leaderboard server's URL; empty: the stored one, or none
    std::string submit;    ///< submit this replay file to the server and print its answer
    long long claim = -1;  ///< with `submit`: the score claimed; -1: the replay's own
};

/// Parses `args` (without the program name); on failure returns nothing and sets `error`.
std::optional<Options> ParseOptions(const std::vector<std::string>& args, std::string& error);

/// The text `--help` prints.
/// One option of the command line, as --help shows it.
struct OptionInfo {
    std::string_view name;   ///< "--frames"
    std::string_view alias;  ///< a short form ("-h"), or empty
    std::string_view value;  ///< what follows it ("N"), or empty for a switch
    std::string_view help;   ///< what it does, and its default
};

/// Every option the game takes, in the order --help lists them.
std::span<const OptionInfo> OptionTable();
std::string UsageText();

}  // namespace orbit
