#pragma once

#include "platform/scene/Component.h"
#include "platform/scene/Math.h"

namespace orbit {

/// A light source. A directional light (the sun) shines along its object's +Z everywhere; a point
/// light shines from its object's position and fades to nothing at `range`.
class Light : public Component {
public:
    enum class Type { Directional, Point };

    Light() = default;
    explicit Light(Type t) : type(t) {}

    Type type = Type::Point;
    Vec4 color{1.0f};
    float intensity = 1.0f;
    float range = 10.0f;  ///< point lights only, world units

    bool Enabled() const { return enabled_; }
    void SetEnabled(bool enabled) { enabled_ = enabled; }

    void OnEnterWorld() override;
    void OnLeaveWorld() override;

private:
    bool enabled_ = true;
    bool registered_ = false;
};

}  // namespace orbit
