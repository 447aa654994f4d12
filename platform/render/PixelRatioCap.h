#pragma once

namespace orbit {

/// How many canvas pixels a page pixel gets: at most 2 (a phone's denser screen costs fill rate
/// the eye barely sees), a step lower while frames run late, a step higher again once they have
/// kept time for a while.
class PixelRatioCap {
public:
    static constexpr float kMost = 2.0f;
    static constexpr float kLeast = 1.0f;
    static constexpr float kStep = 0.25f;

    /// Once a displayed frame, with its length in seconds; returns the cap to draw at.
    float Update(double frameSeconds);
    float Cap() const { return cap_; }

private:
    float cap_ = kMost;
    int frames_ = 0;
    double seconds_ = 0.0;
    int steadyWindows_ = 0;
};

}  // namespace orbit
