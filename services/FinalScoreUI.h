#pragma once

#include "platform/loop/World.h"

namespace orbit {

/// The game-over panel's text: updates the best score, reports the run and shows both.
class FinalScoreUI : public Behaviour {
public:
    void OnEnabled() override;
};

}  // namespace orbit
