/*
 * Turns the command line into an `Options` value and lays out the same options as help text. One
 * constant table describes the options; the usage text is built from it, and the parser consults
 * it before a chain of comparisons that stores and checks each value. Table and chain are
 * separate, so a new option needs an entry in both. Once the arguments are read, a second stage
 * refuses combinations that contradict each other, whatever order they came in. The first problem
 * found ends parsing with nothing returned and a message in `error`.
 */
#include "app/Options.h"

#include <algorithm>
#include <cassert>
#include <charconv>
#include <iterator>

#include "platform/net/ServerApi.h"
#include "platform/services/LocalRewardedVideo.h"
#include "platform/ui/Language.h"

namespace orbit {

namespace {
// Succeeds only when the whole text is one number that fits `T`. `std::from_chars` skips no spaces
// and takes no leading plus, so " 5", "+5" and "" fail, and so does a minus sign for an unsigned
// `T`. `out` may change even on failure: "12x" stores 12 before the test of the end refuses it.
template <typename T>
bool ParseNumber(const std::string& text, T& out) {
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, out);
    return ec == std::errc() && ptr == end;
}

// "L,T,R,B": four whole numbers of pixels.
bool ParseInsets(const std::string& text, World::Insets& out) {
    int v[4];
    size_t at = 0;
    for (int i = 0; i < 4; ++i) {
        // The last field runs to the end of the text, so a fifth number is refused: in "1,2,3,4,5"
        // it reads "4,5", which is no number. Too few commas end in npos.
        const size_t comma = i < 3 ? text.find(',', at) : text.size();
        if (comma == std::string::npos || !ParseNumber(text.substr(at, comma - at), v[i]) ||
            v[i] < 0 || v[i] > 4096)
            return false;
        at = comma + 1;
    }
    // The text goes left, top, right, bottom but the initialiser left, right, top, bottom, hence
    // the crossed indices: "0,24,8,48" gives left 0, right 8, top 24 and bottom 48. `out` is
    // written only here, so a refused text leaves it as it was.
    out = {.left = static_cast<float>(v[0]),
           .right = static_cast<float>(v[2]),
           .top = static_cast<float>(v[1]),
           .bottom = static_cast<float>(v[3])};
    return true;
}

// Every option, as --help shows it; the documentation is checked against it.
constexpr OptionInfo kOptions[] = {
    {"--headless", "", "", "run without a window or sound device"},
    {"--scene", "", "NAME",
     "scene to start in: \"Menu 1\", \"Main\", \"Garage\" or \"Sandbox\" (default: the menu in a "
     "window, \"Main\" headless)"},
    {"--planet", "", "N", "choose planet N (0 is the first) and store the choice"},
    {"--frames", "", "N",
     "game frames to run headless (default 600; 60 make a second of game time); in a window, quit "
     "after N and print the summary"},
    {"--display-hz", "", "N",
     "drive the game as a display of N frames per second would (default: 60 headless, the "
     "display's own in a window); the game runs 60 game frames a second of game time at every "
     "rate"},
    {"--seed", "", "N",
     "seed of the random generator, the same worlds on every machine (default: the system's "
     "entropy; 1 for --bot-runs)"},
    {"--daily", "", "",
     "play today's daily run, the same planet and seed for every player (the server's, fetched "
     "and kept in the saved game; without a server or when it cannot be reached, this "
     "machine's own, kept on the local board); the stored planet choice stays as it is"},
    {"--bot", "", "", "let the bot drive; in the menu it starts a run"},
    {"--data-dir", "", "DIR",
     "folder of the saved game (default: the per-user data folder; headless, a fresh one in "
     "memory)"},
    {"--screenshot", "", "FILE", "write the last frame as a PNG"},
    {"--record", "", "FILE", "record the run as a replay into FILE"},
    {"--replay", "", "FILE",
     "play a replay back: watch it in a window (Space pauses, 1, 2 and 4 set the speed), or verify "
     "it headless"},
    {"--ghost", "", "FILE",
     "race the run of the replay FILE as a ghost beside yours; it never touches your run"},
    {"--bot-runs", "", "N",
     "play N runs with the bot headless, from --seed onward, and print a balance report"},
    {"--report", "", "FILE", "with --bot-runs: write a histogram of the scores as a PNG"},
    {"--size", "", "WxH", "window or screenshot size (default 1280x720)"},
    {"--language", "", "CODE",
     "show the game in language CODE for this session: en, de, fr, es, pt_BR, it, pl or ru "
     "(default: the one chosen in the settings, else the device's, else English)"},
    {"--safe-area", "", "L,T,R,B",
     "pixels a notch, a rounded corner or a system bar covers at the left, top, right and bottom "
     "edges; no control is placed there (default 0,0,0,0; the page takes the browser's)"},
    {"--fullscreen", "", "", "open the window full screen"},
    {"--verbose", "", "",
     "print every log line, not only warnings and errors (all of them go to orbit-rush.log "
     "beside the saved game)"},
    {"--ads", "", "MODE",
     "how rewarded videos end: watch (the default: watch or skip), finish, skip, fail, never "
     "(never ready)"},
    {"--ads-game-id", "", "ID", "the game's identifier with the advertising service"},
    {"--server", "", "URL",
     "play online with the leaderboard server at URL (default: the saved game's setting "
     "\"ServerUrl\"; none: offline)"},
    {"--submit", "", "FILE",
     "submit the replay FILE to the server, print its answer and exit 0 only when it was accepted"},
    {"--claim", "", "N", "with --submit: the score to claim (default: the replay's own)"},
    {"--help", "-h", "", "show this text"},
    {"--version", "-v", "", "show the version"},
};

}  // namespace

