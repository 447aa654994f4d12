/*
 * Passes the load to the services, which fill this handle's score.
 */
#include "platform/services/Leaderboard.h"

#include "platform/services/GameServices.h"

namespace orbit {

void Leaderboard::LoadScores(std::function<void(bool success)> done) {
    services_.LoadScores(*this, std::move(done));
}

}  // namespace orbit
