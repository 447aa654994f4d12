/*
 * Plays a pretend rewarded video as a full-screen card whose whole life runs on game time. Show
 * refuses with an error and a failed result, or marks the video as playing and builds the card;
 * from then on OnFrameEnd compares elapsed time with the limits and either animates the card or
 * ends it. Skip control, back keys, time limits and a vanished card all meet in End, which posts
 * one result and starts the wait for the next video. The card's parts are held as Refs and looked
 * up before each use, because the scene can take them away at any moment.
 */
#include "platform/services/LocalRewardedVideo.h"

#include <cmath>

#include "platform/input/Input.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Element.h"
#include "platform/ui/FocusScope.h"
#include "platform/ui/Image.h"
#include "platform/ui/Language.h"
#include "platform/ui/RawImage.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"

namespace orbit {

namespace {

constexpr Vec2 kPanelSize(680.0f, 430.0f);
constexpr float kBandWidth = 140.0f;

RawImage& Fill(SceneObject& o, const std::shared_ptr<Texture>& texture, Vec4 color) {
    auto& image = o.AddComponent<RawImage>();
    image.texture = texture;
    image.color = color;
    return image;
}

/// The panel's colour drifts slowly round a few warm and cool tones.
Vec4 PanelColor(float elapsed) {
    // The phases lie about a third of a turn apart, so red, green and blue peak one after another.
    // Red stays within 0.20 to 0.70, green 0.10 to 0.50, blue 0.35 to 0.85. A full round takes
    // about 7 seconds, longer than one video.
    const float a = elapsed * 0.9f;
    return Vec4(0.45f + 0.25f * std::sin(a), 0.30f + 0.20f * std::sin(a + 2.1f),
                0.60f + 0.25f * std::sin(a + 4.2f), 1.0f);
}

}  // namespace

// Matches exactly, case included: "Watch" gives nullopt, and the caller decides what an unknown
// name means.
std::optional<LocalRewardedVideo::Mode> LocalRewardedVideo::ParseMode(std::string_view name) {
    if (name == "watch")
        return Mode::Watch;
    if (name == "finish")
        return Mode::Finish;
    if (name == "skip")
        return Mode::Skip;
    if (name == "fail")
        return Mode::Fail;
    if (name == "never")
        return Mode::Never;
    return std::nullopt;
}

LocalRewardedVideo::LocalRewardedVideo(World& world, Mode mode, Look look)
    : RewardedVideo(world), mode_(mode), look_(std::move(look)) {}

void LocalRewardedVideo::Initialize(std::string gameId, bool testMode) {
    gameId_ = std::move(gameId);
    testMode_ = testMode;
    // A repeated call replaces the id and the test flag but leaves the running countdown alone, so
    // it can neither delay readiness nor announce it twice.
    if (initialised_)
        return;
    initialised_ = true;
    readyAt_ = world_.GetTime().time + kReadyDelay;
    announceReady_ = mode_ != Mode::Never;
}

bool LocalRewardedVideo::IsReady(std::string_view) const {
    // The small tolerance absorbs rounding where frame times add up to a hair less than the ready
    // time. The placement is ignored, which is why OnFrameEnd may pass an empty one.
    return initialised_ && mode_ != Mode::Never && !playing_ &&
           world_.GetTime().time >= readyAt_ - 1e-9;
}

void LocalRewardedVideo::Show(std::string placementId) {
    if (!IsReady(placementId) || mode_ == Mode::Fail) {
        // The first matching cause wins, so the order matters: in Mode::Fail before initialising,
        // the reason given is the missing initialisation.
        const std::string why = !initialised_         ? "the service is not initialised"
                                : playing_            ? "another video is playing"
                                : mode_ == Mode::Fail ? "the video could not be played"
                                                      : "no video is ready";
        world_.GetLog().Warning("ads: cannot show \"" + placementId + "\": " + why);
        PostError(why);
        PostFinished(std::move(placementId), ShowResult::Failed);
        return;
    }
    playing_ = true;
    placement_ = placementId;
    startedAt_ = world_.GetTime().time;
    BuildCard();
    PostStart(std::move(placementId));
}

void LocalRewardedVideo::Skip() {
    // Once End has cleared playing_, a second press in the same frame does nothing, so one video
    // cannot post two results.
    if (playing_ && mode_ != Mode::Finish)
        End(ShowResult::Skipped);
}

bool LocalRewardedVideo::BackHeld() const {
    const Input& in = world_.System<Input>();
    return in.KeyHeld(Key::Escape) || in.ButtonHeld(GamepadButton::B);
}

void LocalRewardedVideo::OnFrameEnd() {
    // Arms at the first frame end that finds both Escape and B released, and stays armed until the
    // next card is built.
    if (playing_ && !backArmed_)
        backArmed_ = !BackHeld();
    if (playing_) {
        // Subtracts in double before narrowing to float, so long sessions do not make the
        // animation coarse.
        const float elapsed = static_cast<float>(world_.GetTime().time - startedAt_);
        // The missing card is tested first: if the scene goes just as the time runs out, the
        // result is still skipped, not finished.
        if (!card_)
            End(ShowResult::Skipped);  // its scene was replaced
        else if (mode_ == Mode::Skip && elapsed >= kSkipAfter)
            End(ShowResult::Skipped);
        else if (elapsed >= kVideoLength)
            End(ShowResult::Finished);
        else
            Animate(elapsed);
    }
    // The flag is cleared before posting, so each countdown announces itself once. A video ended
    // just above is not announced here, as End has moved readyAt_ a second ahead.
    if (announceReady_ && IsReady({})) {
        announceReady_ = false;
        PostReady({});
    }
    RewardedVideo::OnFrameEnd();
}

void LocalRewardedVideo::End(ShowResult result) {
    // The card may already have gone with its scene, so it is destroyed only if the Ref still
    // finds it.
    if (SceneObject* card = card_.Get())
        world_.Destroy(*card);
    card_.Reset();
    playing_ = false;
    readyAt_ = world_.GetTime().time + kReadyDelay;
    announceReady_ = true;
    PostFinished(placement_, result);
}

void LocalRewardedVideo::BuildCard() {
    // A canvas of its own, made last, so it draws over every other one.
    SceneObject& root = world_.CreateObject("RewardedVideo");
    root.AddComponent<Canvas>().modal = true;
    card_ = root.Handle();

    SceneObject& backdrop = root.AddChild("Backdrop");
    auto& cover = backdrop.AddComponent<RectTransform>();
    cover.Stretch();
    cover.bleed = true;
    Fill(backdrop, nullptr, Vec4(0.03f, 0.03f, 0.07f, 1.0f));

    SceneObject& panel = ui::Element(root, "Panel", Vec2(0.5f), Vec2(0, 20), kPanelSize);
    panel_ = panel.HandleTo(&Fill(panel, look_.panel, PanelColor(0.0f)));
    SceneObject& band = ui::Element(panel, "Band", Vec2(0, 0.5f), Vec2(0), Vec2(kBandWidth, 300));
    Fill(band, look_.panel, Vec4(1, 1, 1, 0.18f));
    band_ = band.HandleTo(band.GetComponent<RectTransform>());
    SceneObject& title = ui::Element(panel, "Title", Vec2(0.5f, 1), Vec2(0, -40), Vec2(640, 70));
    ui::Label(title, N_("<b>REWARDED VIDEO</b>"), 52, Vec4(1));
    SceneObject& line = ui::Element(panel, "Line", Vec2(0.5f, 1), Vec2(0, -120), Vec2(640, 50));
    ui::Label(
        line,
        mode_ == Mode::Finish ? N_("Drive on once it ends") : N_("Watch to the end to drive on"),
        32, Vec4(1, 1, 1, 0.9f));

    SceneObject& track = ui::Element(panel, "Track", Vec2(0.5f, 0), Vec2(0, 40), Vec2(170));
    track.AddComponent<Image>().texture = look_.ring;
    track.GetComponent<Image>()->color = Vec4(1, 1, 1, 0.2f);
    SceneObject& ring = ui::Element(panel, "Ring", Vec2(0.5f, 0), Vec2(0, 40), Vec2(170));
    auto& fill = ring.AddComponent<Image>();
    fill.texture = look_.ring;
    fill.color = Vec4(1.0f, 0.85f, 0.35f, 1.0f);
    ring_ = ring.HandleTo(&fill);
    SceneObject& count = ui::Element(ring, "Countdown", Vec2(0.5f), Vec2(0), Vec2(170));
    countdown_ = count.HandleTo(&ui::Label(count, "", 64, Vec4(1)));

    std::string note = "local video";
    if (!gameId_.empty())
        note += "  |  game " + gameId_;
    if (testMode_)
        note += "  |  test mode";
    SceneObject& small = ui::Element(root, "Note", Vec2(0.5f, 0), Vec2(0, 24), Vec2(680, 30));
    ui::Label(small, note, 22, Vec4(1, 1, 1, 0.5f));

    if (mode_ != Mode::Finish) {
        SceneObject& skip = ui::Element(root, "Skip", Vec2(1, 1), Vec2(-30, -30), Vec2(200, 88));
        Fill(skip, look_.panel, Vec4(1, 1, 1, 0.22f));
        // Touch and the pointer only: Enter, Space and A (the keys that fire and restart) never
        // skip; Escape and B do, below.
        auto& button = skip.AddComponent<Button>();
        // The lambda keeps a bare pointer to this service, so the service must outlive the card.
        button.onClick = [this] { Skip(); };
        button.navigable = false;
        button.hoverTint.w = 1.8f;  // faint white: the mouse shows by its opacity
        SceneObject& caption = ui::Element(skip, "Text", Vec2(0.5f), Vec2(0), Vec2(200, 88));
        ui::Label(caption, N_("Skip"), 34, Vec4(1));
    }
    // Escape or B skips; while the card shows keys and the gamepad leave the game under it alone.
    // One held as the card opens skips only once released and pressed again.
    auto& keys = root.AddComponent<FocusScope>();
    backArmed_ = !BackHeld();
    // In Mode::Finish the scope is still added, but without a back action, so Escape and B do
    // nothing.
    if (mode_ != Mode::Finish)
        keys.onBack = [this] {
            if (backArmed_)
                Skip();
        };
    // Sets the ring full and the count to 5 at once, so the card is complete before the first
    // OnFrameEnd.
    Animate(0.0f);
}

void LocalRewardedVideo::Animate(float elapsed) {
    // At 1.25 seconds 3.75 are left: the ring is 0.75 full and the count, rounded up, reads 4. It
    // reads 1 through the last second, and 0 is not reached because OnFrameEnd ends the video
    // first.
    const float left = std::fmax(kVideoLength - elapsed, 0.0f);
    if (RawImage* panel = panel_.Get())
        panel->color = PanelColor(elapsed);
    if (RectTransform* band = band_.Get()) {
        // Maps the sine to 0..1, so the band's offset swings between 0 and 540 (680 less its own
        // 140), starting from 270.
        const float sweep = 0.5f + 0.5f * std::sin(elapsed * 1.7f);
        band->anchoredPosition.x = sweep * (kPanelSize.x - kBandWidth);
    }
    if (Image* ring = ring_.Get())
        ring->fillAmount = left / kVideoLength;
    if (Text* count = countdown_.Get())
        count->text = std::to_string(static_cast<int>(std::ceil(left)));
}

}  // namespace orbit
