/*
 * Notes each request and passes a video's start and end to the base class's queue for the
 * listeners. Show posts only the start, so a video stays open until the test calls EndVideo.
 */
#include "platform/services/RecordingRewardedVideo.h"

#include <cassert>

namespace orbit {

RecordingRewardedVideo& RecordingRewardedVideo::Install(World& world) {
    auto fake = std::make_unique<RecordingRewardedVideo>(world);
    RecordingRewardedVideo& ref = *fake;
    world.SetSystem<RewardedVideo>(std::move(fake));
    return ref;
}

void RecordingRewardedVideo::Initialize(std::string gameId, bool testMode) {
    initialised.push_back({std::move(gameId), testMode});
}

void RecordingRewardedVideo::Show(std::string placementId) {
    // Copied here because the next line moves the string away.
    shown.push_back(placementId);
    PostStart(std::move(placementId));
}

void RecordingRewardedVideo::EndVideo(ShowResult result) {
    assert(!shown.empty() && "EndVideo needs a video that was shown");
    PostFinished(shown.back(), result);
}

}  // namespace orbit
