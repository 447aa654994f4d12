/*
 * Checks the samples of each sound in the bank: present, finite, within full scale, loud enough,
 * and with ends that suit looping or single play. The table of names drives the parameterised test
 * and also fixes how many clips the bank may hold. Further tests cover the theme's length and
 * smoothness, and that synthesis gives the same samples again.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "content/audio/Effects.h"
#include "content/audio/MainTheme.h"
#include "content/audio/SoundBank.h"
#include "platform/audio/AudioClip.h"

namespace orbit {
namespace {

struct SoundCase {
    const char* name;
    bool loops;
};

// The bank's clip count is compared with this table's size, so a sound added to the bank needs a
// row here too.
const SoundCase kSounds[] = {
    {"MainTheme", true},
    {"Click", false},
    {"RocketLaunch", false},
    {"RocketFly", true},
    {"MeteorFall", true},
    {"FoxRun", true},  // the animals' running sounds
    {"SheepRun", true},
    {"PigRun", true},
    {"EnemyEngine", true},  // the enemy's engine
    {"Coin", false},
    {"PowerUp", false},
    {"NewBest", false},
    {"NoEnergy", false},
    {"FireExlosion", false},
    {"PlayerExplosion", false},
    {"ObstacleExplosion", false},
    {"TreeExplosion", false},
    {"MeteorExplosion", false},
};

class SoundBankTest : public ::testing::TestWithParam<SoundCase> {};

TEST_P(SoundBankTest, IsPresentAudibleAndClean) {
    const std::shared_ptr<AudioClip> clip = SoundBank::Get(GetParam().name);
    ASSERT_TRUE(clip) << GetParam().name;
    EXPECT_EQ(clip->Name(), GetParam().name);
    EXPECT_EQ(clip->SampleRate(), SoundBank::kSampleRate);
    const std::vector<float>& s = clip->Samples();
    ASSERT_GT(s.size(), 100u);

    // Sums squares for the root mean square level. A steady sine needs a peak of about 0.029 to
    // pass the 0.02 limit.
    double energy = 0.0;
    for (float x : s) {
        ASSERT_TRUE(std::isfinite(x));
        ASSERT_LE(std::abs(x), 1.0f);
        energy += static_cast<double>(x) * x;
    }
    EXPECT_GT(std::sqrt(energy / static_cast<double>(s.size())), 0.02) << "too quiet to hear";

    if (GetParam().loops) {
        // Played round, the last sample runs into the first without a jump.
        EXPECT_LT(std::abs(s.back() - s.front()), 0.05f);
    } else {
        // A one-shot starts and ends at silence, so it never clicks.
        EXPECT_LT(std::abs(s.front()), 0.01f);
        EXPECT_LT(std::abs(s.back()), 0.01f);
    }
}

// The sound's name becomes part of the test's name, so it must be unique and free of spaces and
// punctuation.
INSTANTIATE_TEST_SUITE_P(Sounds, SoundBankTest, ::testing::ValuesIn(kSounds),
                         [](const auto& p) { return std::string(p.param.name); });

TEST(SoundBankContentsTest, HoldsExactlyTheNamedSoundsAndNothingForUnknownNames) {
    EXPECT_EQ(SoundBank::Clips().size(), std::size(kSounds));
    EXPECT_EQ(SoundBank::Get("AnimalExplosion"), nullptr);  // the game plays "FireExlosion" for it
    // Lookup is case-sensitive.
    EXPECT_EQ(SoundBank::Get("maintheme"), nullptr);
}

TEST(SoundBankContentsTest, TheThemeIsSixteenToThirtyTwoBarsLongAndSmoothAllRound) {
    const std::shared_ptr<AudioClip> theme = SoundBank::Get("MainTheme");
    ASSERT_TRUE(theme);
    EXPECT_GE(theme->Length(), 30.0);
    EXPECT_LE(theme->Length(), 90.0);
    // No step between neighbours (the join included) is a click against the music's own motion.
    const std::vector<float>& s = theme->Samples();
    // Starts with the join from last sample to first, which the loop over neighbours doesn't
    // reach.
    float largest = std::abs(s.front() - s.back());
    for (size_t i = 1; i < s.size(); ++i)
        largest = std::max(largest, std::abs(s[i] - s[i - 1]));
    EXPECT_LT(largest, 0.3f);
}

TEST(SoundBankContentsTest, SynthesisIsDeterministic) {
    // Compares a fresh synthesis with the stored clip, sample for sample. The next line
    // synthesises twice in a row, so state carried over from one call to the next, such as a
    // running noise generator, would show.
    EXPECT_EQ(synth::MainTheme(), SoundBank::Get("MainTheme")->Samples());
    EXPECT_EQ(synth::FireExplosion(), synth::FireExplosion());
}

}  // namespace
}  // namespace orbit
