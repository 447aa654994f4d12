#include "platform/loop/FramePacer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace orbit {
namespace {

/// Time moves only when the loop works, presents or sleeps.
class FakeClock : public PacerClock {
public:
    double Now() override { return now; }
    void SleepUntil(double when) override { now = std::fmax(now, when); }
    double now = 100.0;
};

/// Frames presented in one second: they cost the seconds of `work` in turn, and with a display
/// refresh of `refreshHz` the present waits for the next refresh.
int FramesInOneSecond(double refreshHz, std::vector<double> work) {
    FakeClock clock;
    FramePacer pacer(clock);
    const double end = clock.now + 1.0;
    int frames = 0;
    while (true) {
        clock.now += work[static_cast<size_t>(frames) % work.size()];
        if (refreshHz > 0.0)
            clock.now = std::ceil(clock.now * refreshHz - 1e-9) / refreshHz;
        if (clock.now > end)
            return frames;
        ++frames;
        pacer.Pace();
    }
}

TEST(FramePacerTest, HoldsEveryDisplayToSixtyFramesASecond) {
    struct Case {
        const char* name;
        double refreshHz;
        std::vector<double> work;
    };
    const Case cases[] = {
        {"no vsync, a fast machine", 0.0, {0.001}},
        {"144 Hz vsync", 144.0, {0.002}},
        {"60 Hz vsync", 60.0, {0.004}},
        {"no vsync, frames of 10 ms", 0.0, {0.010}},
        // Every other frame is late, but the two together fit two periods: none is dropped.
        {"no vsync, frames of 10 and 22 ms in turn", 0.0, {0.010, 0.022}},
    };
    for (const Case& c : cases) {
        const int frames = FramesInOneSecond(c.refreshHz, c.work);
        EXPECT_GE(frames, 59) << c.name;
        EXPECT_LE(frames, 61) << c.name;
    }
}

TEST(FramePacerTest, ASlowMachineIsNotMadeToCatchUp) {
    EXPECT_EQ(FramesInOneSecond(0.0, {0.039}), 25)
        << "25 frames of 39 ms, no sleeping and no burst";

    FakeClock clock;
    FramePacer pacer(clock);
    pacer.Pace();
    clock.now += 0.5;  // a stall
    pacer.Pace();
    const double afterStall = clock.now;
    pacer.Pace();
    EXPECT_NEAR(clock.now - afterStall, 1.0 / 60.0, 1e-9) << "the next frame waits a full period";
}

}  // namespace
}  // namespace orbit
