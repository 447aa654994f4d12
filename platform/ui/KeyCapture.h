#pragma once

#include <functional>

#include "platform/input/Key.h"
#include "platform/ui/FocusScope.h"

namespace orbit {

/// A screen that waits for one key (a key binding being chosen). Shown (its object activated), it
/// holds the focus, so that the key it takes reaches no other screen, and offers every key that
/// goes down after the frame it was shown in to `onKey`, which returns whether it took it; Escape
/// and gamepad B (its `onBack`) call `onCancel` instead. Taking a key or cancelling hides it.
class KeyCapture : public FocusScope {
public:
    std::function<bool(Key)> onKey;
    std::function<void()> onCancel;

    /// Stops waiting without a key, as Escape does.
    void Cancel();

    void OnCreate() override;
    void OnEnabled() override;
    void OnFrame() override;

private:
    long long shownFrame_ = -1;
};

}  // namespace orbit
