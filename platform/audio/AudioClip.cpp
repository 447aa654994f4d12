#include "platform/audio/AudioClip.h"

#include <cassert>

namespace orbit {

AudioClip::AudioClip(std::string name, std::vector<float> samples, int sampleRate)
    : name_(std::move(name)), samples_(std::move(samples)), sampleRate_(sampleRate) {
    assert(sampleRate_ > 0);
}

AudioClip::AudioClip(std::string name, const std::vector<int16_t>& samples, int sampleRate)
    : name_(std::move(name)), sampleRate_(sampleRate) {
    assert(sampleRate_ > 0);
    samples_.reserve(samples.size());
    for (int16_t s : samples)
        samples_.push_back(static_cast<float>(s) / 32768.0f);
}

}  // namespace orbit
