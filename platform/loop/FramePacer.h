#pragma once

namespace orbit {

/// A clock the pacer reads and sleeps on; the system's in the app, a fake in tests.
class PacerClock {
public:
    virtual ~PacerClock() = default;
    /// Seconds since some fixed point, steady.
    virtual double Now() = 0;
    virtual void SleepUntil(double when) = 0;
};

/// Holds a window's displayed frames to at most `rate` per second: without vsync the loop would
/// otherwise draw the same state again and again, and a rate asked for is kept to.
/// Frames that run late are not made up for: the next one is due one period after this one.
class FramePacer {
public:
    explicit FramePacer(PacerClock& clock, double rate = 60.0);
    /// Call once a frame, after presenting it: sleeps until the next frame is due.
    void Pace();

private:
    PacerClock& clock_;
    double period_;
    double due_ = -1.0;
};

/// `std::chrono::steady_clock` and a sleeping wait.
class SteadyPacerClock final : public PacerClock {
public:
    double Now() override;
    void SleepUntil(double when) override;
};

}  // namespace orbit
