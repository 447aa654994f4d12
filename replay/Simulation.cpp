/*
 * Names a simulation as text, the version with a suffix for the browser, and compares whole
 * strings, so "2" and "2.web" refuse each other both ways.
 */
#include "replay/Simulation.h"

#include "replay/ReplayFile.h"

namespace orbit {

namespace {
constexpr std::string_view kWeb = ".web";
}  // namespace

std::string ThisSimulation() {
#ifdef __EMSCRIPTEN__
    return std::to_string(kSimulationVersion) + std::string(kWeb);
#else
    return std::to_string(kSimulationVersion);
#endif
}

std::string NeededSimulation(const Replay& replay) {
    // Version 2 with a build ending in ".web" gives "2.web".
    return std::to_string(replay.simulation) +
           (replay.build.ends_with(kWeb) ? std::string(kWeb) : std::string());
}

std::string SimulationRefusal(const Replay& replay) {
    const std::string needed = NeededSimulation(replay);
    if (needed == ThisSimulation())
        return "";
    return "it needs simulation " + needed + "; this build plays simulation " + ThisSimulation();
}

}  // namespace orbit
