#pragma once

#include <iosfwd>

#include "session/Session.h"

namespace orbit {

/// A session without a window: its game frames as fast as they go, as a display of
/// `displayHz` frames a second would make them due, then its parts' files, the screenshot and the
/// run summary.
class HeadlessSession : public Session {
public:
    HeadlessSession(World& world, SessionSettings settings, StartClock::time_point start);

    /// Plays `frames` game frames (fewer when the game quits); returns the exit code.
    int Run(std::ostream& out, std::ostream& err) override;
};

/// Whether a display is there to open a window on.
bool HasDisplay();

}  // namespace orbit
