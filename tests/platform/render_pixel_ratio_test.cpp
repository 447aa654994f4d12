/*
 * Feeds one pixel-ratio cap spells of frames at fixed rates and checks where it stands after each;
 * the state carries over, so the order of the checks matters.
 */
#include <gtest/gtest.h>

#include "platform/render/PixelRatioCap.h"

namespace orbit {
namespace {

float Frames(PixelRatioCap& cap, double seconds, double hz) {
    // The product is cut to whole frames: 10 s at 60 Hz makes 600 updates.
    for (int i = 0; i < static_cast<int>(seconds * hz); ++i)
        cap.Update(1.0 / hz);
    return cap.Cap();
}

TEST(PixelRatioCap, LowersWhileFramesRunLateAndRisesOnceTheyKeepTime) {
    PixelRatioCap cap;
    EXPECT_EQ(Frames(cap, 10, 60), PixelRatioCap::kMost) << "frames on time keep the most";
    EXPECT_EQ(Frames(cap, 1, 30), 1.75f) << "a second of late frames: a step down";
    EXPECT_EQ(Frames(cap, 30, 30), PixelRatioCap::kLeast) << "never below the least";
    EXPECT_EQ(Frames(cap, 1, 60), PixelRatioCap::kLeast) << "a short spell on time is not enough";
    EXPECT_EQ(Frames(cap, 5, 60), 1.25f);
    EXPECT_EQ(Frames(cap, 60, 120), PixelRatioCap::kMost) << "never above the most";
}

}  // namespace
}  // namespace orbit
