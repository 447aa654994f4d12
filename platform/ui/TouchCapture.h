#pragma once

namespace orbit {

class Input;
class RectTransform;
struct Touch;

/// The touch an on-screen control holds: one that began inside the control's rectangle, held by
/// its id until it ends, whatever the finger crosses meanwhile.
class TouchCapture {
public:
    /// The held touch while it is down; else the first touch that begins inside `area` this
    /// frame, held from now on (`Caught()` says so); null when none.
    const Touch* Update(const Input& input, const RectTransform& area);
    /// The touch `Update` gave was caught in its frame, not held from before.
    bool Caught() const { return caught_; }
    void Release();

private:
    int id_ = -1;
    bool caught_ = false;
};

}  // namespace orbit
