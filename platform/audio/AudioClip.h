#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace orbit {

/// A mono sound held in memory: float samples in -1..+1 at a fixed sample rate. Clips are immutable
/// once made and shared (`std::shared_ptr<AudioClip>`) between sources, worlds and devices.
class AudioClip {
public:
    AudioClip(std::string name, std::vector<float> samples, int sampleRate);
    /// 16-bit PCM, converted to floats.
    AudioClip(std::string name, const std::vector<int16_t>& samples, int sampleRate);

    const std::string& Name() const { return name_; }
    const std::vector<float>& Samples() const { return samples_; }
    int SampleRate() const { return sampleRate_; }
    /// Seconds at pitch 1.
    double Length() const { return static_cast<double>(samples_.size()) / sampleRate_; }

private:
    std::string name_;
    std::vector<float> samples_;
    int sampleRate_;
};

}  // namespace orbit
