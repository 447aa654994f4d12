#pragma once

#include "platform/scene/Component.h"

namespace orbit {

/// A soft dark disc on the ground under its object: the world's ground sphere
/// (`Environment::groundCentre`, `groundRadius`) straight below the object's position. It fades
/// and widens as the object rises and is gone above `maxHeight`. Drawn by the renderer, all discs
/// in one call; it has no frame step, so it costs nothing where nothing is drawn.
class ContactShadow : public Component {
public:
    ContactShadow() = default;
    explicit ContactShadow(float r, float height = 1.5f) : radius(r), maxHeight(height) {}

    float radius = 0.6f;     ///< world units, on the ground
    float maxHeight = 1.5f;  ///< world units above the ground where it has faded out
    float strength = 0.45f;  ///< darkness at its centre on the ground, 0..1

    void OnEnterWorld() override;
    void OnLeaveWorld() override;

private:
    bool registered_ = false;
    int slot_ = -1;  // index in the world's render set while in a scene
    friend class RenderSet;
};

}  // namespace orbit
