/*
 * Plays short generated tones through a real audio device and checks that the sources, one-shots
 * and worlds report what the device is doing. Sound runs in wall time here, so the tests poll with
 * WaitFor instead of stepping world frames, and call the audio system's Update themselves where
 * its bookkeeping is needed. Each test is skipped when no device opens.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <thread>
#include <vector>

#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioSource.h"
#include "platform/audio/AudioSystem.h"
#include "platform/loop/World.h"
#include "platform/store/KeyValueStore.h"

namespace orbit {
namespace {

// These run on a real device: OpenAL Soft's null driver (ALSOFT_DRIVERS=null, as the test runner
// sets it) plays into nothing in real time.

std::shared_ptr<AudioClip> Tone(double seconds) {
    constexpr int kRate = 22050;
    std::vector<float> samples(static_cast<size_t>(seconds * kRate));
    // The sign flips every 25 samples, so a full wave takes 50 and the tone is a square wave of
    // 22050 / 50 = 441 Hz.
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = (i / 25) % 2 ? 0.3f : -0.3f;
    return std::make_shared<AudioClip>("tone", std::move(samples), kRate);
}

/// Waits (in wall time, up to a few seconds) until `done` holds.
bool WaitFor(const std::function<bool()>& done) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!done()) {
        // Giving up turns a source that never ends into a failed expectation instead of a test run
        // that hangs.
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

class DeviceAudioTest : public ::testing::Test {
protected:
    void SetUp() override {
        world.GetLog().SetEcho(false);
        if (!audio.HasDevice())
            GTEST_SKIP() << "no audio device opens here (is ALSOFT_DRIVERS=null set?)";
    }

    AudioSource& Source(double seconds) {
        auto& s = world.CreateObject("speaker").AddComponent<AudioSource>();
        s.clip = Tone(seconds);
        return s;
    }

    // Has to be declared before audio, which is a reference into it.
    World world;
    AudioSystem& audio = world.System<AudioSystem>();
};

TEST_F(DeviceAudioTest, ASourceStateFollowsTheDevice) {
    AudioSource& once = Source(0.1);
    AudioSource& looping = Source(0.1);
    looping.loop = true;
    looping.spatial = true;
    once.Play();
    looping.Play();
    EXPECT_TRUE(once.IsPlaying());
    EXPECT_TRUE(WaitFor([&] { return !once.IsPlaying(); })) << "a 0.1 s clip must end";
    // Both clips are equally long and started together, so by now the looping one has had to go
    // round.
    EXPECT_TRUE(looping.IsPlaying());
    audio.Update();

    looping.Stop();
    EXPECT_FALSE(looping.IsPlaying());
    once.Play();
    EXPECT_TRUE(once.IsPlaying());
    EXPECT_EQ(world.GetLog().Count(LogLevel::Warning, "audio:"), 0);
}

TEST_F(DeviceAudioTest, ANegativePitchPlaysBackwardsToTheEndAndZeroHoldsTheVoice) {
    AudioSource& backwards = Source(0.1);
    // Twice the speed backwards: the 0.1 s clip is over in about 0.05 s.
    backwards.pitch = -2.0f;
    AudioSource& held = Source(0.1);
    held.pitch = 0.0f;
    backwards.Play();
    held.Play();
    EXPECT_TRUE(WaitFor([&] { return !backwards.IsPlaying(); })) << "a 0.1 s clip must end";
    audio.Update();
    EXPECT_TRUE(held.IsPlaying());
    held.pitch = 1.0f;  // lets it go on from where it was held
    audio.Update();
    EXPECT_TRUE(WaitFor([&] { return !held.IsPlaying(); }));
    EXPECT_EQ(world.GetLog().Count(LogLevel::Error, "audio:"), 0);
}

TEST_F(DeviceAudioTest, AClipStillBeingMadeStartsAtTheFirstUpdateAfterItIsThere) {
    std::promise<std::vector<float>> made;
    auto& s = world.CreateObject("speaker").AddComponent<AudioSource>();
    s.clip = std::make_shared<AudioClip>("later", made.get_future().share(), 22050);
    s.loop = true;
    // Must not wait for the samples, since this same thread delivers them below and a blocking
    // Play would never return.
    s.Play();  // returns at once
    EXPECT_TRUE(s.IsPlaying());
    made.set_value(Tone(0.1)->Samples());
    audio.Update();
    EXPECT_TRUE(s.IsPlaying());
    s.Stop();
    EXPECT_FALSE(s.IsPlaying());
}

TEST_F(DeviceAudioTest, AOneShotIsFreedOnceItHasPlayed) {
    SceneObject& camera = world.CreateObject("Main Camera");
    camera.SetTag("MainCamera");
    camera.GetTransform().SetPosition(Vec3(0.0f, 0.0f, -10.0f));
    audio.PlayClipAtPoint(Tone(0.05), Vec3(3.0f, 0.0f, 0.0f));
    EXPECT_EQ(audio.OneShotCount(), 1u);
    EXPECT_TRUE(WaitFor([&] {
        // Finished one-shots are let go in Update, so it has to run inside the wait or the count
        // would stay at 1.
        audio.Update();
        return audio.OneShotCount() == 0;
    }));
}

TEST_F(DeviceAudioTest, TwoWorldsPlayOnDevicesOfTheirOwn) {
    World other;
    other.GetLog().SetEcho(false);
    AudioSystem& otherAudio = other.System<AudioSystem>();
    // An assertion that ends the test, because the rest means nothing if the second world has no
    // device.
    ASSERT_TRUE(otherAudio.HasDevice());
    auto& theirs = other.CreateObject("speaker").AddComponent<AudioSource>();
    theirs.clip = Tone(0.2);
    theirs.loop = true;
    AudioSource& ours = Source(0.2);
    ours.loop = true;

    theirs.Play();
    ours.Play();
    // Stopping one world's source must leave the other's alone. Both loop, so neither can end by
    // itself and blur the result.
    theirs.Stop();
    audio.Update();
    EXPECT_TRUE(ours.IsPlaying());
    EXPECT_FALSE(theirs.IsPlaying());
}

}  // namespace
}  // namespace orbit
