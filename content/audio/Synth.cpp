/*
 * Generates and shapes the samples that sounds are built from. Noise and the filters keep state
 * between calls and yield one sample at a time, so each stream needs its own object and calls in
 * sample order. Envelopes are plain functions of time, and the last group of functions works in
 * place on whole buffers.
 */
#include "content/audio/Synth.h"

#include <algorithm>
#include <cassert>
#include <cmath>

namespace orbit::synth {

// Twelve semitones double the frequency, so 81 gives 880 Hz; fractions are allowed and serve for
// detuning.
double NoteHz(double midi) {
    return 440.0 * std::pow(2.0, (midi - 69.0) / 12.0);
}

// The extra last entry repeats the start of the period, so At can read entry i + 1 for a phase
// just below 1. The phase must stay below 1, since exactly 1 would need one entry more.
Wavetable::Wavetable(std::initializer_list<float> harmonics) : table_(kSize + 1, 0.0f) {
    for (int i = 0; i <= kSize; ++i) {
        const double x = kTwoPi * i / kSize;
        int k = 1;
        float v = 0.0f;
        for (float a : harmonics)
            v += a * static_cast<float>(std::sin(x * k++));
        table_[static_cast<size_t>(i)] = v;
    }
}

float Wavetable::At(double phase) const {
    const double x = phase * kSize;
    const int i = static_cast<int>(x);
    const float f = static_cast<float>(x - i);
    return table_[static_cast<size_t>(i)] * (1.0f - f) + table_[static_cast<size_t>(i) + 1] * f;
}

float Noise::Next() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    return static_cast<float>(state_) / 2147483648.0f - 1.0f;
}

float LowPass::Next(float x, double cutoffHz) {
    const auto a = static_cast<float>(1.0 - std::exp(-kTwoPi * cutoffHz / kRate));
    y_ += a * (x - y_);
    return y_;
}

float BandPass::Next(float x, double centreHz, double q) {
    // Kept below a sixth of the rate, where this form stays stable.
    const auto f =
        static_cast<float>(2.0 * std::sin(kPi * std::min(centreHz, kRate / 6.0) / kRate));
    const auto damp = static_cast<float>(1.0 / q);
    low_ += f * band_;
    const float high = x - low_ - damp * band_;
    band_ += f * high;
    return band_;
}

float Adsr(double t, double held, double attack, double decay, float sustain, double release) {
    if (t < 0.0)
        return 0.0f;
    auto level = [&](double u) -> double {
        if (u < attack)
            return 0.5 - 0.5 * std::cos(kPi * u / attack);
        if (u < attack + decay)
            return 1.0 - (1.0 - sustain) * (u - attack) / decay;
        return sustain;
    };
    if (t < held)
        return static_cast<float>(level(t));
    const double r = (t - held) / release;
    if (r >= 1.0)
        return 0.0f;
    // The fade starts from the level reached at `held`, so a note let go during its attack or
    // decay does not jump.
    const double fade = 0.5 + 0.5 * std::cos(kPi * r);
    return static_cast<float>(level(held) * fade);
}

float Strike(double t, double attack, double tau) {
    if (t < 0.0)
        return 0.0f;
    if (t < attack)
        return static_cast<float>(0.5 - 0.5 * std::cos(kPi * t / attack));
    return static_cast<float>(std::exp(-(t - attack) / tau));
}

void MixWrapped(std::vector<float>& buffer, int64_t start, const std::vector<float>& sound) {
    const auto n = static_cast<int64_t>(buffer.size());
    float* out = buffer.data();
    const float* in = sound.data();
    // The second modulo folds negative starts: with n = 10, -3 becomes 7. The buffer must not be
    // empty. Five samples started at 8 fill 8 and 9, then go on from 0.
    size_t at = static_cast<size_t>(((start % n) + n) % n);
    size_t left = sound.size();
    while (left > 0) {
        const size_t run = std::min(left, buffer.size() - at);
        for (size_t i = 0; i < run; ++i)
            out[at + i] += in[i];
        in += run;
        left -= run;
        at = 0;
    }
}

void Normalise(std::vector<float>& samples, float peak) {
    float loudest = 0.0f;
    for (float s : samples)
        loudest = std::max(loudest, std::abs(s));
    if (loudest <= 0.0f)
        return;
    const float gain = peak / loudest;
    for (float& s : samples)
        s *= gain;
}

void FadeEdges(std::vector<float>& samples, double inSeconds, double outSeconds) {
    const int n = static_cast<int>(samples.size());
    const int in = std::min(n, Samples(inSeconds));
    const int out = std::min(n, Samples(outSeconds));
    // The first sample becomes exactly 0; a fade of zero length skips the loop and with it the
    // division.
    for (int i = 0; i < in; ++i)
        samples[static_cast<size_t>(i)] *= static_cast<float>(i) / in;
    for (int i = 0; i < out; ++i)
        samples[static_cast<size_t>(n - 1 - i)] *= static_cast<float>(i) / out;
}

void CrossfadeLoop(std::vector<float>& samples, double seconds) {
    const int fade = Samples(seconds);
    assert(fade > 0 && 2 * fade < static_cast<int>(samples.size()));
    const size_t keep = samples.size() - static_cast<size_t>(fade);
    for (int i = 0; i < fade; ++i) {
        const float w = static_cast<float>(i) / fade;
        float& head = samples[static_cast<size_t>(i)];
        // With 1000 samples and a fade of 100, new sample 0 is old sample 900, which follows the
        // new last sample, old 899. That is why the join has no jump.
        head = head * w + samples[keep + static_cast<size_t>(i)] * (1.0f - w);
    }
    samples.resize(keep);
}

}  // namespace orbit::synth
