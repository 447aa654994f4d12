#pragma once

#include <vector>

#include "platform/loop/World.h"

namespace orbit {

class Camera;
class Canvas;

/// The menu's view of its planet: the planet turns slowly about its axis, and the camera on this
/// object is aimed and zoomed every frame so that the planet (with `radius` of room for what
/// drives on it) fills the band of the safe area that the menu's title and controls leave free,
/// on a screen of any shape. The zoom is worked out for a camera `distance` from the planet's
/// centre, so moving the camera in (the start animation) still brings the planet closer.
class PlanetView : public Behaviour {
public:
    float turnSpeed = 6.0f;  ///< degrees per second
    float radius = 11.5f;
    float distance = 30.0f;
    /// Canvas units of the safe area kept free above the planet, and below it and at each side of
    /// it on landscape and on portrait screens.
    float topInset = 205.0f;
    float bottomInsetLandscape = 140.0f;
    float bottomInsetPortrait = 250.0f;
    float sideInsetLandscape = 480.0f;
    float sideInsetPortrait = 24.0f;
    Ref<Canvas> canvas;

    void OnFrame() override;

private:
    std::vector<SceneObject*> planets_;
};

}  // namespace orbit
