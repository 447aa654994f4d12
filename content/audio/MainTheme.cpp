/*
 * Renders the whole looping track into one buffer of 16 bars. Tables of chords, bass, arpeggio and
 * melody say which notes sound and when; At turns their bar and beat into a sample offset,
 * NoteCache renders the note, and MixWrapped adds it to the buffer. Drum hits are rendered once
 * and mixed in the same way. Release tails that pass the end of the last bar land in the first,
 * and one normalising pass over the finished sum sets the level, so it has to come last.
 */
#include "content/audio/MainTheme.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <tuple>

#include "content/audio/Synth.h"

namespace orbit::synth {

namespace {

constexpr int kBeat = 14400;  // samples per beat: about 92 beats per minute
constexpr int kBeatsPerBar = 4;
constexpr int kBars = 16;
constexpr double kBeatSeconds = static_cast<double>(kBeat) / kRate;

/// How one instrument sounds: its timbre, envelope, level and vibrato.
struct Voice {
    Wavetable wave;
    double attack, decay;
    float sustain;
    double release;
    float gain;
    double vibrato;  // relative depth of a 5 Hz vibrato that fades in
};

struct Chord {
    std::array<int, 3> notes;  // MIDI, close voicing round middle C
    int bass;                  // MIDI root, two octaves down
};

constexpr Chord kC{{60, 64, 67}, 36};
constexpr Chord kAm{{57, 60, 64}, 45};
constexpr Chord kF{{57, 60, 65}, 41};
constexpr Chord kG{{55, 59, 62}, 43};
constexpr Chord kDm{{57, 62, 65}, 38};

// I vi IV V twice, then a turn through the relative minor that leads back to the start.
constexpr std::array<Chord, kBars> kProgression{kC,  kAm, kF, kG, kC, kAm, kF,  kG,
                                                kAm, kF,  kC, kG, kF, kC,  kDm, kG};

struct Note {
    int bar;
    double beat, beats;
    int midi;
};

// The tune enters after four bars of accompaniment; C major pentatonic over the chords.
constexpr Note kMelody[] = {
    {4, 0, 1, 76},     {4, 1, 0.5, 74},   {4, 1.5, 0.5, 72},  {4, 2, 1, 74},     {4, 3, 1, 76},
    {5, 0, 1.5, 72},   {5, 1.5, 0.5, 69}, {5, 2, 1, 72},      {5, 3, 1, 76},     {6, 0, 1, 72},
    {6, 1, 1, 69},     {6, 2, 0.5, 72},   {6, 2.5, 0.5, 74},  {6, 3, 1, 72},     {7, 0, 1.5, 74},
    {7, 1.5, 0.5, 76}, {7, 2, 2, 74},     {8, 0, 1.5, 76},    {8, 1.5, 0.5, 79}, {8, 2, 1, 76},
    {8, 3, 1, 72},     {9, 0, 1, 69},     {9, 1, 1, 72},      {9, 2, 0.5, 69},   {9, 2.5, 0.5, 67},
    {9, 3, 1, 69},     {10, 0, 1, 67},    {10, 1, 1, 72},     {10, 2, 1.5, 76},  {10, 3.5, 0.5, 74},
    {11, 0, 2, 74},    {11, 3, 0.5, 67},  {11, 3.5, 0.5, 69}, {12, 0, 1.5, 72},  {12, 1.5, 0.5, 69},
    {12, 2, 1, 72},    {12, 3, 1, 74},    {13, 0, 1, 76},     {13, 1, 1, 79},    {13, 2, 1, 76},
    {13, 3, 1, 72},    {14, 0, 1.5, 74},  {14, 1.5, 0.5, 69}, {14, 2, 1, 74},    {14, 3, 1, 72},
    {15, 0, 3, 74},
};

// Bass pattern in each bar: (beat, beats, interval above the root).
constexpr std::array<std::tuple<double, double, int>, 4> kBassPattern{
    {{0.0, 1.4, 0}, {1.5, 0.4, 0}, {2.0, 1.4, 7}, {3.5, 0.4, 12}}};

// Arpeggio over each bar in eighths: indices into the chord, 3 being the root an octave up.
constexpr std::array<int, 8> kArpeggio{0, 1, 2, 3, 2, 1, 2, 1};

// Offset of a beat within the buffer, with any fraction of a sample dropped. At(2, 1.5) is 2 * 4 *
// 14400 + 21600 = 136800.
int64_t At(int bar, double beat) {
    return static_cast<int64_t>(bar) * kBeatsPerBar * kBeat + static_cast<int64_t>(beat * kBeat);
}

/// Renders notes once per pitch and length; the theme repeats them, so mixing dominates.
class NoteCache {
public:
    // The key holds the voice's address, not its settings, so a Voice must stay in place and
    // unchanged while the cache is in use. The returned reference survives later calls because
    // std::map does not move its elements.
    const std::vector<float>& Get(const Voice& v, double midi, double heldSeconds) {
        std::vector<float>& note = cache_[{&v, midi, heldSeconds}];
        if (!note.empty())
            return note;
        const double hz = NoteHz(midi);
        // The release follows the held time, so a pad held for a 2.61 s bar with 0.9 s of release
        // runs about 0.9 s into the next bar.
        const int total = Samples(heldSeconds + v.release);
        note.resize(static_cast<size_t>(total));
        Phase phase;
        for (int i = 0; i < total; ++i) {
            const double t = static_cast<double>(i) / kRate;
            // The bend reaches full depth after 0.4 s, so short notes stay nearly steady. It
            // changes the step of the phase rather than the phase itself, which keeps the waveform
            // continuous.
            const double wobble = v.vibrato > 0.0 ? 1.0 + v.vibrato * std::min(1.0, t / 0.4) *
                                                              std::sin(kTwoPi * 5.0 * t)
                                                  : 1.0;
            note[static_cast<size_t>(i)] =
                v.gain * Adsr(t, heldSeconds, v.attack, v.decay, v.sustain, v.release) *
                v.wave.At(phase.Next(hz * wobble));
        }
        return note;
    }

private:
    std::map<std::tuple<const Voice*, double, double>, std::vector<float>> cache_;
};

std::vector<float> Kick() {
    std::vector<float> kick(static_cast<size_t>(Samples(0.35)));
    Phase phase;
    for (size_t i = 0; i < kick.size(); ++i) {
        const double t = static_cast<double>(i) / kRate;
        const double hz = 45.0 + 60.0 * std::exp(-t / 0.04);
        kick[i] =
            0.32f * Strike(t, 0.002, 0.09) * static_cast<float>(std::sin(kTwoPi * phase.Next(hz)));
    }
    // The strike is still at about 2% after 0.35 s, so the fade takes it to zero instead of
    // cutting it off.
    FadeEdges(kick, 0.0, 0.05);
    return kick;
}

std::vector<float> Shaker(float gain) {
    std::vector<float> hit(static_cast<size_t>(Samples(0.1)));
    Noise noise(7);
    LowPass body;
    for (size_t i = 0; i < hit.size(); ++i) {
        const double t = static_cast<double>(i) / kRate;
        const float n = noise.Next();
        // Subtracting the low-passed noise leaves mostly what lies above 3500 Hz. The fixed seed
        // gives both shakers the same noise, so they differ only in gain.
        hit[i] = gain * Strike(t, 0.003, 0.02) * (n - body.Next(n, 3500.0));
    }
    FadeEdges(hit, 0.0, 0.02);
    return hit;
}

}  // namespace

std::vector<float> MainTheme() {
    const Voice pad{Wavetable{1.0f, 0.3f, 0.12f, 0.05f}, 0.5, 0.8, 0.7f, 0.9, 0.055f, 0.0};
    const Voice bass{Wavetable{1.0f, 0.35f, 0.1f}, 0.01, 0.3, 0.65f, 0.08, 0.26f, 0.0};
    // With no sustain and a hold of half a beat, 0.327 s, the pluck is released in mid-decay at
    // about 0.19 of its peak.
    const Voice pluck{Wavetable{1.0f, 0.0f, 0.2f, 0.0f, 0.05f}, 0.004, 0.4, 0.0f, 0.05, 0.05f, 0.0};
    const Voice lead{Wavetable{1.0f, 0.15f, 0.05f}, 0.03, 0.4, 0.6f, 0.18, 0.13f, 0.004};

    std::vector<float> out(static_cast<size_t>(kBars) * kBeatsPerBar * kBeat, 0.0f);
    NoteCache notes;
    const double barSeconds = kBeatsPerBar * kBeatSeconds;
    const std::vector<float> kick = Kick();
    const std::vector<float> shakerOn = Shaker(0.03f);
    const std::vector<float> shakerOff = Shaker(0.05f);

    for (int bar = 0; bar < kBars; ++bar) {
        const Chord& chord = kProgression[static_cast<size_t>(bar)];
        // Each chord note sounds twice, 0.04 semitone below and above its pitch; for note 60 the
        // pair beats about 1.2 times a second.
        for (int n : chord.notes)
            for (double detune : {-0.04, 0.04})
                MixWrapped(out, At(bar, 0), notes.Get(pad, n + detune, barSeconds));
        for (const auto& [beat, beats, interval] : kBassPattern)
            MixWrapped(out, At(bar, beat),
                       notes.Get(bass, chord.bass + interval, beats * kBeatSeconds));
        for (size_t i = 0; i < kArpeggio.size(); ++i) {
            // Index 3 lifts the lowest note of the voicing by an octave, and the whole figure
            // plays another octave up: on kC the first four notes are 72, 76, 79 and 84.
            const int tone = kArpeggio[i] == 3 ? chord.notes[0] + 12
                                               : chord.notes[static_cast<size_t>(kArpeggio[i])];
            MixWrapped(out, At(bar, 0.5 * static_cast<double>(i)),
                       notes.Get(pluck, tone + 12, 0.5 * kBeatSeconds));
        }
        if (bar < 4)
            continue;  // the beat comes in with the tune
        for (int beat = 0; beat < kBeatsPerBar; beat += 2)
            MixWrapped(out, At(bar, beat), kick);
        // Odd eighths, which fall between the beats, get the louder hit.
        for (int eighth = 0; eighth < 2 * kBeatsPerBar; ++eighth)
            MixWrapped(out, At(bar, 0.5 * eighth), eighth % 2 ? shakerOff : shakerOn);
    }
    for (const Note& n : kMelody)
        MixWrapped(out, At(n.bar, n.beat), notes.Get(lead, n.midi, n.beats * kBeatSeconds));

    Normalise(out, 0.85f);
    return out;
}

}  // namespace orbit::synth
