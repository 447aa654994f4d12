/*
 * Computes the game's sound effects sample by sample and returns each as a new buffer of floats. A
 * sound starts as silence and is filled with layers of gliding tones and filtered noise, shaped by
 * envelopes that run on the time since the start. One-shots end in `Finish`, which sets the peak
 * and fades the edges. Loops must not fade at the ends, so they either wrap their tails round or
 * crossfade, and then normalise. Oscillators and filters carry state from one sample to the next,
 * so each must be advanced once per sample, in order.
 */
#include "content/audio/Effects.h"

#include <cmath>
#include <initializer_list>

#include "content/audio/Synth.h"

namespace orbit::synth {

namespace {

// Seconds from a sample index; given a buffer's size it yields the buffer's length.
double Time(size_t i) {
    return static_cast<double>(i) / kRate;
}

std::vector<float> Silence(double seconds) {
    return std::vector<float>(static_cast<size_t>(Samples(seconds)), 0.0f);
}

/// Exponential glide from `from` to `to` Hz over `seconds`, then holding `to`.
double Glide(double t, double from, double to, double seconds) {
    // The ratio makes equal times cover equal musical intervals: 1800 to 450 Hz over 3 s passes
    // 900 at 1.5 s. Both frequencies must be above zero. The first test also keeps a zero
    // `seconds` away from the division.
    return t >= seconds ? to : from * std::pow(to / from, t / seconds);
}

/// A finished one-shot: faded at both ends and scaled to `peak`.
std::vector<float> Finish(std::vector<float> s, float peak) {
    // Scaling comes first, so a peak lying inside a faded edge ends up lower than `peak`.
    Normalise(s, peak);
    FadeEdges(s, 0.001, 0.02);
    return s;
}

/// A low thump whose pitch drops, the body of every explosion.
void AddBoom(std::vector<float>& out, double fromHz, double toHz, double drop, double tau,
             float gain) {
    // The phase accumulates from sample to sample, so the falling pitch bends the wave without
    // jumps. With 90 to 40 Hz over 0.3 s, the pitch is 60 Hz at 0.15 s. The result is added to
    // `out`, so layers can be stacked in one buffer.
    Phase phase;
    for (size_t i = 0; i < out.size(); ++i) {
        const double t = Time(i);
        out[i] += gain * Strike(t, 0.004, tau) *
                  static_cast<float>(std::sin(kTwoPi * phase.Next(Glide(t, fromHz, toHz, drop))));
    }
}

/// Low-passed noise whose brightness and level fall away: the roar of an explosion.
void AddRoar(std::vector<float>& out, uint32_t seed, double fromHz, double toHz, double tau,
             float gain) {
    Noise noise(seed);
    LowPass a;
    LowPass b;
    // The cutoff glides over the whole buffer, so a longer sound darkens more slowly; `tau` sets
    // the fall in level separately.
    const double length = Time(out.size());
    for (size_t i = 0; i < out.size(); ++i) {
        const double t = Time(i);
        const double cutoff = Glide(t, fromHz, toHz, length);
        // Two low-pass filters in series at the same cutoff remove the highs more steeply than
        // one.
        out[i] += gain * Strike(t, 0.003, tau) * b.Next(a.Next(noise.Next(), cutoff), cutoff);
    }
}

/// Sparse bright pops fading over the sound: burning debris.
void AddCrackle(std::vector<float>& out, uint32_t seed, double perSecond, double tau, float gain) {
    Noise pick(seed);
    // A separate source for the grain: a pop starts only when `pick` is close to -1, so reusing
    // that value would begin each pop on nearly the same sample.
    Noise grain(seed + 1);
    BandPass tone;
    float pop = 0.0f;
    for (size_t i = 0; i < out.size(); ++i) {
        const double t = Time(i);
        // Maps the noise from -1..1 to 0..1 and compares it with the chance per sample, which
        // gives about `perSecond` pops a second at any sample rate. A new pop resets the level to
        // 1 instead of adding to it, so close pops do not pile up.
        if ((pick.Next() + 1.0f) * 0.5f < perSecond / kRate)
            pop = 1.0f;
        // Applied per sample, so the level halves in about 99 samples and the pop's length in
        // seconds depends on `kRate`.
        pop *= 0.993f;
        out[i] += gain * static_cast<float>(std::exp(-t / tau)) *
                  tone.Next(pop * grain.Next(), 2500.0, 2.0);
    }
}

/// The running sound of an animal: footfalls at an even pace round a loop.
struct Gait {
    // The gaits below fill this struct by position, so the order of the fields matters.
    double loopSeconds;
    int steps;          ///< footfalls in one loop
    double thudFromHz;  ///< each footfall is a thud whose pitch drops
    double thudToHz;
    double thudTau;  ///< how long the thud rings, seconds
    double scuffHz;  ///< low-passed noise of the foot on the ground
    // Level of the scuff against a thud of 1.
    float scuff;
    double clopHz;  ///< a hollow hoof knock; 0 for none
    float clop;
    // Drives the jitter; footfall `k` takes `seed + 1 + k`, so the seeds of two gaits should
    // differ by more than `steps`.
    uint32_t seed;
};

// Renders each footfall into its own short buffer and mixes it into the loop at its time. Tails
// that pass the end go back to the start, so the loop closes without a crossfade.
std::vector<float> Footfalls(const Gait& g) {
    std::vector<float> s = Silence(g.loopSeconds);
    Noise jitter(g.seed);
    for (int k = 0; k < g.steps; ++k) {
        // Not quite even, or the loop sounds like a machine.
        const double step = g.loopSeconds * (k + 0.08 * jitter.Next()) / g.steps;
        // Several times the longest `thudTau`, 0.06, so the thud has died down before the buffer
        // cuts it. Footfalls may overlap.
        std::vector<float> foot = Silence(0.25);
        Phase thud;
        Phase knock;
        Noise noise(g.seed + 1 + static_cast<uint32_t>(k));
        LowPass scuff;
        BandPass hollow;
        for (size_t i = 0; i < foot.size(); ++i) {
            const double t = Time(i);
            const float body = static_cast<float>(
                std::sin(kTwoPi * thud.Next(Glide(t, g.thudFromHz, g.thudToHz, 0.06))));
            const float n = noise.Next();
            float x = Strike(t, 0.002, g.thudTau) * (body + g.scuff * scuff.Next(n, g.scuffHz));
            // A gait without hooves has `clop` at zero and skips the knock. The hollow part
            // filters the same noise as the scuff, an octave above the knock.
            if (g.clop > 0.0f)
                x += g.clop * Strike(t, 0.0005, 0.015) *
                     (static_cast<float>(std::sin(kTwoPi * knock.Next(g.clopHz))) +
                      hollow.Next(n, g.clopHz * 2.0, 3.0));
            foot[i] = x;
        }
        // The fox's last foot falls near 0.36 s and lasts until 0.61, so about 0.13 s of it wraps
        // to the start of the 0.48 s loop.
        MixWrapped(s, Samples(step), foot);
    }
    Normalise(s, 0.5f);
    return s;
}

}  // namespace

std::vector<float> Click() {
    std::vector<float> s = Silence(0.05);
    Phase phase;
    Noise noise(11);
    for (size_t i = 0; i < s.size(); ++i) {
        const double t = Time(i);
        // Taken once per sample and used for both partials, which keeps the octave locked to the
        // base tone.
        const double p = phase.Next(1600.0);
        s[i] = Strike(t, 0.0008, 0.008) *
                   static_cast<float>(std::sin(kTwoPi * p) + 0.3 * std::sin(2.0 * kTwoPi * p)) +
               0.3f * Strike(t, 0.0003, 0.0015) * noise.Next();
    }
    return Finish(s, 0.8f);
}

std::vector<float> Coin() {
    const Wavetable bell{1.0f, 0.0f, 0.3f, 0.0f, 0.15f};
    std::vector<float> s = Silence(0.5);
    Phase phase;
    constexpr double kSecondNote = 0.08;
    for (size_t i = 0; i < s.size(); ++i) {
        const double t = Time(i);
        const bool second = t >= kSecondNote;
        const double hz = second ? NoteHz(88) : NoteHz(83);  // B5 then E6
        const float level = second ? Strike(t - kSecondNote, 0.002, 0.12) : Strike(t, 0.002, 0.5);
        // One phase runs through both notes, so the waveform continues across the change of pitch
        // while the envelope starts afresh.
        s[i] = level * bell.At(phase.Next(hz));
    }
    return Finish(s, 0.7f);
}

/// Notes one after another, `step` seconds apart, each held for `hold` seconds.
void AddNotes(std::vector<float>& s, std::initializer_list<int> midiNotes, double step, double hold,
              const Wavetable& tone) {
    // Each note has its own phase and is added from its start to the buffer's end, so its release
    // rings on under the notes that follow.
    int k = 0;
    for (int midi : midiNotes) {
        Phase phase;
        const double start = step * k++;
        for (size_t i = static_cast<size_t>(Samples(start)); i < s.size(); ++i) {
            const double t = Time(i) - start;
            s[i] += Adsr(t, hold, 0.004, 0.05, 0.6f, 0.35) * tone.At(phase.Next(NoteHz(midi)));
        }
    }
}

std::vector<float> NewBest() {
    std::vector<float> s = Silence(1.2);
    // G5 C6 E6, then G6 held: a small fanfare.
    const Wavetable tone{1.0f, 0.4f, 0.2f, 0.1f};
    AddNotes(s, {79, 84, 88}, 0.12, 0.1, tone);
    // The fourth beat of the 0.12 s step used above; a change to that step has to change this too.
    const double start = 0.36;
    Phase phase;
    for (size_t i = static_cast<size_t>(Samples(start)); i < s.size(); ++i)
        s[i] +=
            Adsr(Time(i) - start, 0.45, 0.004, 0.1, 0.7f, 0.35) * tone.At(phase.Next(NoteHz(91)));
    return Finish(s, 0.75f);
}

std::vector<float> NoEnergy() {
    // Two low, short notes falling: refused.
    std::vector<float> s = Silence(0.45);
    AddNotes(s, {52, 48}, 0.14, 0.1, Wavetable{1.0f, 0.0f, 0.33f, 0.0f, 0.2f});  // E3 C3
    return Finish(s, 0.6f);
}

std::vector<float> PowerUp() {
    std::vector<float> s = Silence(0.75);
    // The last note starts at 0.32 s, holds 0.08 and releases over 0.35, which just fills the 0.75
    // s buffer.
    AddNotes(s, {72, 76, 79, 84, 88}, 0.08, 0.08, Wavetable{1.0f, 0.25f, 0.1f});  // C5 E5 G5 C6 E6
    Phase sweep;
    for (size_t i = 0; i < s.size(); ++i) {
        const double t = Time(i);
        s[i] += 0.25f * Adsr(t, 0.4, 0.05, 0.1, 0.8f, 0.3) *
                static_cast<float>(std::sin(kTwoPi * sweep.Next(Glide(t, 300.0, 1200.0, 0.5))));
    }
    return Finish(s, 0.75f);
}

std::vector<float> RocketLaunch() {
    std::vector<float> s = Silence(0.9);
    Noise noise(23);
    BandPass hiss;
    Phase chirp;
    for (size_t i = 0; i < s.size(); ++i) {
        const double t = Time(i);
        // One envelope shapes both hiss and tone, so they swell and fade as a single sound.
        const float level = Adsr(t, 0.25, 0.03, 0.2, 0.6f, 0.6);
        const float whoosh = hiss.Next(noise.Next(), Glide(t, 400.0, 2600.0, 0.7), 1.2);
        const float tone =
            static_cast<float>(std::sin(kTwoPi * chirp.Next(Glide(t, 180.0, 900.0, 0.6))));
        s[i] = level * (whoosh + 0.25f * tone);
    }
    return Finish(s, 0.85f);
}

std::vector<float> RocketFly() {
    std::vector<float> s = Silence(1.1);
    Noise noise(29);
    BandPass hiss;
    LowPass rumble;
    for (size_t i = 0; i < s.size(); ++i) {
        const double t = Time(i);
        const float n = noise.Next();
        const double flutter = 900.0 + 150.0 * std::sin(kTwoPi * 3.0 * t);
        s[i] = hiss.Next(n, flutter, 1.5) + 0.8f * rumble.Next(n, 250.0);
    }
    // Crossfading comes before normalising because the blend can change the peak. The buffer is
    // one second plus this 0.1 s overlap, and the 3 Hz flutter makes three whole cycles in that
    // second.
    CrossfadeLoop(s, 0.1);
    Normalise(s, 0.5f);
    return s;
}

std::vector<float> MeteorFall() {
    std::vector<float> s = Silence(3.25);
    Phase whistle;
    Noise noise(31);
    LowPass rumble;
    LowPass rumble2;
    for (size_t i = 0; i < s.size(); ++i) {
        const double t = Time(i);
        // The glide ends at 3 s; the last 0.25 s hold 450 Hz and match the crossfade's length.
        const double hz = Glide(t, 1800.0, 450.0, 3.0);
        const float tone = static_cast<float>(
            std::sin(kTwoPi * whistle.Next(hz * (1.0 + 0.01 * std::sin(kTwoPi * 6.0 * t)))));
        const float roar = rumble2.Next(rumble.Next(noise.Next(), 350.0), 350.0);
        // The roar's factor grows from 0.6 to 1 over the 3 s while the whistle keeps its level, so
        // the fall seems to come nearer.
        s[i] = 0.35f * tone + static_cast<float>(0.6 + 0.4 * t / 3.0) * 2.5f * roar;
    }
    CrossfadeLoop(s, 0.25);
    Normalise(s, 0.6f);
    return s;
}

std::vector<float> FoxRun() {
    return Footfalls({0.48, 4, 180.0, 90.0, 0.02, 1500.0, 0.8f, 0.0, 0.0f, 37});
}

std::vector<float> SheepRun() {
    // Footfalls 0.2 s apart, each with a 520 Hz knock and its hollow part at 1040 Hz.
    return Footfalls({0.8, 4, 140.0, 80.0, 0.03, 700.0, 0.4f, 520.0, 0.9f, 101});
}

std::vector<float> PigRun() {
    // Two slow, low thuds 0.3 s apart, with no hoof knock.
    return Footfalls({0.6, 2, 95.0, 45.0, 0.06, 500.0, 0.5f, 0.0, 0.0f, 113});
}

std::vector<float> EnemyEngine() {
    const Wavetable growl{1.0f, 0.6f, 0.45f, 0.3f, 0.2f, 0.12f};
    std::vector<float> s = Silence(1.3);
    Phase engine;
    Noise noise(127);
    LowPass rumble;
    for (size_t i = 0; i < s.size(); ++i) {
        const double t = Time(i);
        // A low, uneven idle: the pitch drifts and the cylinders thump.
        const double hz = 55.0 + 4.0 * std::sin(kTwoPi * 0.77 * t);
        // Ranges from 0.3 to 1 seven times a second and shapes only the growl; the rumble beneath
        // stays even.
        const float thump = static_cast<float>(0.65 + 0.35 * std::sin(kTwoPi * 7.0 * t));
        s[i] = thump * growl.At(engine.Next(hz)) + 1.5f * rumble.Next(noise.Next(), 250.0);
    }
    CrossfadeLoop(s, 0.15);
    Normalise(s, 0.5f);
    return s;
}

std::vector<float> FireExplosion() {
    std::vector<float> s = Silence(1.3);
    AddBoom(s, 90.0, 40.0, 0.3, 0.2, 0.6f);
    AddRoar(s, 43, 1800.0, 300.0, 0.35, 2.0f);
    AddCrackle(s, 47, 40.0, 0.5, 4.0f);
    return Finish(s, 0.9f);
}

std::vector<float> PlayerExplosion() {
    std::vector<float> s = Silence(1.8);
    AddBoom(s, 110.0, 35.0, 0.4, 0.5, 1.0f);
    AddRoar(s, 53, 2500.0, 200.0, 0.45, 2.5f);
    AddCrackle(s, 59, 25.0, 0.6, 3.0f);
    // The layers can sum well above 1; `tanh` squeezes the peaks and thickens the sound: 1 becomes
    // about 0.91 and 2 about 0.995. It has to run before `Finish`, or it would change the peak set
    // there.
    for (float& x : s)
        x = std::tanh(1.5f * x);
    return Finish(s, 0.95f);
}

std::vector<float> ObstacleExplosion() {
    std::vector<float> s = Silence(1.0);
    AddBoom(s, 100.0, 55.0, 0.2, 0.18, 0.7f);
    Noise noise(61);
    BandPass crunch;
    for (size_t i = 0; i < s.size(); ++i)
        s[i] += 2.0f * Strike(Time(i), 0.002, 0.15) * crunch.Next(noise.Next(), 900.0, 1.5);
    AddRoar(s, 67, 1500.0, 250.0, 0.25, 1.2f);
    return Finish(s, 0.85f);
}

std::vector<float> TreeExplosion() {
    std::vector<float> s = Silence(1.0);
    Noise noise(71);
    Noise leaves(73);
    BandPass rustle;
    Phase low;
    // The two tones are not multiples of each other, so each needs its own phase, unlike the
    // octave in `Click`.
    Phase high;
    for (size_t i = 0; i < s.size(); ++i) {
        const double t = Time(i);
        const float crack = Strike(t, 0.0005, 0.008) * noise.Next();
        const float thock =
            Strike(t, 0.002, 0.08) * static_cast<float>(std::sin(kTwoPi * low.Next(220.0)) +
                                                        0.6 * std::sin(kTwoPi * high.Next(335.0)));
        const float swish = Strike(t, 0.02, 0.3) * rustle.Next(leaves.Next(), 3200.0, 1.0);
        s[i] = 1.2f * crack + 0.8f * thock + 1.5f * swish;
    }
    return Finish(s, 0.8f);
}

std::vector<float> MeteorExplosion() {
    std::vector<float> s = Silence(2.2);
    AddBoom(s, 70.0, 28.0, 0.6, 0.8, 1.0f);
    AddRoar(s, 79, 900.0, 100.0, 0.7, 3.0f);
    Noise noise(83);
    // A crack of about 10 ms on top of the slow boom, added before the `tanh` so that it is
    // squeezed together with the other layers.
    for (size_t i = 0; i < s.size(); ++i)
        s[i] += 0.8f * Strike(Time(i), 0.0005, 0.01) * noise.Next();
    for (float& x : s)
        x = std::tanh(1.3f * x);
    return Finish(s, 0.95f);
}

}  // namespace orbit::synth
