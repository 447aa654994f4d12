#include "meta/PlanetView.h"

#include <algorithm>
#include <cmath>

#include "platform/render/Camera.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/OrientationLayout.h"

namespace orbit {

void PlanetView::OnFrame() {
    World& w = GetWorld();
    const float dt = w.GetTime().deltaTime;
    w.FindAllWithTag("Planet", planets_);
    for (SceneObject* p : planets_) {
        Transform& t = p->GetTransform();
        t.SetRotation(AngleAxis(turnSpeed * dt, Vec3(0, 1, 0)) * t.Rotation());
    }

    Camera* cam = Object().GetComponent<Camera>();
    const Vec2 screen = w.ScreenSize();
    if (!cam || screen.x <= 0.0f || screen.y <= 0.0f)
        return;
    const float scale = canvas ? canvas->ScaleFactor() : 1.0f;
    const bool portrait = OrientationLayout::Portrait(screen);
    const World::Insets safe = w.SafeInsets();
    const float bottom =
        safe.bottom + (portrait ? bottomInsetPortrait : bottomInsetLandscape) * scale;
    // Kept in the middle of the screen: the wider inset counts at both sides.
    const float side = std::max(safe.left, safe.right) +
                       (portrait ? sideInsetPortrait : sideInsetLandscape) * scale;
    const float top = screen.y - safe.top - topInset * scale;
    const float band = std::max(top - bottom, screen.y * 0.2f);
    const float across = std::max(screen.x - 2.0f * side, screen.x * 0.2f);
    const float shownRadius = 0.5f * std::min(band, across);
    // The planet's outline seen from `distance` spans this half-angle; the field of view is opened
    // until that half-angle covers `shownRadius` pixels.
    const float half = std::asin(std::min(radius / distance, 0.99f));
    const float halfHeight = 0.5f * screen.y;
    const float tanHalfFov = halfHeight * std::tan(half) / shownRadius;
    cam->fieldOfView = std::clamp(2.0f * std::atan(tanHalfFov) * kRadToDeg, 10.0f, 150.0f);
    // Looking down a little below the planet's centre raises it to the middle of the band.
    const float lift = 0.5f * (top + bottom) - halfHeight;
    const float pitch = std::atan(lift / halfHeight * tanHalfFov) * kRadToDeg;
    const Vec3 position = GetTransform().Position();
    GetTransform().SetRotation(LookRotation(-position, Vec3(0, 1, 0)) *
                               AngleAxis(pitch, Vec3(1, 0, 0)));
}

}  // namespace orbit