// The span points into the constant table, which lives as long as the program, so a caller may
// keep it.
std::span<const OptionInfo> OptionTable() {
    return kOptions;
}

std::string UsageText() {
    constexpr size_t kHelpColumn = 22;
    constexpr size_t kWidth = 92;
    std::string text =
        "Usage: orbit-rush [options]\n"
        "\n"
        "Drive a vehicle around a tiny planet. With a display the game opens a window on the "
        "menu;\n"
        "headless it runs a scene for a number of frames and prints a summary.\n"
        "\n"
        "Options:\n";
    for (const OptionInfo& o : kOptions) {
        std::string left = "  ";
        if (!o.alias.empty())
            left += std::string(o.alias) + ", ";
        left += std::string(o.name);
        if (!o.value.empty())
            left += " " + std::string(o.value);
        // Pads the left part to the help column: "  --frames N" has 12 characters and gets 10
        // spaces. One of 22 or more gets a single space, so that its help does not run into it.
        left += left.size() < kHelpColumn ? std::string(kHelpColumn - left.size(), ' ') : " ";
        // The help wraps at word breaks, its lines lined up under the first.
        std::string line = left;
        size_t at = 0;
        while (at < o.help.size()) {
            size_t next = o.help.find(' ', at);
            if (next == std::string_view::npos)
                next = o.help.size();
            const std::string_view word = o.help.substr(at, next - at);
            // The 1 counts the space before the word: a line of 86 characters still takes a word
            // of 5 (86 + 1 + 5 = 92), but not one of 6. A line with nothing past the help column
            // does not wrap, so a word too long for the width is placed there anyway instead of
            // leaving an empty line.
            if (line.size() > kHelpColumn && line.size() + 1 + word.size() > kWidth) {
                text += line + "\n";
                line = std::string(kHelpColumn, ' ');
            } else if (line.size() > kHelpColumn && line.back() != ' ') {
                // The first word gets no extra space: a padded line is exactly 22 long, and a
                // longer left part already ends in a space.
                line += ' ';
            }
            line += word;
            at = next + 1;
        }
        // The loop writes a line only when the next word does not fit, so the last line is still
        // pending here.
        text += line + "\n";
    }
    return text +
           "\n"
           "In a window: Escape, P (or the key chosen in Settings) or the gamepad's Start pauses\n"
           "a run. The log of the last runs is orbit-rush.log beside the saved game; a\n"
           "gamecontrollerdb.txt there adds gamepad layouts.\n";
}

