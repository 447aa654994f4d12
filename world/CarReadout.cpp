/*
 * Polls the car each frame and writes its state to whichever of the two widgets is set.
 */
#include "world/CarReadout.h"

#include <cmath>
#include <cstdio>

#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "world/CarDriver.h"
#include "world/MultiPlayerController.h"

namespace orbit {

void CarReadout::OnFrame() {
    const MultiPlayerController* c = car.Get();
    if (!c)
        return;
    if (Text* t = label.Get()) {
        char text[64];
        // Speed is rounded to the nearest whole unit, so 99.6 shows as 100. GearNum counts from 0,
        // hence the added 1.
        std::snprintf(text, sizeof text, "%d %s   gear %d",
                      static_cast<int>(std::lround(CarDriver::SpeedInUnit(*c))),
                      c->m_SpeedType == SpeedType::KPH ? "km/h" : "mph", c->GearNum() + 1);
        t->text = text;
    }
    if (RectTransform* bar = revsBar.Get())
        bar->sizeDelta.x = barWidth * Clamp01(c->Revs());
}

}  // namespace orbit
