/*
 * Checks playback state, clips, mixer volumes and one-shots without a sound device. The fixture
 * swaps in a silent audio system whose playback follows the world's frame time, so a test can step
 * to just before and just after the moment a clip should end. Clips come from samples given
 * directly or from futures that deliver them later. The last test lets the ordinary system fail to
 * open a device, in a process of its own.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <future>
#include <memory>
#include <vector>

#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioSource.h"
#include "platform/audio/AudioSystem.h"
#include "platform/audio/MixerGroup.h"
#include "platform/scene/Template.h"
#include "tests/support/TestWorld.h"

namespace orbit {
namespace {

constexpr int kRate = 1000;

/// A clip of `seconds` at 1000 samples per second, so lengths are exact.
std::shared_ptr<AudioClip> Clip(double seconds) {
    return std::make_shared<AudioClip>(
        "tone", std::vector<float>(static_cast<size_t>(seconds * kRate), 0.25f), kRate);
}

class SilentAudioTest : public test::WorldTest {
protected:
    // SetSystem hands back the system it installed, and the reference is bound to that one. This
    // runs before any test creates a source, so the sources play on the silent system from the
    // start.
    SilentAudioTest()
        : audio(world.SetSystem(std::make_unique<AudioSystem>(world, AudioBackend::Silent))) {}

    AudioSource& Source(double seconds) {
        auto& s = world.CreateObject("speaker").AddComponent<AudioSource>();
        s.clip = Clip(seconds);
        return s;
    }

    AudioSystem& audio;
};

struct PitchCase {
    float pitch;
    // For a negative pitch its size counts: 0.5 s at -2 lasts 0.25 s, the same as at 2.
    double playsFor;  // the clip's length divided by the pitch
};

class SilentAudioPitchTest : public SilentAudioTest,
                             public ::testing::WithParamInterface<PitchCase> {};

TEST_P(SilentAudioPitchTest, PlaysUntilTheClipLengthOverThePitchHasPassed) {
    AudioSource& s = Source(0.5);
    s.pitch = GetParam().pitch;
    EXPECT_FALSE(s.IsPlaying());
    s.Play();
    EXPECT_TRUE(s.IsPlaying());
    // Stops 0.05 s short of the end, and the next step goes 0.05 s past it. The 0.01 s frames keep
    // the rounding to whole frames well inside that margin.
    Seconds(GetParam().playsFor - 0.05, 0.01f);
    EXPECT_TRUE(s.IsPlaying());
    Seconds(0.1, 0.01f);
    EXPECT_FALSE(s.IsPlaying());
}

INSTANTIATE_TEST_SUITE_P(Pitches, SilentAudioPitchTest,
                         ::testing::Values(PitchCase{1.0f, 0.5}, PitchCase{2.0f, 0.25},
                                           PitchCase{0.5f, 1.0}, PitchCase{-2.0f, 0.25},
                                           PitchCase{-0.5f, 1.0}));

TEST_F(SilentAudioTest, APitchOfZeroHoldsTheClipSilentUntilStopped) {
    AudioSource& s = Source(0.2);
    s.pitch = 0.0f;
    s.Play();
    // Ten times the clip's length, so a source that ignored the pitch would have ended long ago.
    Seconds(2.0);
    EXPECT_TRUE(s.IsPlaying());
    s.Stop();
    EXPECT_FALSE(s.IsPlaying());
}

TEST(AudioClipTest, TheReversedClipHoldsTheSamplesBackwardsAndIsMadeOnce) {
    AudioClip clip("ramp", std::vector<float>{0.1f, 0.2f, 0.3f}, kRate);
    EXPECT_EQ(clip.Reversed()->Samples(), (std::vector<float>{0.3f, 0.2f, 0.1f}));
    // Equal pointers show that the second call returns the stored clip and does not build another.
    EXPECT_EQ(clip.Reversed().get(), clip.Reversed().get());
    EXPECT_EQ(clip.Reversed()->Length(), clip.Length());
}

TEST(AudioClipTest, SamplesStillBeingMadeAreWaitedForOnlyWhenRead) {
    std::promise<std::vector<float>> made;
    AudioClip clip("later", made.get_future().share(), kRate);
    // Asking must not block: the promise is fulfilled only on the next line, by this same thread.
    EXPECT_FALSE(clip.Ready());
    made.set_value(std::vector<float>(500, 0.0f));
    EXPECT_TRUE(clip.Ready());
    EXPECT_DOUBLE_EQ(clip.Length(), 0.5);

    // Made when first read (where there are no threads): nothing to wait for.
    AudioClip lazy(
        "lazy",
        std::async(std::launch::deferred, [] { return std::vector<float>(250, 0.0f); }).share(),
        kRate);
    // A deferred future never becomes ready by waiting, because its function runs only when the
    // result is fetched. Ready has to count it as ready, or a clip like this would never start.
    EXPECT_TRUE(lazy.Ready());
    // Reading the length needs the samples, so the function runs here: 250 samples at 1000 per
    // second are 0.25 s.
    EXPECT_DOUBLE_EQ(lazy.Length(), 0.25);
}

TEST_F(SilentAudioTest, ALoopPlaysUntilStoppedAndPlayRestartsFromTheBeginning) {
    AudioSource& s = Source(0.2);
    s.loop = true;
    s.Play();
    Seconds(2.0);
    EXPECT_TRUE(s.IsPlaying());
    s.Stop();
    EXPECT_FALSE(s.IsPlaying());

    s.loop = false;
    s.Play();
    Seconds(0.15);
    s.Play();  // restarts: a full length again from here
    // 0.3 s have passed since the first Play, more than the 0.2 s clip, but only 0.15 s since the
    // restart. The next 0.1 s takes it past its end.
    Seconds(0.15);
    EXPECT_TRUE(s.IsPlaying());
    Seconds(0.1);
    EXPECT_FALSE(s.IsPlaying());
}

TEST_F(SilentAudioTest, StopEndsPlaybackAtOnceAndASourceWithoutAClipWarnsOnce) {
    AudioSource& s = Source(1.0);
    s.Play();
    Frames(1);
    s.Stop();
    EXPECT_FALSE(s.IsPlaying());

    AudioSource& empty = world.CreateObject("mute").AddComponent<AudioSource>();
    empty.Play();
    // The second call checks that the warning comes once per source and not once per Play.
    empty.Play();
    EXPECT_FALSE(empty.IsPlaying());
    EXPECT_EQ(world.GetLog().Count(LogLevel::Warning, "audio: the source on \"mute\" has no clip"),
              1);
}

TEST_F(SilentAudioTest, MixerGroupsScaleTheSourceVolumeUpTheirChain) {
    auto master = std::make_shared<MixerGroup>("Master");
    auto music = std::make_shared<MixerGroup>("Music", master);
    master->SetVolume(0.8f);
    music->SetVolume(0.5f);
    AudioSource& s = Source(1.0);
    s.volume = 0.5f;
    EXPECT_FLOAT_EQ(s.EffectiveVolume(), 0.5f);
    s.outputAudioMixerGroup = music;
    // The source and each group up the chain multiply: 0.5 * 0.5 * 0.8 = 0.2.
    EXPECT_FLOAT_EQ(s.EffectiveVolume(), 0.2f);

    music->SetVolume(3.0f);  // clamped to 1
    EXPECT_FLOAT_EQ(music->Volume(), 1.0f);
    // With Music clamped to 1 this is 0.5 * 1 * 0.8 = 0.4. The source follows group volumes
    // changed after it was assigned.
    EXPECT_FLOAT_EQ(s.EffectiveVolume(), 0.4f);
    // Clamped to 0 at the lower end; unclamped, the product would be -0.5.
    master->SetVolume(-1.0f);
    EXPECT_FLOAT_EQ(s.EffectiveVolume(), 0.0f);
}

TEST_F(SilentAudioTest, PlayOnAwakeStartsOnceAndASoundPlaysOnAcrossASceneLoad) {
    world.RegisterScene("First", [](World&) {});
    world.RegisterScene("Second", [](World&) {});
    const Template speaker("Speaker", [](SceneObject& root) {
        auto& s = root.AddComponent<AudioSource>();
        s.clip = Clip(0.5);
        s.playOnAwake = true;
    });
    SceneObject& obj = world.Instantiate(speaker, Vec3(0.0f), Identity());
    AudioSource& s = *obj.GetComponent<AudioSource>();
    EXPECT_TRUE(s.IsPlaying());

    // Has to come before the scene load, which this object and its sound must outlive.
    world.KeepAcrossScenes(obj);
    Seconds(0.3);
    world.LoadScene("Second");
    Seconds(0.1);
    EXPECT_TRUE(s.IsPlaying());
    // 0.55 s in all, just past the 0.5 s clip. A sound restarted by the load would play until
    // about 0.8 s and fail the check.
    Seconds(0.15);
    EXPECT_FALSE(s.IsPlaying()) << "the scene load must not restart the sound";
}

TEST_F(SilentAudioTest, AOneShotFreesItselfWhenItsClipHasPlayed) {
    audio.PlayClipAtPoint(Clip(0.5), Vec3(1.0f, 2.0f, 3.0f));
    audio.PlayClipAtPoint(Clip(1.0), Vec3(0.0f));
    // A missing clip is reported and adds no one-shot, so the count below stays at two.
    audio.PlayClipAtPoint(nullptr, Vec3(0.0f));
    EXPECT_EQ(audio.OneShotCount(), 2u);
    EXPECT_EQ(world.GetLog().Count(LogLevel::Warning,
                                   "audio: a one-shot sound was asked for without a clip"),
              1);
    // The checks fall at about 0.45, 0.55 and 1.05 s, on either side of the 0.5 s clip's end and
    // after that of the 1 s clip. Update comes before each count because that is where finished
    // one-shots are released.
    Seconds(0.45);
    audio.Update();
    EXPECT_EQ(audio.OneShotCount(), 2u);
    Seconds(0.1);
    audio.Update();
    EXPECT_EQ(audio.OneShotCount(), 1u);
    Seconds(0.5);
    audio.Update();
    EXPECT_EQ(audio.OneShotCount(), 0u);
}

TEST_F(SilentAudioTest, ASourceGoesWithItsObjectAndOutlivesNoSystem) {
    AudioSource& doomed = Source(1.0);
    doomed.Play();
    world.Destroy(doomed.Object());
    Frames(1);
    // The system has to have let go of the destroyed source by now. The reference to it must not
    // be used from here on either.
    audio.Update();

    AudioSource& kept = Source(1.0);
    kept.Play();
    // Replacing the system detaches the sources of the old one; they rejoin the new one on Play.
    world.SetSystem(std::make_unique<AudioSystem>(world, AudioBackend::Silent));
    // Goes through the source alone, because the fixture's audio reference was bound to the system
    // that has just been replaced.
    kept.Play();
    EXPECT_TRUE(kept.IsPlaying());
}

// Without any device: the same state machine, and one line in the log. Run in a fresh process so
// the library reads the driver list we give it.
TEST(AudioWithoutDeviceTest, FallsBackToSilenceAndSaysSoOnce) {
    // In this style the child runs the test program afresh instead of continuing from a fork, so
    // no earlier test has loaded the driver list there.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Expectations failing in the child would not reach the parent, so it gathers its findings
    // into the exit code, 0 only if all of them hold. Its 60 frames of 0.01 s make 0.6 s, enough
    // for the 0.5 s clip to end without a device.
    EXPECT_EXIT(
        {
            setenv("ALSOFT_DRIVERS", "no-such-driver", 1);
            World world;
            world.GetLog().SetEcho(false);
            AudioSystem& audio = world.System<AudioSystem>();
            auto& s = world.CreateObject("speaker").AddComponent<AudioSource>();
            s.clip = Clip(0.5);
            s.Play();
            s.Play();
            audio.PlayClipAtPoint(Clip(0.5), Vec3(0.0f));
            const bool playing = s.IsPlaying();
            for (int i = 0; i < 60; ++i)
                world.Frame(0.01f);
            const bool stopped = !s.IsPlaying();
            const int lines =
                world.GetLog().Count(LogLevel::Warning, "audio: no audio device, sound is off");
            std::exit(!audio.HasDevice() && playing && stopped && lines == 1 ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace orbit