// Reads the arguments in one pass. An option given twice keeps its last value. --help and
// --version only set a flag, so a mistake elsewhere on the line still fails.
std::optional<Options> ParseOptions(const std::vector<std::string>& args, std::string& error) {
    Options o;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Takes the next argument as it stands, even one starting with dashes: `--scene --bot`
        // makes "--bot" the scene and leaves the bot off. Moving `i` on keeps the loop from
        // reading the value as an option, while `a` stays bound to the option's name for later
        // messages.
        auto value = [&](std::string& out) {
            if (i + 1 >= args.size()) {
                error = "option " + a + " needs a value";
                return false;
            }
            out = args[++i];
            return true;
        };
        // A name or a path: an empty one would mean nothing, or the current folder.
        auto name = [&](std::string& out) {
            if (!value(out))
                return false;
            // An empty string in `Options` stands for an option not given, so an empty value would
            // slip past the combination checks below.
            if (out.empty())
                error = "option " + a + " needs a value, not an empty one";
            return !out.empty();
        };
        std::string v;
        const bool listed =
            std::any_of(std::begin(kOptions), std::end(kOptions),
                        [&](const OptionInfo& t) { return a == t.name || a == t.alias; });
        if (!listed) {
            error = "unknown option \"" + a + "\" (see --help)";
            return std::nullopt;
        }
        if (a == "--help" || a == "-h") {
            o.help = true;
        } else if (a == "--version" || a == "-v") {
            o.version = true;
        } else if (a == "--headless") {
            o.headless = true;
        } else if (a == "--bot") {
            o.bot = true;
        } else if (a == "--daily") {
            o.daily = true;
        } else if (a == "--fullscreen") {
            o.fullscreen = true;
        } else if (a == "--verbose") {
            o.verbose = true;
        } else if (a == "--scene") {
            if (!name(o.scene))
                return std::nullopt;
        } else if (a == "--planet") {
            if (!value(v))
                return std::nullopt;
            // Refusing negatives reserves -1 for "not given", which the --replay check below
            // relies on. Whether the planet exists is not checked here.
            if (!ParseNumber(v, o.planet) || o.planet < 0) {
                error = "--planet needs a whole number of 0 or more, not \"" + v + "\"";
                return std::nullopt;
            }
        } else if (a == "--data-dir") {
            if (!name(o.dataDir))
                return std::nullopt;
        } else if (a == "--ads") {
            if (!value(o.ads))
                return std::nullopt;
            if (!LocalRewardedVideo::ParseMode(o.ads)) {
                error = "--ads needs watch, finish, skip, fail or never, not \"" + o.ads + "\"";
                return std::nullopt;
            }
        } else if (a == "--language") {
            if (!value(v))
                return std::nullopt;
            const std::optional<int> index = Language::Find(v);
            // A locale name with an encoding or modifier, such as "de_DE.UTF-8", is refused
            // whatever `Find` makes of it.
            if (!index || v.find_first_of(".@") != std::string::npos) {
                error = "--language needs one of en, de, fr, es, pt_BR, it, pl or ru, not \"" + v +
                        "\"";
                return std::nullopt;
            }
            o.language = *index;
        } else if (a == "--ads-game-id") {
            if (!value(o.adsGameId))
                return std::nullopt;
        } else if (a == "--server") {
            if (!value(o.server))
                return std::nullopt;
            if (!server::ValidUrl(o.server)) {
                error = "--server needs an http:// or https:// URL, not \"" + o.server + "\"";
                return std::nullopt;
            }
        } else if (a == "--submit") {
            if (!value(o.submit))
                return std::nullopt;
        } else if (a == "--claim") {
            if (!value(v))
                return std::nullopt;
            // With negatives refused, -1 keeps meaning that no claim was given, while 0 is a real
            // claim and needs --submit like any other.
            if (!ParseNumber(v, o.claim) || o.claim < 0) {
                error = "--claim needs a whole number of 0 or more, not \"" + v + "\"";
                return std::nullopt;
            }
        } else if (a == "--record") {
            if (!name(o.record))
                return std::nullopt;
        } else if (a == "--replay") {
            if (!name(o.replay))
                return std::nullopt;
        } else if (a == "--ghost") {
            if (!name(o.ghost))
                return std::nullopt;
        } else if (a == "--bot-runs") {
            if (!value(v))
                return std::nullopt;
            // Starting at 1 leaves 0 to mean that no bot runs were asked for, as the checks after
            // the loop assume.
            if (!ParseNumber(v, o.botRuns) || o.botRuns < 1 || o.botRuns > 100000) {
                error = "--bot-runs needs a whole number from 1 to 100000, not \"" + v + "\"";
                return std::nullopt;
            }
        } else if (a == "--report") {
            if (!name(o.report))
                return std::nullopt;
        } else if (a == "--screenshot") {
            if (!name(o.screenshot))
                return std::nullopt;
        } else if (a == "--frames") {
            if (!value(v))
                return std::nullopt;
            if (!ParseNumber(v, o.frames) || o.frames < 0) {
                error = "--frames needs a whole number of 0 or more, not \"" + v + "\"";
                return std::nullopt;
            }
            // Tells an explicit `--frames 600` from the default of 600.
            o.framesGiven = true;
        } else if (a == "--display-hz") {
            if (!value(v))
                return std::nullopt;
            // 0 is refused because it is the stored value for "use the default rate".
            if (!ParseNumber(v, o.displayHz) || o.displayHz < 1 || o.displayHz > 1000) {
                error =
                    "--display-hz needs a whole number of frames per second from 1 to 1000, "
                    "not \"" +
                    v + "\"";
                return std::nullopt;
            }
        } else if (a == "--seed") {
            if (!value(v))
                return std::nullopt;
            // The number alone cannot tell `--seed 1` from the default seed 1, so the combination
            // checks ask this flag.
            o.seedGiven = true;
            if (!ParseNumber(v, o.seed)) {
                error = "--seed needs a whole number of 0 or more, not \"" + v + "\"";
                return std::nullopt;
            }
        } else if (a == "--size") {
            if (!value(v))
                return std::nullopt;
            const size_t x = v.find('x');
            // "1280x720" splits at the first x. A second x stays in the height's text and fails to
            // parse there, as does a missing side. Both limits are themselves allowed.
            if (x == std::string::npos || !ParseNumber(v.substr(0, x), o.width) ||
                !ParseNumber(v.substr(x + 1), o.height) || o.width < 16 || o.height < 16 ||
                o.width > 8192 || o.height > 8192) {
                error = "--size needs WIDTHxHEIGHT between 16 and 8192, not \"" + v + "\"";
                return std::nullopt;
            }
        } else if (a == "--safe-area") {
            if (!value(v))
                return std::nullopt;
            if (!ParseInsets(v, o.safeArea)) {
                error = "--safe-area needs LEFT,TOP,RIGHT,BOTTOM in pixels from 0 to 4096, not \"" +
                        v + "\"";
                return std::nullopt;
            }
        } else {
            assert(false && "every option in the table is parsed");
        }
    }
    // The combination checks have to stay after the loop, since an option may come before the one
    // it conflicts with. `planet` is compared with 0 because `--planet 0` is a real choice.
    if (!o.replay.empty() &&
        (o.bot || !o.record.empty() || !o.scene.empty() || o.seedGiven || o.planet >= 0)) {
        error =
            "--replay plays a recorded run as it was, on its own saved game: it takes no --bot, "
            "--record, --scene, --seed or --planet";
        return std::nullopt;
    }
    // `--scene Main` passes because the daily run plays in that scene anyway.
    if (o.daily && (!o.replay.empty() || !o.submit.empty() || o.botRuns > 0 || o.seedGiven ||
                    (!o.scene.empty() && o.scene != "Main"))) {
        error =
            "--daily plays the day's run in \"Main\" from the day's seed: it takes no --replay, "
            "--submit, --bot-runs, --seed or other --scene";
        return std::nullopt;
    }
    // --seed is not refused here, as it sets where the runs start; --daily with --bot-runs was
    // already caught above.
    if (o.botRuns > 0 &&
        (!o.replay.empty() || !o.record.empty() || !o.scene.empty() || !o.screenshot.empty())) {
        error =
            "--bot-runs plays its runs headless in \"Main\": it takes no --replay, --record, "
            "--scene or --screenshot";
        return std::nullopt;
    }
    if (!o.ghost.empty() && (!o.replay.empty() || !o.submit.empty() || o.botRuns > 0)) {
        error = "--ghost races beside a run you play: it takes no --replay, --submit or --bot-runs";
        return std::nullopt;
    }
    if (o.claim >= 0 && o.submit.empty()) {
        error = "--claim goes with --submit FILE";
        return std::nullopt;
    }
    // Only a URL from the command line counts here; one stored in the saved game is not looked up.
    if (!o.server.empty() && !o.record.empty()) {
        error = "--server records and submits every run itself; it takes no --record";
        return std::nullopt;
    }
    if (!o.report.empty() && o.botRuns == 0) {
        error = "--report writes the histogram of --bot-runs; give --bot-runs N too";
        return std::nullopt;
    }
    // `error` is left as the caller passed it, so the empty optional is what signals failure.
    return o;
}

}  // namespace orbit
