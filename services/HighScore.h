#pragma once

#include "platform/loop/World.h"

namespace orbit {

/// A label showing the stored best score.
class HighScore : public Behaviour {
public:
    /// The stored best score, 0 when nothing is stored.
    static float Score();
    void OnFirstFrame() override;
};

}  // namespace orbit
