#pragma once

#include "platform/scene/Math.h"

namespace orbit {

/// A component whose colour an animation clip's colour and alpha curves set: the UI's graphics,
/// which the clips animate without the animation knowing the UI.
class AnimatedColor {
public:
    virtual ~AnimatedColor() = default;
    /// RGBA in 0..1, set in place.
    virtual Vec4& AnimatedRgba() = 0;
};

}  // namespace orbit
