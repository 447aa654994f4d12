#pragma once

#include <array>
#include <cstddef>

#include "platform/scene/Math.h"

namespace orbit {

/// The six planes of a view's clip volume, pointing inwards.
class Frustum {
public:
    explicit Frustum(const glm::mat4& viewProjection) {
        const glm::mat4 m = glm::transpose(viewProjection);  // rows as columns
        const Vec4 planes[] = {m[3] + m[0], m[3] - m[0], m[3] + m[1],
                               m[3] - m[1], m[3] + m[2], m[3] - m[2]};
        for (size_t i = 0; i < 6; ++i)
            planes_[i] = planes[i] / glm::length(Vec3(planes[i]));
    }
    /// False only when the sphere lies wholly outside one plane.
    bool Sees(Vec3 center, float radius) const {
        for (const Vec4& p : planes_)
            if (glm::dot(Vec3(p), center) + p.w < -radius)
                return false;
        return true;
    }

private:
    std::array<Vec4, 6> planes_;
};

}  // namespace orbit
