#pragma once

#include "platform/loop/World.h"

namespace orbit {

/// The game-over panel's text: updates the best score, reports the run and shows both; when the
/// run beat the stored best, `newBest` shows and a fanfare plays.
class FinalScoreUI : public Behaviour {
public:
    Ref<SceneObject> newBest;

    void OnEnabled() override;
};

}  // namespace orbit
