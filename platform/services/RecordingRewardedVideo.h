#pragma once

#include <string>
#include <vector>

#include "platform/services/RewardedVideo.h"

namespace orbit {

/// A rewarded-video service for tests: records what the game asks, is ready as the test says,
/// and ends a video when the test says so (the result comes in a later frame, like the real one).
class RecordingRewardedVideo final : public RewardedVideo {
public:
    struct Start {
        std::string gameId;
        bool testMode;
    };

    /// Installs a fresh fake as the world's rewarded-video service and returns it.
    static RecordingRewardedVideo& Install(World& world);

    explicit RecordingRewardedVideo(World& world) : RewardedVideo(world) {}

    void Initialize(std::string gameId, bool testMode) override;
    bool IsReady(std::string_view) const override { return ready; }
    void Show(std::string placementId) override;

    /// Ends the video shown last with `result`.
    void EndVideo(ShowResult result);

    // What the test chooses.
    bool ready = true;

    // What the game asked.
    std::vector<Start> initialised;
    std::vector<std::string> shown;
};

}  // namespace orbit
