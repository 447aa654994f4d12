#pragma once

#include "platform/scene/Behaviour.h"

namespace orbit {

/// Pops its object (a score label) when the run's score jumps by more than the clock's point a
/// frame: a quick swell and settle of its scale. Only reads the score.
class ScorePop : public Behaviour {
public:
    float swell = 0.3f;     ///< extra scale at the top of the pop
    float duration = 0.3f;  ///< seconds

    void OnFrame() override;

private:
    float last_ = 0.0f;
    float age_ = -1.0f;  // seconds into the pop; below 0 while none runs
};

/// Moves its user-interface element up the screen at a steady speed: the bonus pop-up rising as
/// it fades.
class RiseOnScreen : public Behaviour {
public:
    float speed = 60.0f;  ///< canvas units per second

    void OnFrame() override;
};

}  // namespace orbit
