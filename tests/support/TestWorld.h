#pragma once

#include <gtest/gtest.h>

#include "platform/loop/World.h"
#include "platform/store/KeyValueStore.h"

namespace orbit::test {

/// A clock the test sets by hand.
class ManualClock : public Clock {
public:
    explicit ManualClock(double* seconds) : seconds_(seconds) {}
    double UnixSeconds() const override { return *seconds_; }

private:
    double* seconds_;
};

/// A headless world with an in-memory store, a quiet log and a clock the test controls.
class WorldTest : public ::testing::Test {
protected:
    WorldTest() {
        world.GetLog().SetEcho(false);
        world.SetClock(std::make_unique<ManualClock>(&now));
    }
    /// Steps `n` frames of 1/60 s.
    void Frames(int n, float dt = 1.0f / 60.0f) { world.Run(n, dt); }
    /// Steps frames of `dt` until `seconds` of game time have passed.
    void Seconds(double seconds, float dt = 1.0f / 60.0f) {
        const double end = world.GetTime().time + seconds - 1e-9;
        while (world.GetTime().time < end)
            world.Frame(dt);
    }

    double now = 1.7e9;
    World world;
};

}  // namespace orbit::test
