#include "platform/ui/SaveNotice.h"

#include "platform/ui/Canvas.h"
#include "platform/ui/RawImage.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"

namespace orbit {

std::string SaveNotice::Message(StoreFailure failure) {
    if (failure == StoreFailure::None)
        return "";
    return "Your progress could not be saved: " + std::string(Describe(failure));
}

void SaveNotice::OnFrameEnd() {
    const StoreFailure failure = world_.Store().LastWriteFailure();
    if (failure == StoreFailure::None) {
        if (canvas_)
            canvas_->SetActive(false);
        shown_ = failure;
        return;
    }
    // A scene load took the last one away.
    if (!canvas_)
        Build();
    canvas_->SetActive(true);
    if (failure != shown_ || text_->text.empty())
        text_->text = Message(failure);
    shown_ = failure;
}

void SaveNotice::Build() {
    SceneObject& canvas = world_.CreateObject("Save Notice");
    canvas.AddComponent<Canvas>();
    SceneObject& box = canvas.AddChild("Box");
    auto& place = box.AddComponent<RectTransform>();
    // Bottom centre: between the steering and launch controls, clear of the score.
    place.SetAnchorsAndPivot(Vec2(0.5f, 0.0f));
    place.anchoredPosition = Vec2(0.0f, 16.0f);
    place.sizeDelta = Vec2(660.0f, 40.0f);
    box.AddComponent<RawImage>().color = Vec4(0.12f, 0.05f, 0.05f, 0.85f);
    SceneObject& label = box.AddChild("Text");
    label.AddComponent<RectTransform>().Stretch();
    auto& text = label.AddComponent<Text>();
    text.fontSize = 24.0f;
    text.alignment = TextAlignment::MiddleCenter;
    text.richText = false;
    text.color = Vec4(1.0f, 0.92f, 0.85f, 1.0f);
    canvas_ = canvas.Handle();
    text_ = label.HandleTo(&text);
}

}  // namespace orbit
