/*
 * Decides at the end of each frame what the save notice reads, and builds, updates or hides its
 * canvas to match. A message from `Tell` comes first until its time runs out; after that the text
 * is worked out afresh from the store's saving state. The canvas is built only when there is
 * something to say, and again if its handle has gone empty.
 */
#include "platform/ui/SaveNotice.h"

#include "platform/ui/Canvas.h"
#include "platform/ui/Language.h"
#include "platform/ui/NumberFormat.h"
#include "platform/ui/RawImage.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"

namespace orbit {

std::string SaveNotice::Message(const Language& lang, const SaveState& state) {
    if (state.Saved() || (state.unsaved == 0 && !state.inMemory))
        return "";
    const std::string why = lang.Translate(std::string(Describe(state.failure)));
    std::string text = state.inMemory ? lang.Tr("Progress will not be saved: %s", {why})
                                      : lang.Tr("Your progress could not be saved: %s", {why});
    // The count goes in twice: as a number to choose the singular or plural form, and as grouped
    // text to fill the placeholder.
    if (state.unsaved > 0)
        text += lang.TrN(" (%s value not saved)", " (%s values not saved)",
                         static_cast<unsigned long>(state.unsaved), {FormatN0(state.unsaved)});
    return text;
}

// Replaces a message still showing and restarts its time; an empty one hands the notice back to
// the saving state.
void SaveNotice::Tell(std::string message) {
    told_ = std::move(message);
    toldFor_ = 0.0f;
}

void SaveNotice::OnFrameEnd() {
    if (!told_.empty()) {
        toldFor_ += world_.GetTime().uiDeltaTime;
        if (toldFor_ > kToldSeconds)
            told_.clear();
    }
    const std::string message =
        !told_.empty() ? told_ : Message(world_.System<Language>(), world_.Store().Saving());
    if (message.empty()) {
        // Hidden rather than destroyed, so the next message in this scene reuses it.
        if (canvas_)
            canvas_->SetActive(false);
        return;
    }
    // A scene load took the last one away.
    if (!canvas_)
        Build();
    canvas_->SetActive(true);
    if (text_->text != message)
        text_->text = message;
}

void SaveNotice::Build() {
    SceneObject& canvas = world_.CreateObject("Save Notice");
    canvas.AddComponent<Canvas>();
    SceneObject& box = canvas.AddChild("Box");
    auto& place = box.AddComponent<RectTransform>();
    // Bottom centre: between the steering and launch controls, clear of the score.
    place.SetAnchorsAndPivot(Vec2(0.5f, 0.0f));
    // The pivot is on the bottom edge, so the box spans 16 to 56 units above the canvas's bottom.
    place.anchoredPosition = Vec2(0.0f, 16.0f);
    place.sizeDelta = Vec2(1180.0f, 40.0f);
    box.AddComponent<RawImage>().color = Vec4(0.12f, 0.05f, 0.05f, 0.85f);
    SceneObject& label = box.AddChild("Text");
    label.AddComponent<RectTransform>().Stretch();
    auto& text = label.AddComponent<Text>();
    text.fontSize = 22.0f;
    text.alignment = TextAlignment::MiddleCenter;
    // Keeps anything in the message that looks like a tag as plain text.
    text.richText = false;
    text.color = Vec4(1.0f, 0.92f, 0.85f, 1.0f);
    canvas_ = canvas.Handle();
    text_ = label.HandleTo(&text);
}

}  // namespace orbit
