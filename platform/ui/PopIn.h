#pragma once

#include "platform/loop/World.h"

namespace orbit {

/// A panel's opening: each time its object is shown, it grows from `fromScale` to its full size
/// over `seconds` of UI time (so also over a frozen world), easing out.
class PopIn : public Behaviour {
public:
    float seconds = 0.15f;
    float fromScale = 0.85f;

    void OnEnabled() override;
    void OnFrame() override;

private:
    float elapsed_ = 0.0f;
    bool done_ = false;
};

}  // namespace orbit
