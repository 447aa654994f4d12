/*
 * Checks both ends of the haptics interface: a recording fake that the world hands out under the
 * interface type, and the SDL implementation on a machine without a vibration device, where
 * repeated calls must leave a single log line.
 */
#include <gtest/gtest.h>

#include "platform/services/RecordingHaptics.h"
#include "platform/services/SdlHaptics.h"
#include "tests/support/TestWorld.h"

namespace orbit {
namespace {

using HapticsTest = test::WorldTest;

TEST_F(HapticsTest, TheFakeCountsEachCallAndIsFoundAsTheWorldsHaptics) {
    RecordingHaptics& fake = RecordingHaptics::Install(world);
    Haptics* haptics = world.FindSystem<Haptics>();
    ASSERT_EQ(haptics, &fake);
    haptics->Initialise();
    haptics->Pop();
    haptics->Pop();
    haptics->Peek();
    EXPECT_EQ(fake.initialiseCount, 1);
    EXPECT_EQ(fake.popCount, 2);
    EXPECT_EQ(fake.peekCount, 1);
}

TEST_F(HapticsTest, WithoutAVibrationDeviceEveryCallDoesNothingAndTheLogSaysSoOnce) {
    SdlHaptics haptics(world);
    haptics.Pop();  // initialises itself
    // This comes after Pop because the object looks for a device only when it initialises, which
    // that first call brings about.
    if (haptics.HasDevice())
        GTEST_SKIP() << "this machine has a vibration device";
    haptics.Initialise();
    haptics.Peek();
    haptics.Pop();
    EXPECT_EQ(world.GetLog().Count(LogLevel::Info, "haptics:"), 1);
    EXPECT_TRUE(
        world.GetLog().Has(LogLevel::Info, "haptics: no vibration device, vibration is off"));
}

}  // namespace
}  // namespace orbit
