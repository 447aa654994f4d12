#include "platform/loop/GameFrameClock.h"

#include <gtest/gtest.h>

#include <vector>

namespace orbit {
namespace {

/// The game frames due after each of `displays` displayed frames of 1/`hz` s.
std::vector<int> Due(int hz, int displays) {
    GameFrameClock clock;
    std::vector<int> due;
    for (int i = 0; i < displays; ++i)
        due.push_back(clock.Advance(1.0 / hz));
    return due;
}

int Sum(const std::vector<int>& v) {
    int sum = 0;
    for (int n : v)
        sum += n;
    return sum;
}

TEST(GameFrameClockTest, SixtyGameFramesASecondOnEveryDisplay) {
    EXPECT_EQ(GameFrameClock::kGameFrameTime, 1.0f / 60.0f)
        << "what a game frame passes to the world";
    struct Case {
        int hz;
        int least;  ///< fewest game frames in one displayed frame
        int most;
    };
    for (const Case& c : {Case{30, 2, 2}, Case{60, 1, 1}, Case{90, 0, 1}, Case{120, 0, 1},
                          Case{144, 0, 1}, Case{20, 3, 3}}) {
        SCOPED_TRACE(c.hz);
        // Ten seconds: a rounding that lost or gained a frame would show by then.
        const std::vector<int> due = Due(c.hz, 10 * c.hz);
        EXPECT_EQ(Sum(due), 600);
        for (int n : due) {
            EXPECT_GE(n, c.least);
            EXPECT_LE(n, c.most);
        }
    }
}

TEST(GameFrameClockTest, ASlowDisplayOrAStallSlowsTheGameDownInsteadOfBurstingFrames) {
    EXPECT_EQ(Sum(Due(10, 10)), 40) << "a 10 Hz display: four game frames each, not six";

    GameFrameClock clock;
    EXPECT_EQ(clock.Advance(2.0), 4) << "a stall of 2 s: four game frames at most";
    EXPECT_EQ(clock.Advance(1.0 / 60.0), 1) << "the stall's time is not made up later";
    EXPECT_EQ(clock.Advance(0.0), 0);
}

}  // namespace
}  // namespace orbit
