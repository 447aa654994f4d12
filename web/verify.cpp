// The browser build's simulation without a page, for the leaderboard server to run under Node:
// WebAssembly's arithmetic differs from the native build's in the last bits, so a run recorded
// in the page is verified by this module, built from the same objects as the page.
//
//   node orbit-rush-verify.js --build-id     {"build":"...","simulation":"N.web"}
//   node orbit-rush-verify.js FILE|-         {"verified":..,"best_score":..,"final_hash":"..",
//                                             "frames":..,"error":".."}
#include <filesystem>
#include <iostream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "content/CatalogueTemplates.h"
#include "replay/Replay.h"
#include "replay/ReplayCheck.h"
#include "replay/ReplayFile.h"
#include "replay/Simulation.h"

namespace {

constexpr const char* kUsage =
    "usage: node orbit-rush-verify.js --build-id | REPLAY (a file, or - for standard input)\n";
/// Where web/verify-pre.js put the replay.
constexpr const char* kCopy = "/replay";

int Print(const orbit::ReplayCheck& check) {
    std::cout << nlohmann::json{{"verified", check.verified},
                                {"best_score", check.bestScore},
                                {"final_hash", orbit::HashHex(check.finalHash)},
                                {"frames", check.frames},
                                {"error", check.error}}
                     .dump()
              << "\n";
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() != 1) {
        std::cerr << kUsage;
        return 2;
    }
    if (args[0] == "--build-id") {
        std::cout << nlohmann::json{{"build", orbit::BuildId()},
                                    {"simulation", orbit::ThisSimulation()}}
                         .dump()
                  << "\n";
        return 0;
    }
    if (!std::filesystem::exists(kCopy))
        return 2;
    orbit::ReplayCheck check;
    std::optional<orbit::Replay> replay = orbit::LoadReplay(kCopy, check.error);
    if (!replay)
        return Print(check);
    if (check.error = orbit::SimulationRefusal(*replay); !check.error.empty())
        return Print(check);
    std::string error;
    if (!orbit::CatalogueTemplates::Load(error)) {
        std::cerr << "orbit-rush-verify: " << error << "\n";
        return 1;
    }
    return Print(orbit::CheckReplay(*replay));
}
