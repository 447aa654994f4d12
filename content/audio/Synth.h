#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

namespace orbit::synth {

/// Samples per second of every synthesised sound.
inline constexpr int kRate = 22050;
inline constexpr double kPi = 3.141592653589793;
inline constexpr double kTwoPi = 2.0 * kPi;

/// Seconds to samples.
inline int Samples(double seconds) {
    return static_cast<int>(seconds * kRate + 0.5);
}

/// Frequency of a MIDI note number (69 = A4 = 440 Hz).
double NoteHz(double midi);

/// One period of a waveform made of harmonics (amplitudes of the 1st, 2nd, ... partial), read with
/// linear interpolation; built once, so a voice costs one look-up per sample whatever its timbre.
class Wavetable {
public:
    explicit Wavetable(std::initializer_list<float> harmonics);
    /// `phase` in cycles, 0..1.
    float At(double phase) const;

private:
    static constexpr int kSize = 2048;
    std::vector<float> table_;
};

/// A phase that advances by a frequency each sample.
class Phase {
public:
    /// Advances by `hz` and returns the phase before the step, in cycles 0..1.
    double Next(double hz) {
        const double p = phase_;
        phase_ += hz / kRate;
        phase_ -= static_cast<int>(phase_);
        return p;
    }

private:
    double phase_ = 0.0;
};

/// White noise in -1..+1 from a fixed seed (xorshift32), so every run synthesises the same sound.
class Noise {
public:
    explicit Noise(uint32_t seed) : state_(seed ? seed : 1u) {}
    float Next();

private:
    uint32_t state_;
};

/// One-pole low-pass filter.
class LowPass {
public:
    float Next(float x, double cutoffHz);

private:
    float y_ = 0.0f;
};

/// State-variable filter (Chamberlin form), band-pass output; `q` above 0.5.
class BandPass {
public:
    float Next(float x, double centreHz, double q);

private:
    float low_ = 0.0f;
    float band_ = 0.0f;
};

/// Attack–decay–sustain–release level at `t` seconds into a note held for `held` seconds; the
/// attack is a raised cosine so notes start without a click.
float Adsr(double t, double held, double attack, double decay, float sustain, double release);

/// A quick rise then an exponential fall with time constant `tau`.
float Strike(double t, double attack, double tau);

/// Adds `sound` into `buffer` from sample `start` on, wrapping round the buffer's end (so a loop's
/// tails flow into its start).
void MixWrapped(std::vector<float>& buffer, int64_t start, const std::vector<float>& sound);

/// Scales so the loudest sample is `peak`.
void Normalise(std::vector<float>& samples, float peak);
/// Short linear fades at both ends, so a one-shot starts and ends at silence.
void FadeEdges(std::vector<float>& samples, double inSeconds, double outSeconds);
/// Makes a sound loop without a jump: its last `seconds` are blended into its start and cut off.
void CrossfadeLoop(std::vector<float>& samples, double seconds);

}  // namespace orbit::synth
