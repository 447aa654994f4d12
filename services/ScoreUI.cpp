/*
 * Keeps the score label in step with Planet::Score and spawns short-lived pop-ups for score
 * changes. The label is compared every frame but rewritten only when the rounded score, its text
 * or the language revision differs.
 */
#include "services/ScoreUI.h"

#include <cmath>

#include "core/Planet.h"
#include "platform/ui/Language.h"
#include "platform/ui/NumberFormat.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"

namespace orbit {

void ScoreUI::OnFirstFrame() {
    rt = Object().GetComponent<RectTransform>();
    if (rt)
        startPos = rt->anchoredPosition;
}

void ScoreUI::OnFrame() {
    // The label shows whole points: a score that creeps up within one keeps its text.
    const double whole = std::round(double{Planet::Score});
    const unsigned language = GetWorld().System<Language>().Revision();
    // shownScore_ starts as NaN, which is unequal to every number, so the first frame always
    // writes the label. Comparing the text also restores a label that something else has changed.
    if (text && (whole != shownScore_ || text->text != shownText_ || language != language_)) {
        shownScore_ = whole;
        language_ = language;
        shownText_ = FormatN0(whole);
        text->text = shownText_;
    }
    if (rt)
        rt->anchoredPosition = startPos;
}

void ScoreUI::addScore(int score) {
    if (!details_textPrefab)
        return;
    World& w = GetWorld();
    SceneObject& popup = w.Instantiate(*details_textPrefab, Vec3(0.0f), Identity());
    popup.SetParent(&Object(), false);
    const std::string number = FormatN0(score);
    if (auto* label = popup.GetComponentInChildren<Text>()) {
        if (score >= 1) {
            label->text = "+ " + number;
        } else {
            label->text = number;
            // Channels given from 0 to 255 are scaled to 0 to 1: 105 becomes about 0.41.
            label->color = Vec4(255, 105, 97, 255) / 255.0f;
        }
    }
    w.Destroy(popup, 1.0f);
}

}  // namespace orbit
