#pragma once

#include "session/SessionPart.h"

namespace orbit {

class OnlineGameServices;

/// The leaderboard server's answers to a headless session's runs: at its end, a wait for those
/// still to come (when it handed runs on), and their counts in the summary. What is not answered
/// by then stays queued in the saved game for the next session.
class OnlineAnswers : public SessionPart {
public:
    /// `wait`: the session hands its runs on, so the end waits for their answers.
    OnlineAnswers(OnlineGameServices& online, bool wait);

    /// Walked after the uploads have queued the last run.
    void Finish() override;
    /// "submitted", "accepted", "refused" and "queued".
    void Summarise(RunSummary& summary) const override;

private:
    OnlineGameServices& online_;
    bool wait_;
    bool signedIn_;  ///< the device was registered before the session began
};

}  // namespace orbit
