/*
 * Checks how AudioManager turns its list of sounds into sources, on a silent audio backend. A test
 * fills the list, runs one frame, and after that reads the source the manager has attached to an
 * entry. Playing and stopping go by an entry's name, while the music switch and the volume dial
 * come from the world's key-value store, so what a test stores there decides the outcome. The last
 * test loads one scene twice to see a second manager give way to the first.
 */
#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioSource.h"
#include "platform/audio/AudioSystem.h"
#include "services/AudioManager.h"
#include "tests/support/TestWorld.h"

namespace orbit {
namespace {

class AudioManagerTest : public test::WorldTest {
protected:
    AudioManagerTest() {
        world.SetSystem(std::make_unique<AudioSystem>(world, AudioBackend::Silent));
    }
    static Sound Entry(const char* name, float volume = 0.5f, float pitch = 1.0f,
                       float variance = 0.0f) {
        Sound s;
        s.name = name;
        s.clip = std::make_shared<AudioClip>(name, std::vector<float>(22050, 0.1f), 22050);
        s.volume = volume;
        s.pitch = pitch;
        s.volumeVariance = variance;
        s.pitchVariance = variance;
        return s;
    }
    AudioManager& Make(std::vector<Sound> sounds) {
        auto& m = world.CreateObject("AudioManager").AddComponent<AudioManager>();
        // The list has to be filled before the frame below, because callers read the entries'
        // sources as soon as this returns.
        m.sounds = std::move(sounds);
        world.Frame(1.0f / 60);
        return m;
    }
    int SourceCount(const AudioManager& m) {
        int n = 0;
        for (const auto& c : m.Object().Components())
            n += dynamic_cast<AudioSource*>(c.get()) != nullptr;
        return n;
    }
};

TEST_F(AudioManagerTest, OneSourcePerEntryAndMusicByStoredKey) {
    struct Case {
        int audio;  // -1: absent
        bool music;
    };
    // Absent, 0 and 7 leave the first entry playing and 1 keeps it quiet. A world per case stops
    // one case's stored value from reaching the next.
    for (const Case c : {Case{-1, true}, Case{0, true}, Case{1, false}, Case{7, true}}) {
        World w;
        w.GetLog().SetEcho(false);
        w.SetSystem(std::make_unique<AudioSystem>(w, AudioBackend::Silent));
        if (c.audio >= 0)
            w.Store().SetInt("Audio", c.audio);
        auto& m = w.CreateObject("AudioManager").AddComponent<AudioManager>();
        m.sounds = {Entry("MainTheme"), Entry("Click")};
        w.Frame(1.0f / 60);
        EXPECT_EQ(AudioManager::instance().Get(), &m);
        EXPECT_EQ(m.sounds[0].source->IsPlaying(), c.music) << c.audio;
        EXPECT_FALSE(m.sounds[1].source->IsPlaying());
        EXPECT_EQ(SourceCount(m), 2);
    }
}

TEST_F(AudioManagerTest, PlaySpreadsVolumeAndPitchAndRestarts) {
    AudioManager& m =
        Make({Entry("MainTheme"), Entry("Hit", 0.8f, 1.2f, 0.1f), Entry("Flat", 0.3f, 0.9f, 0.0f)});
    for (int i = 0; i < 200; ++i) {
        m.Play("Hit");
        const AudioSource& s = *m.sounds[1].source;
        // The variance is the full width of the spread, half to either side: 0.1 allows factors
        // from 0.95 to 1.05, so volume 0.8 lands in 0.76 to 0.84 and pitch 1.2 in 1.14 to 1.26.
        ASSERT_GE(s.volume, 0.8f * 0.95f - 1e-6f);
        ASSERT_LE(s.volume, 0.8f * 1.05f + 1e-6f);
        ASSERT_GE(s.pitch, 1.2f * 0.95f - 1e-6f);
        ASSERT_LE(s.pitch, 1.2f * 1.05f + 1e-6f);
    }
    m.Play("Flat");
    EXPECT_EQ(m.sounds[2].source->volume, 0.3f);
    EXPECT_EQ(m.sounds[2].source->pitch, 0.9f);
    EXPECT_EQ(SourceCount(m), 3);  // replays reuse the entry's one source
    m.Stop("Flat");
    EXPECT_FALSE(m.sounds[2].source->IsPlaying());
}

TEST_F(AudioManagerTest, FirstOfTwoSameNamesWinsAndMissingNamesAreErrors) {
    AudioManager& m = Make({Entry("MainTheme"), Entry("Twin"), Entry("Twin")});
    m.Play("Twin");
    EXPECT_TRUE(m.sounds[1].source->IsPlaying());
    EXPECT_FALSE(m.sounds[2].source->IsPlaying());
    m.Play("Nothing");
    EXPECT_TRUE(world.GetLog().Has(LogLevel::Error, "audio: no sound named \"Nothing\""));
}

TEST_F(AudioManagerTest, ChangeVolumeReadsTheDial) {
    AudioManager& m = Make({Entry("MainTheme")});
    m.changeVolume(1.0f);
    EXPECT_EQ(m.sounds[0].source->volume, 0.0f);  // nothing stored
    world.Store().SetFloat("1Radial", 180.0f);
    // The argument is 1.0 in both calls, so the step from 0 to 0.088 comes from the stored value
    // alone.
    m.changeVolume(1.0f);
    EXPECT_NEAR(m.sounds[0].source->volume, 0.088f, 1e-6f);
}

TEST_F(AudioManagerTest, SecondManagerRemovesItselfAndMusicPlaysOn) {
    world.RegisterScene("A", [](World& w) {
        auto& m = w.CreateObject("AudioManager").AddComponent<AudioManager>();
        m.sounds = {Entry("MainTheme")};
    });
    world.LoadSceneNow("A");
    world.Frame(1.0f / 60);
    AudioManager* first = AudioManager::instance().Get();
    world.LoadScene("A");
    // Two frames let the requested load happen and the surplus manager's object disappear before
    // the objects are counted.
    world.Frame(1.0f / 60);
    world.Frame(1.0f / 60);
    EXPECT_EQ(AudioManager::instance().Get(), first);
    EXPECT_TRUE(first->sounds[0].source->IsPlaying());
    int managers = 0;
    for (const auto& o : world.Objects())
        managers += o->Name() == "AudioManager";
    EXPECT_EQ(managers, 1);
}

}  // namespace
}  // namespace orbit
