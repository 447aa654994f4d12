#pragma once

#include <cstdint>

#include "platform/loop/World.h"

namespace orbit {

class Menu;
class RawImage;
class Text;

/// The line under the menu's energy bars: while a bar is spent it counts down to the moment the
/// next one comes back ("next bar in 1:59:12"), and when that moment passes it has the menu
/// recount, so the bar shows without leaving the menu. While no bar is left the start control is
/// greyed (`startPlate`) and its caption `start` carries the time to the next bar.
class BarCountdown : public Behaviour {
public:
    Ref<Text> text;
    Ref<Menu> menu;
    Ref<Text> start;
    Ref<RawImage> startPlate;

    void OnFrame() override;

private:
    int32_t shown_ = 0;
    bool first_ = true;
    unsigned language_ = 0;
};

}  // namespace orbit
