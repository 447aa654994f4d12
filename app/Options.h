#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace orbit {

/// The command line of the game.
struct Options {
    bool headless = false;
    bool help = false;
    bool version = false;
    bool bot = false;
    bool fullscreen = false;
    int frames = 600;          ///< headless: frames to run
    bool framesGiven = false;  ///< in a window: quit after `frames` frames
    float frameTime = 1.0f / 60.0f;
    uint64_t seed = 1;
    std::string scene;    ///< empty: "Menu 1" in a window, "Main" headless
    std::string dataDir;  ///< empty: the per-user data folder
    std::string screenshot;
    int width = 1280;
    int height = 720;
};

/// Parses `args` (without the program name); on failure returns nothing and sets `error`.
std::optional<Options> ParseOptions(const std::vector<std::string>& args, std::string& error);

/// The text `--help` prints.
std::string UsageText();

}  // namespace orbit
