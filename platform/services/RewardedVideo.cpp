/*
 * Keeps the listeners and turns each service event into a queued call to them. A Post helper wraps
 * the event with its own copy of the text, stamped with the current frame; OnFrameEnd later runs
 * what earlier frames left. Listeners are looked up at delivery, not at posting.
 */
#include "platform/services/RewardedVideo.h"

#include <algorithm>

namespace orbit {

void RewardedVideo::AddListener(RewardedVideoListener& listener) {
    if (std::find(listeners_.begin(), listeners_.end(), &listener) == listeners_.end())
        listeners_.push_back(&listener);
}

void RewardedVideo::RemoveListener(RewardedVideoListener& listener) {
    std::erase(listeners_, &listener);
}

void RewardedVideo::OnFrameEnd() {
    callbacks_.RunBefore(world_.GetTime().frameCount);
}

template <typename Call>
void RewardedVideo::Post(Call call) {
    callbacks_.Post(world_.GetTime().frameCount, [this, call = std::move(call)] {
        // A listener may remove itself, or another, from inside its callback.
        const std::vector<RewardedVideoListener*> listeners = listeners_;
        // Walking the copy keeps the loop valid while listeners_ changes. If A, B and C are
        // registered and A removes B, B is skipped and C is still called; one added meanwhile
        // waits for the next callback.
        for (RewardedVideoListener* l : listeners)
            if (std::find(listeners_.begin(), listeners_.end(), l) != listeners_.end())
                call(*l);
    });
}

void RewardedVideo::PostReady(std::string placementId) {
    Post([id = std::move(placementId)](RewardedVideoListener& l) { l.OnVideoReady(id); });
}

void RewardedVideo::PostError(std::string message) {
    Post([text = std::move(message)](RewardedVideoListener& l) { l.OnVideoError(text); });
}

void RewardedVideo::PostStart(std::string placementId) {
    Post([id = std::move(placementId)](RewardedVideoListener& l) { l.OnVideoStart(id); });
}

void RewardedVideo::PostFinished(std::string placementId, ShowResult result) {
    Post([id = std::move(placementId), result](RewardedVideoListener& l) {
        l.OnVideoFinished(id, result);
    });
}

}  // namespace orbit
