#pragma once

#include <string>

#include "platform/loop/World.h"
#include "platform/services/RewardedVideo.h"

namespace orbit {

/// The rewarded revive: after a crash the game-over panel's revive control shows a rewarded video;
/// one watched to the end brings the player back into the run after a blinking grace period, a
/// skipped or failed one ends the run again.
class RewardedAdsScript : public Behaviour, public RewardedVideoListener {
private:
    std::string gameId;
    std::string myPlacementId = "rewardedVideo";
    bool testMode = false;
    Ref<SceneObject> player;

public:
    /// Revives in this world (the run summary).
    static int& revives(World& world = World::Current());

    void OnFirstFrame() override;
    void OnDestroyed() override;

    /// Bound to the revive control of the game-over panel.
    void ShowRewardedVideo();

    void OnVideoReady(const std::string&) override {}
    void OnVideoError(const std::string&) override {}
    void OnVideoStart(const std::string&) override {}
    void OnVideoFinished(const std::string& placementId, ShowResult result) override;

private:
    Routine DoBlinks(float duration, float seconds);

    /// A video this component asked for has not ended yet: results of videos asked for by
    /// anyone else (an earlier scene's revive) are not this run's to act on.
    bool awaitingResult_ = false;
};

}  // namespace orbit
