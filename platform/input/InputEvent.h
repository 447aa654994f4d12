#pragma once

#include <cstdint>

#include "platform/input/Key.h"
#include "platform/input/Touch.h"
#include "platform/scene/Math.h"

namespace orbit {

/// One call that fed `Input`, or the start of its frame: what a replay must repeat, in order.
/// `Away` is the app's: the player left the window (`held`: still away; `phase` Began: just left).
struct InputEvent {
    /// Replays store these values: add new ones at the end (7 marks a clock reading there).
    enum class Type : uint8_t {
        BeginFrame,
        Touch,
        Key,
        Button,
        Stick,
        Acceleration,
        Away,
        Triggers = 8
    };
    Type type = Type::BeginFrame;
    int index = 0;  ///< touch id, key or button
    TouchPhase phase = TouchPhase::Began;
    bool held = false;
    Vec3 value{0.0f};  ///< touch position (x, y), stick or triggers (x, y), or acceleration
};

/// Sees every event that reaches `Input` (a replay recorder).
class InputObserver {
public:
    virtual ~InputObserver() = default;
    virtual void OnInput(const InputEvent& event) = 0;
};

}  // namespace orbit
