#pragma once

#include <string>

#include "platform/loop/World.h"

namespace orbit {

class Button;
class GameManager;
class RectTransform;
class Text;

/// The game-over panel's lines around the score: what ended the run, and the time left before the
/// automatic restart (with what it costs) or the return to the menu. Without energy the panel's
/// `restart` control is greyed out and passed over by the keys, as it does nothing then.
class GameOverStatus : public Behaviour {
public:
    Ref<Text> cause;
    Ref<Text> countdown;
    Ref<Button> restart;
    /// The revive control and the one beside it, which moves to the middle of the row once the
    /// revive is used, so that no hole is left.
    Ref<SceneObject> revive;
    Ref<RectTransform> besideRevive;

    void OnFirstFrame() override;
    void OnFrame() override;

    /// "Next run in 4 s" over "uses 1 of 3 energy bars", or "Back to the menu in 4 s" over when
    /// the next bar comes; empty while nothing is pending.
    static std::string CountdownText(const GameManager& run);

private:
    Vec4 restartColor_{1.0f};
    float besideX_ = 0.0f;
    bool restartGreyed_ = false;
};

}  // namespace orbit
