/*
 * Decides whether a queued run's replay bears out the score claimed for it. RunVerifier takes runs
 * from the storage one at a time; VerifyRun has InspectReplay turn away files not worth playing,
 * then replays the rest with this server's simulation or through the web verifier. The verdict
 * goes back to the storage with the score and marks, except when the run could not be verified
 * now.
 */
#include "server/RunCheck.h"

#include <thread>

#include "replay/ReplayCheck.h"
#include "replay/ReplayFile.h"
#include "replay/RunIdentity.h"
#include "replay/SavedGameCheck.h"
#include "replay/Simulation.h"
#include "server/DailyChallenge.h"
#include "server/Log.h"
#include "server/Metrics.h"

namespace orbit::server {

namespace {

constexpr const char* kModule = "verifier";
constexpr auto kWait = std::chrono::milliseconds(500);
constexpr size_t kMagicSize = 8;

/// A file that starts as a replay and names another format version than this build reads.
bool OtherFormatVersion(const std::string& bytes) {
    // The version is the four bytes after the eight of the magic, so a file shorter than 12 bytes
    // cannot name one and counts as damaged.
    if (bytes.size() < kMagicSize + 4 || bytes.compare(0, kMagicSize, "ORBITRPL") != 0)
        return false;
    uint32_t version = 0;
    // The lowest byte comes first in the file, so the loop starts from the last: 02 01 00 00 gives
    // 0x0102, 258. The cast keeps a byte of 0x80 or more from being sign-extended.
    for (int i = 3; i >= 0; --i)
        version = version << 8 | static_cast<uint8_t>(bytes[kMagicSize + i]);
    return version != Replay::kFormatVersion;
}

std::optional<Replay> Parse(const std::string& bytes) {
    std::string error;
    return ParseReplay(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), error);
}

/// Whether `replay` is played by `web` rather than by this server's own simulation.
bool ForWeb(const Replay& replay, const WebVerifier* web) {
    return web && NeededSimulation(replay) == web->Simulation();
}

}  // namespace

Inspection InspectReplay(const std::string& bytes, const WebVerifier* web) {
    // The checks below run in order and the first that fails sets the reason. Those after the
    // first read the parsed replay, so they depend on it having a value.
    Inspection inspection{Reason::None, Parse(bytes), ""};
    const std::optional<Replay>& replay = inspection.replay;
    if (!replay) {
        inspection.reason = OtherFormatVersion(bytes) ? Reason::Format : Reason::Damaged;
    } else if (!SimulationRefusal(*replay).empty() && !ForWeb(*replay, web)) {
        inspection.reason = Reason::Build;
        inspection.why = std::string(Message(Reason::Build)) + " It needs simulation " +
                         NeededSimulation(*replay) + "; this server verifies simulation " +
                         ThisSimulation() + (web ? " and " + web->Simulation() : "") + ".";
    } else if (replay->frameCount > kMaxRunFrames) {
        inspection.reason = Reason::TooLong;
    } else if (!ImplausibleSavedGame(replay->store).empty()) {
        inspection.reason = Reason::Mismatch;
    } else if (std::string why = NotAsWritten(
                   *replay, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
               !why.empty()) {
        // NotAsWritten compares the parsed replay with the very bytes received, so a file that
        // parses can still be refused here.
        inspection.reason = Reason::Format;
        inspection.why = "The replay is not in the form the game writes: " + why + ".";
    }
    return inspection;
}

RunVerdict VerifyRun(const QueuedRun& run, const WebVerifier* web) {
    const Inspection inspection = InspectReplay(run.replay, web);
    // Nothing has been played at this point, so the score given with the refusal is 0.
    if (inspection.reason != Reason::None)
        return {inspection.reason, 0, {}};
    // The day of a daily run was checked when it was submitted; it is ranked on that day's board
    // even when verified after the day ended.
    const Replay& replay = *inspection.replay;
    ReplayCheck check;
    if (!ForWeb(replay, web)) {
        check = CheckReplay(replay);
    } else {
        std::string error;
        const std::optional<ReplayCheck> found = web->Check(run.replay, error);
        // An empty result means the web verifier gave no check at all, which says nothing about
        // the run; it must not become a mismatch, which would be recorded as a refusal.
        if (!found) {
            LogLine(kModule, "run " + run.id + ": " + error);
            return {Reason::Unavailable, 0, {}};
        }
        check = *found;
    }
    // The score played is returned even on a mismatch, so the log can show it: a claim of 1200
    // that replays to 1150 gives Mismatch with 1150.
    if (!check.error.empty() || !check.verified || check.bestScore != run.claim)
        return {Reason::Mismatch, check.bestScore, {}};
    return {Reason::None, check.bestScore,
            run.board.empty() ? std::vector<uint64_t>{} : InputMarks(replay)};
}

// The stop flag is read only between runs, so a replay under way ends first.
void RunVerifier(Storage& storage, const std::string& consumer, const std::atomic<bool>& stop,
                 const WebVerifier* web) {
    while (!stop) {
        try {
            const std::optional<QueuedRun> run = storage.NextRun(consumer, kWait);
            if (!run)
                continue;
            const auto started = std::chrono::steady_clock::now();
            RunVerdict verdict = VerifyRun(*run, web);
            Metrics::Get().Verified(
                verdict.reason,
                std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
            // Without FinishRun no verdict is recorded; the attempt has still been counted in the
            // metrics.
            if (verdict.reason == Reason::Unavailable)
                continue;
            // A device banned while its run waited gets on no board.
            if (verdict.reason == Reason::None) {
                // Looked up after the replay, so a ban made while it was playing counts too. A
                // device the storage no longer finds is treated as banned.
                const std::optional<DeviceRecord> device = storage.FindDevice(run->device);
                if (!device || device->banned)
                    verdict.reason = Reason::Banned;
            }
            // The log line below shows the reason FinishRun returns, not the one passed to it.
            const Reason kept =
                storage.FinishRun(*run, verdict.reason, verdict.score, verdict.marks);
            LogLine(kModule,
                    "run " + run->id + ": " +
                        (kept == Reason::None ? std::string("accepted") : std::string(Code(kept))) +
                        ", score " + std::to_string(verdict.score));
        } catch (const StorageError&) {
            // The pause keeps a failing storage from being called in a tight loop.
            std::this_thread::sleep_for(kWait);
        }
    }
}

}  // namespace orbit::server
