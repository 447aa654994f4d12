#pragma once

#include <cstdint>
#include <string>

namespace orbit {

struct Replay;

/// The version of the simulation: every build of one version plays a run to the same bit, so a
/// replay names the version it needs and any build of that version verifies it, races it as a
/// ghost or shows it. Raise it whenever a rule, a constant, a content value, a dependency or a
/// compiler setting changes what a run does; the golden corpus test (tests/golden) fails until it
/// is raised and the corpus recorded again (tools/record-golden.sh).
inline constexpr uint32_t kSimulationVersion = 2;

/// The simulation this build plays, as replays are matched and refusals name it: the version,
/// and ".web" after it in the browser build, whose WebAssembly arithmetic differs from the
/// native build's in the last bits.
std::string ThisSimulation();

/// The simulation `replay` needs, in the same form: its version, with ".web" for a run of the
/// browser build.
std::string NeededSimulation(const Replay& replay);

/// Why this build cannot play `replay`: "it needs simulation 3; this build plays simulation 2";
/// empty when it can.
std::string SimulationRefusal(const Replay& replay);

}  // namespace orbit
