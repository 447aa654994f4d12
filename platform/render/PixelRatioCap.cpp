#include "platform/render/PixelRatioCap.h"

#include <algorithm>

namespace orbit {

namespace {
constexpr int kWindowFrames = 30;
// Frames are late past 50 a second and keep time at 55 or more.
constexpr double kLate = 1.0 / 50.0;
constexpr double kOnTime = 1.0 / 55.0;
// Raising waits longer than lowering, so that the cap does not swing to and fro.
constexpr int kSteadyWindowsToRaise = 10;
}  // namespace

float PixelRatioCap::Update(double frameSeconds) {
    seconds_ += frameSeconds;
    if (++frames_ < kWindowFrames)
        return cap_;
    const double mean = seconds_ / frames_;
    frames_ = 0;
    seconds_ = 0.0;
    if (mean > kLate) {
        cap_ = std::max(kLeast, cap_ - kStep);
        steadyWindows_ = 0;
    } else if (mean <= kOnTime && ++steadyWindows_ >= kSteadyWindowsToRaise) {
        cap_ = std::min(kMost, cap_ + kStep);
        steadyWindows_ = 0;
    }
    return cap_;
}

}  // namespace orbit
