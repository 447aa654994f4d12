#pragma once

#include <string_view>

namespace orbit {

/// The axis the steering controls answer.
inline constexpr std::string_view kHorizontalAxis = "Horizontal";

/// A service that answers named input axes, each in -1..+1 (0 for a name it does not know).
class VirtualAxis {
public:
    virtual ~VirtualAxis() = default;
    virtual float GetAxis(std::string_view name) const = 0;
};

}  // namespace orbit
