#pragma once

#include "platform/scene/Math.h"

namespace orbit {

/// Where a touch is in its life. Began, Ended and Canceled last exactly one frame.
enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

/// One finger on the screen (or the mouse's left button on desktop, id 0).
struct Touch {
    int id = 0;                ///< stable while the finger is down; 0 is the mouse
    Vec2 position{0.0f};       ///< pixels, origin at the bottom-left corner
    Vec2 deltaPosition{0.0f};  ///< pixels moved since the previous frame
    TouchPhase phase = TouchPhase::Began;
    /// Went down this frame, even when it was lifted again in the same frame (a quick tap reads
    /// Ended with this set).
    bool pressedThisFrame = false;

    /// Still on the screen this frame (not Ended or Canceled).
    bool Down() const { return phase != TouchPhase::Ended && phase != TouchPhase::Canceled; }
};

}  // namespace orbit
