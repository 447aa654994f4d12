#pragma once

#include <memory>
#include <string>

#include "session/SessionPart.h"

namespace orbit {

class GameHooks;
class ReplayRecorder;

/// The session recorded whole as one replay (`--record`), written at its end.
class Recording : public SessionPart {
public:
    /// `hooks` note the player's leaving in it.
    Recording(GameHooks& hooks, std::unique_ptr<ReplayRecorder> recorder, std::string path);
    ~Recording() override;

    void BeginFrame(float frameTime) override;
    void EndFrame() override;
    bool Write(std::ostream& out, std::ostream& err) override;
    /// "replay_hash": the recorded run's final state hash.
    void Summarise(RunSummary& summary) const override;

private:
    GameHooks& hooks_;
    std::unique_ptr<ReplayRecorder> recorder_;
    std::string path_;
};

}  // namespace orbit
