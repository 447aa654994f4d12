/*
 * Two small per-frame motions for the score display, both timed by the interface's clock: a swell
 * and a steady rise.
 */
#include "content/ScoreMotion.h"

#include <cmath>

#include "core/Planet.h"
#include "platform/loop/World.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/RectTransform.h"

namespace orbit {

void ScorePop::OnFrame() {
    const float score = Planet::Score();
    // The clock adds one a frame; anything more is points added.
    if (score - last_ > 1.5f)
        age_ = 0.0f;
    last_ = score;
    if (age_ < 0.0f)
        return;
    age_ += GetWorld().GetTime().uiDeltaTime;
    // With t held at 1 the last step brings the scale back to 1; halfway, at 0.15 s, it is 1.3.
    const float t = std::min(age_ / duration, 1.0f);
    GetTransform().SetLocalScale(Vec3(Vec2(1.0f + swell * std::sin(t * kPi)), 1.0f));
    if (t >= 1.0f)
        age_ = -1.0f;
}

void RiseOnScreen::OnFrame() {
    if (auto* rect = Object().GetComponent<RectTransform>())
        rect->anchoredPosition.y += speed * GetWorld().GetTime().uiDeltaTime;
}

}  // namespace orbit
