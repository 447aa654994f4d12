#include "platform/loop/GameFrameClock.h"

#include <cassert>

namespace orbit {

namespace {
// Sums of displayed frames that equal whole game frames (two of 1/30 s) must not miss one by a
// rounding.
constexpr double kEpsilon = 1e-9;
}  // namespace

int GameFrameClock::Advance(double realSeconds) {
    assert(realSeconds >= 0.0 && "real time does not run backwards");
    accumulator_ += realSeconds;
    int due = 0;
    while (due < kMaxFramesPerDisplay && accumulator_ + kEpsilon >= kGameFrame) {
        accumulator_ -= kGameFrame;
        ++due;
    }
    // What is still owed after the last allowed frame is let go: the game slows down.
    if (accumulator_ + kEpsilon >= kGameFrame || accumulator_ < 0.0)
        accumulator_ = 0.0;
    return due;
}

}  // namespace orbit
