#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/loop/World.h"
#include "platform/services/LaterFrameQueue.h"

namespace orbit {

/// How a shown rewarded video ended.
enum class ShowResult { Failed, Skipped, Finished };

/// What the rewarded-video service tells the game. Every callback comes on the main thread, in a
/// later frame than the call that caused it.
class RewardedVideoListener {
public:
    virtual ~RewardedVideoListener() = default;
    /// A video of `placementId` can be shown now (an empty id: of every placement).
    virtual void OnVideoReady(const std::string& placementId) = 0;
    /// Something went wrong; `message` says what.
    virtual void OnVideoError(const std::string& message) = 0;
    /// The video of `placementId` began to play.
    virtual void OnVideoStart(const std::string& placementId) = 0;
    /// The video of `placementId` ended; every `Show` ends with exactly one of these.
    virtual void OnVideoFinished(const std::string& placementId, ShowResult result) = 0;
};

/// The advertising service that shows rewarded videos. Installed by the app
/// (`world.SetSystem<RewardedVideo>(...)`: `LocalRewardedVideo` on the desktop,
/// `RecordingRewardedVideo` in tests); game code reaches it with
/// `world.FindSystem<RewardedVideo>()`.
///
/// Callbacks wait in a queue that the world empties at the end of every frame: what was posted in
/// earlier frames reaches the listeners registered at that moment.
class RewardedVideo : public WorldSystem {
public:
    explicit RewardedVideo(World& world) : world_(world) {}

    /// `listener` gets every later callback until it is removed; it must be removed before it is
    /// destroyed. Adding it twice adds it once.
    void AddListener(RewardedVideoListener& listener);
    void RemoveListener(RewardedVideoListener& listener);
    size_t ListenerCount() const { return listeners_.size(); }

    /// Starts the service for the game `gameId` (the deployment's identifier with the service);
    /// with `testMode`, only test videos are shown. Readiness comes later (`OnVideoReady`).
    virtual void Initialize(std::string gameId, bool testMode) = 0;
    /// A video of `placementId` can be shown now.
    virtual bool IsReady(std::string_view placementId) const = 0;
    /// Shows a video of `placementId`: `OnVideoStart`, then, when it ends, `OnVideoFinished`. A
    /// video that cannot be shown (not initialised, not ready, another one playing) ends at once
    /// as `ShowResult::Failed`, after an `OnVideoError`.
    virtual void Show(std::string placementId) = 0;

    /// Delivers the callbacks posted in earlier frames, oldest first.
    void OnFrameEnd() override;
    /// Callbacks waiting for a later frame.
    size_t PendingCallbacks() const { return callbacks_.Size(); }

protected:
    // Post a callback to every listener, for a later frame.
    void PostReady(std::string placementId);
    void PostError(std::string message);
    void PostStart(std::string placementId);
    void PostFinished(std::string placementId, ShowResult result);

    World& world_;

private:
    template <typename Call>
    void Post(Call call);

    LaterFrameQueue callbacks_;
    std::vector<RewardedVideoListener*> listeners_;
};

}  // namespace orbit
