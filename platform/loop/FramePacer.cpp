/*
 * Spaces frames evenly by keeping the time the next one is due and sleeping up to it.
 */
#include "platform/loop/FramePacer.h"

#include <cassert>
#include <chrono>
#include <thread>

namespace orbit {

FramePacer::FramePacer(PacerClock& clock, double rate) : clock_(clock), period_(1.0 / rate) {
    assert(rate > 0.0 && "a frame rate must be positive");
}

void FramePacer::Pace() {
    const double now = clock_.Now();
    // At 50 frames a second with due_ at 1.00, arriving at 0.99 sleeps 0.01 s and arriving at 1.01
    // goes straight on, both leaving 1.02; arriving at 1.03 restarts at 1.05.
    if (due_ < 0.0 || now > due_ + period_) {
        // The first frame, or one that ran a whole period late: start counting from here.
        due_ = now + period_;
    } else {
        if (now < due_)
            clock_.SleepUntil(due_);
        due_ += period_;
    }
}

double SteadyPacerClock::Now() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

void SteadyPacerClock::SleepUntil(double when) {
    using namespace std::chrono;
    std::this_thread::sleep_until(
        steady_clock::time_point(duration_cast<steady_clock::duration>(duration<double>(when))));
}

}  // namespace orbit
