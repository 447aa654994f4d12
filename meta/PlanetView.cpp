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
    const Margins& m = OrientationLayout::Portrait(screen) ? portrait : landscape;
    const World::Insets safe = w.SafeInsets();
    const float left = safe.left + m.left * scale;
    const float right = screen.x - safe.right - m.right * scale;
    const float bottom = safe.bottom + m.bottom * scale;
    const float top = screen.y - safe.top - m.top * scale;
    const float band = std::max(top - bottom, screen.y * 0.2f);
    const float across = std::max(right - left, screen.x * 0.2f);
    const float shownRadius = 0.5f * std::min(band, across);
    // The planet's outline seen from `distance` spans this half-angle. Turned off the camera's
    // axis by t (a tangent) its outline on the screen grows and its middle moves out; the focal
    // length f (pixels) is found for the outline of `shownRadius` pixels centred in the free part.
    const float tanHalf = std::tan(std::asin(std::min(radius / distance, 0.99f)));
    const float tan2 = tanHalf * tanHalf;
    const Vec2 shift = 0.5f * Vec2(left + right, top + bottom) - 0.5f * screen;
    float f = shownRadius / tanHalf;
    Vec2 aim(0.0f);
    for (int i = 0; i < 4; ++i) {
        aim = shift / (f * (1.0f + tan2));
        const float t2 = glm::dot(aim, aim);
        f = shownRadius * (1.0f - t2 * tan2) / (tanHalf * (1.0f + t2));
    }
    const float halfHeight = 0.5f * screen.y;
    cam->fieldOfView = std::clamp(2.0f * std::atan(halfHeight / f) * kRadToDeg, 10.0f, 150.0f);
    const float yaw = -std::atan(aim.x) * kRadToDeg;
    const float pitch = std::atan(aim.y) * kRadToDeg;
    const Vec3 position = GetTransform().Position();
    GetTransform().SetRotation(LookRotation(-position, Vec3(0, 1, 0)) *
                               AngleAxis(yaw, Vec3(0, 1, 0)) * AngleAxis(pitch, Vec3(1, 0, 0)));
}

}  // namespace orbit
