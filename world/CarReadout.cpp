/*
 * Each frame, copies a car's speed, gear and revs into a label and a bar; either widget may be
 * absent, and without a car both keep what they last showed.
 */
#include "world/CarReadout.h"

#include <cmath>
#include <cstdio>

#include "platform/ui/Language.h"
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
        const Language& lang = GetWorld().System<Language>();
        t->text =
            lang.Tr("%s %s   gear %s", {std::to_string(std::lround(CarDriver::SpeedInUnit(*c))),
                                        c->m_SpeedType == SpeedType::KPH ? "km/h" : "mph",
                                        std::to_string(c->GearNum() + 1)});
    }
    // Revs of 0.5 with the default `barWidth` give 150 units; the clamp keeps the bar within
    // `barWidth`.
    if (RectTransform* bar = revsBar.Get())
        bar->sizeDelta.x = barWidth * Clamp01(c->Revs());
}

}  // namespace orbit
