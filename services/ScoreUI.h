#pragma once

#include <limits>
#include <string>

#include "platform/loop/World.h"

namespace orbit {

class RectTransform;
class Text;

/// The running score label ("Score"): shows the run score every frame and pops up bonuses.
class ScoreUI : public Behaviour {
public:
    Ref<Text> text;
    const Template* details_textPrefab = nullptr;

private:
    RectTransform* rt = nullptr;
    Vec2 startPos{0.0f};
    // The score last shown and its text: the number is formatted again only when either changed.
    double shownScore_ = std::numeric_limits<double>::quiet_NaN();
    std::string shownText_;
    unsigned language_ = 0;

public:
    void OnFirstFrame() override;
    void OnFrame() override;
    /// Shows a pop-up for a score change of `score` points (the score itself is already changed).
    void addScore(int score);
};

}  // namespace orbit
