#pragma once

#include "platform/services/Haptics.h"

#include <memory>

namespace orbit {

/// Vibration through SDL: the rumble of the first game controller that has one, or else of the
/// first haptic device that offers rumble. Without either, every call does nothing and the log
/// says so once ("haptics: no vibration device, vibration is off").
class SdlHaptics final : public Haptics {
public:
    static constexpr unsigned kPopMilliseconds = 40;
    static constexpr unsigned kPeekMilliseconds = 80;

    explicit SdlHaptics(World& world);
    ~SdlHaptics() override;
    SdlHaptics(const SdlHaptics&) = delete;
    SdlHaptics& operator=(const SdlHaptics&) = delete;

    void Initialise() override;
    void Pop() override;
    void Peek() override;
    bool Available() override;

    /// A device was found.
    bool HasDevice() const;

private:
    void Rumble(float strength, unsigned milliseconds);

    struct Device;

    World& world_;
    bool initialised_ = false;
    bool subsystems_ = false;  // SDL's controller and haptic parts were started by us
    std::unique_ptr<Device> device_;
};

}  // namespace orbit
