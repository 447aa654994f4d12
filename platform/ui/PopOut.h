#pragma once

#include "platform/scene/Component.h"

namespace orbit {

/// A panel's closing. The panel is gone for the game the moment its object is hidden or destroyed
/// (no touch, no click, no focus reaches it); only what its canvas last drew of it lingers: shrunk
/// towards `toScale` about its pivot and faded out over `seconds` of UI time. When its canvas went
/// with it (a card closing), what the canvas drew under it (the card's shade) fades with it.
/// Shown again before it has faded, it is drawn as itself at once.
class PopOut : public Component {
public:
    float seconds = 0.15f;
    float toScale = 0.85f;
};

}  // namespace orbit
