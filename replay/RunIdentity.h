#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "replay/ReplayFile.h"

namespace orbit {

/// A copied run is one whose input repeats another's over more than this many frames (10 s at
/// 60 frames a second).
inline constexpr uint32_t kCopiedFrames = 600;

/// What the verifier plays of a run, as 64 hex digits of SHA-256: the seed, the scene, the
/// settings, the saved game at the start (which holds the planet, the vehicle and its parts), the
/// frame times, the clock readings and the input each frame. Events that change nothing the game
/// reads (a key let go that was not held, a stick set where it stands, a finger lifted that was
/// not down) are left out, so two files that play one run have one identity.
std::string RunIdentity(const Replay& replay);

/// The marks of a run's input: for every frame on which the input changes, a hash of that frame
/// and of every change on it and on the `kCopiedFrames` frames after it, when the run lasts beyond
/// them. Two runs share a mark when they hold the same input changes on the same frames over more
/// than `kCopiedFrames` frames from one of them. Sorted, each once.
std::vector<uint64_t> InputMarks(const Replay& replay);

}  // namespace orbit
