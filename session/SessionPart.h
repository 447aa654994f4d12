#pragma once

#include <iosfwd>

namespace orbit {

class RunSummary;
struct Replay;

/// One part of a session (its uploads, kept bests, ghost, recording): the session's frame loop
/// walks its parts, in the order they were added, around each game frame and at the end.
class SessionPart {
public:
    virtual ~SessionPart() = default;

    /// Before each game frame of `frameTime` seconds.
    virtual void BeginFrame(float /*frameTime*/) {}
    /// After each game frame.
    virtual void EndFrame() {}
    /// A run of the session ended and is handed on, with the score it claims.
    virtual void RunEnded(const Replay& /*replay*/, long long /*score*/) {}
    /// The session's game frames are over; the frame hooks are still on the world.
    virtual void Finish() {}
    /// Writes what it leaves behind (a file), saying where on `out`; false, said on `err`, when
    /// that failed.
    virtual bool Write(std::ostream& /*out*/, std::ostream& /*err*/) { return true; }
    /// Its keys of a headless run's summary.
    virtual void Summarise(RunSummary& /*summary*/) const {}
};

}  // namespace orbit
