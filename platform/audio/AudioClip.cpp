/*
 * Keeps a sound's samples behind a shared future, so a clip can exist before its samples do.
 * Constructors given finished samples wrap them in a future that is already fulfilled, and the
 * other methods then need only one way of reading.
 */
#include "platform/audio/AudioClip.h"

#include <cassert>
#include <chrono>

namespace orbit {

namespace {
std::shared_future<std::vector<float>> Made(std::vector<float> samples) {
    std::promise<std::vector<float>> promise;
    promise.set_value(std::move(samples));
    return promise.get_future().share();
}
}  // namespace

AudioClip::AudioClip(std::string name, std::vector<float> samples, int sampleRate)
    : AudioClip(std::move(name), Made(std::move(samples)), sampleRate) {}

AudioClip::AudioClip(std::string name, const std::vector<int16_t>& samples, int sampleRate)
    : name_(std::move(name)), sampleRate_(sampleRate) {
    std::vector<float> floats;
    floats.reserve(samples.size());
    // Dividing by 32768 maps -32768 to exactly -1.0 and 32767 to just under 1.0.
    for (int16_t s : samples)
        floats.push_back(static_cast<float>(s) / 32768.0f);
    samples_ = Made(std::move(floats));
    assert(sampleRate_ > 0);
}

AudioClip::AudioClip(std::string name, std::shared_future<std::vector<float>> samples,
                     int sampleRate)
    : name_(std::move(name)), samples_(std::move(samples)), sampleRate_(sampleRate) {
    assert(sampleRate_ > 0);
    assert(samples_.valid() && "a clip's samples come from somewhere");
}

bool AudioClip::Ready() const {
    // Samples made when first read (a deferred future) are as good as there.
    return samples_.wait_for(std::chrono::seconds(0)) != std::future_status::timeout;
}

const std::shared_ptr<AudioClip>& AudioClip::Reversed() const {
    // Built on the first call and kept, so later calls return the same clip. That first call needs
    // the samples themselves, not just the future.
    if (!reversed_) {
        const std::vector<float>& s = Samples();
        reversed_ = std::make_shared<AudioClip>(name_, std::vector<float>(s.rbegin(), s.rend()),
                                                sampleRate_);
    }
    return reversed_;
}

}  // namespace orbit
