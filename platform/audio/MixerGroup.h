#pragma once

#include <memory>
#include <string>
#include <utility>

namespace orbit {

/// A named volume control that sources send their sound through; a group may feed a parent group,
/// so a source is heard at its own volume times the volume of every group up the chain.
class MixerGroup {
public:
    explicit MixerGroup(std::string name, std::shared_ptr<MixerGroup> parent = nullptr)
        : name_(std::move(name)), parent_(std::move(parent)) {}

    const std::string& Name() const { return name_; }
    const std::shared_ptr<MixerGroup>& Parent() const { return parent_; }

    /// The group's own volume, 0..1 (values outside are clamped).
    float Volume() const { return volume_; }
    void SetVolume(float volume);
    /// This group's volume times its ancestors'.
    float EffectiveVolume() const;

private:
    std::string name_;
    std::shared_ptr<MixerGroup> parent_;
    float volume_ = 1.0f;
};

}  // namespace orbit
