#pragma once

#include <atomic>
#include <optional>
#include <string>
#include <vector>

#include "replay/ReplayFile.h"
#include "server/Reason.h"
#include "server/Storage.h"
#include "server/WebVerifier.h"

namespace orbit::server {

/// The longest run verified: 30 minutes at 60 frames a second.
inline constexpr unsigned kMaxRunFrames = 30 * 60 * 60;

/// What can be told of a replay file without playing it.
struct Inspection {
    /// `damaged`, `format`, `build` (a simulation neither this build's nor, given `web`, the
    /// browser build's module's: `why` names the one it needs),
    /// `too_long`, `mismatch` for a saved game the game could not hold, `format` for a file that is
    /// not in the one form the game writes (`NotAsWritten`); `None` when it is worth verifying.
    Reason reason = Reason::None;
    std::optional<Replay> replay;  ///< the file's, when it could be read
    std::string why;  ///< for a person, when the reason's own message does not say enough
};
Inspection InspectReplay(const std::string& bytes, const WebVerifier* web = nullptr);

/// The score of a run replayed, and whether it is the one claimed.
struct RunVerdict {
    Reason reason = Reason::None;
    long long score = 0;
    std::vector<uint64_t> marks;  ///< an accepted daily run's `InputMarks`
};
/// Replays `run` and compares: accepted only when every state hash matches and the best run's
/// score is the claim. A run of the browser build is replayed by `web`; when that fails the
/// verdict is `unavailable` (logged). Not reentrant (the game's run is process-wide).
RunVerdict VerifyRun(const QueuedRun& run, const WebVerifier* web = nullptr);

/// Takes queued runs from `storage`, verifies each and records its verdict, until `stop`. A run
/// that could not be verified now is left to be taken again.
void RunVerifier(Storage& storage, const std::string& consumer, const std::atomic<bool>& stop,
                 const WebVerifier* web = nullptr);

}  // namespace orbit::server
