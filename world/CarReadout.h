#pragma once

#include "platform/loop/World.h"

namespace orbit {

class MultiPlayerController;
class RectTransform;
class Text;

/// Shows a car's speed (in the unit of its speed type), gear and revs: a text label and a bar
/// whose width follows the revs.
class CarReadout : public Behaviour {
public:
    Ref<MultiPlayerController> car;
    Ref<Text> label;
    /// Anchored at its left edge; its width is `barWidth` at full revs.
    Ref<RectTransform> revsBar;
    float barWidth = 300.0f;

    void OnFrame() override;
};

}  // namespace orbit
