#pragma once

#include <cstdint>
#include <future>
#include <memory>
#include <string>
#include <vector>

namespace orbit {

/// A mono sound held in memory: float samples in -1..+1 at a fixed sample rate. Clips are immutable
/// once made and shared (`std::shared_ptr<AudioClip>`) between sources, worlds and devices.
///
/// A clip may be made before its samples exist (synthesised on another thread, or when first
/// read): reading them, or the length, waits until they are there; `Ready()` says whether that
/// would wait for another thread.
class AudioClip {
public:
    AudioClip(std::string name, std::vector<float> samples, int sampleRate);
    /// 16-bit PCM, converted to floats.
    AudioClip(std::string name, const std::vector<int16_t>& samples, int sampleRate);
    /// Samples that are still being made.
    AudioClip(std::string name, std::shared_future<std::vector<float>> samples, int sampleRate);

    const std::string& Name() const { return name_; }
    const std::vector<float>& Samples() const { return samples_.get(); }
    int SampleRate() const { return sampleRate_; }
    /// Seconds at pitch 1.
    double Length() const { return static_cast<double>(Samples().size()) / sampleRate_; }
    /// Reading the samples does not wait for another thread.
    bool Ready() const;
    /// The same sound played backwards, made on first use (main thread).
    const std::shared_ptr<AudioClip>& Reversed() const;

private:
    std::string name_;
    std::shared_future<std::vector<float>> samples_;
    int sampleRate_;
    mutable std::shared_ptr<AudioClip> reversed_;
};

}  // namespace orbit
