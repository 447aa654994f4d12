#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/services/RewardedVideo.h"

namespace orbit {

class Image;
class RawImage;
class RectTransform;
class Text;
class Texture;

/// Rewarded videos played on this machine: ready a moment after initialising (and again a moment
/// after each video), for every placement. A video is a full-screen card drawn with the UI kit
/// over everything else: an animated panel, a countdown ring and, while the player may skip, a
/// skip control, reached by touch and the pointer; Escape and gamepad B skip too. It counts down in
/// game time, so a frozen world holds it too. A card that leaves with its scene ends its video as
/// skipped.
///
/// The game id is only kept and shown on the card: nothing here talks to a network.
class LocalRewardedVideo final : public RewardedVideo {
public:
    /// How the videos end, for playing by hand and for scripts.
    enum class Mode {
        Watch,   ///< the player watches to the end (finished) or presses skip (skipped)
        Finish,  ///< no skip control: every video runs to the end
        Skip,    ///< every video is skipped shortly after it starts
        Fail,    ///< every video fails to play
        Never,   ///< never ready
    };
    /// The modes by name ("watch", "finish", "skip", "fail", "never").
    static std::optional<Mode> ParseMode(std::string_view name);

    /// Seconds of game time from initialising, or from the end of a video, to ready.
    static constexpr float kReadyDelay = 1.0f;
    /// Length of a video, seconds.
    static constexpr float kVideoLength = 5.0f;
    /// In `Mode::Skip`, seconds before the video is skipped.
    static constexpr float kSkipAfter = 1.0f;

    /// Textures of the card; plain rectangles where one is missing.
    struct Look {
        std::shared_ptr<Texture> panel;
        std::shared_ptr<Texture> ring;
    };

    LocalRewardedVideo(World& world, Mode mode, Look look = {});

    void Initialize(std::string gameId, bool testMode) override;
    bool IsReady(std::string_view placementId) const override;
    void Show(std::string placementId) override;
    void OnFrameEnd() override;

    /// A video is playing.
    bool Playing() const { return playing_; }
    /// What the skip control does: the playing video ends as skipped (nothing without one, or in
    /// `Mode::Finish`).
    void Skip();

private:
    void BuildCard();
    void Animate(float elapsed);
    void End(ShowResult result);
    /// Escape or gamepad B is held down.
    bool BackHeld() const;

    Mode mode_;
    Look look_;
    std::string gameId_;
    bool testMode_ = false;
    bool initialised_ = false;
    double readyAt_ = 0.0;
    bool announceReady_ = false;
    bool playing_ = false;
    std::string placement_;
    double startedAt_ = 0.0;
    bool backArmed_ = false;
    Ref<SceneObject> card_;
    Ref<RawImage> panel_;
    Ref<RectTransform> band_;
    Ref<Image> ring_;
    Ref<Text> countdown_;
};

}  // namespace orbit
