#pragma once

#include <functional>
#include <string>

#include "platform/loop/World.h"
#include "platform/ui/Selectable.h"

namespace orbit {

class Image;
class RectTransform;
class Text;

/// The kit's radial dial: an angle of 0 to 360 degrees, clockwise from the top, that a finger
/// turns by dragging around the dial's centre and that left and right turn by `keyStep` while
/// focused. `fill` shows the angle as a radial share, `knob` rides the rim at it and `label` reads
/// it as a share of a full turn ("75%"). With
/// `rememberValue` the angle is kept in the store as a float under `Key(id)`; it is read when the
/// dial is set up (an absent key keeps `angle`) and written on every change, before
/// `onValueChanged` runs.
class RadialDial : public Selectable {
public:
    int id = 0;
    bool rememberValue = false;
    float angle = 360.0f;
    float keyStep = 30.0f;
    Ref<Image> fill;
    Ref<RectTransform> knob;
    Ref<Text> label;
    std::function<void(float)> onValueChanged;

    /// The store key of the dial `id`: the id in decimal followed by "Radial".
    static std::string Key(int id);

    /// Sets the angle as a player does (clamped to 0..360), stores it and reports it.
    void SetAngle(float degrees);

    void OnCreate() override;
    void OnFrame() override;
    bool Adjust(int direction) override;

private:
    void Show();
    /// Degrees clockwise from the top of the screen point `px` around the dial's centre.
    float PointAngle(Vec2 px) const;

    int dragId_ = -1;
    float dragAngle_ = 0.0f;
};

}  // namespace orbit
