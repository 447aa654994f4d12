/*
 * Acts only when the panel's active state flips, and remembers just the objects it switched off
 * itself, so one already hidden stays hidden after the panel closes.
 */
#include "core/GameOverHud.h"

namespace orbit {

void GameOverHud::OnFrame() {
    const bool shown = panel && panel->ActiveSelf();
    if (shown == panelShown_)
        return;
    panelShown_ = shown;
    if (shown) {
        for (const Ref<SceneObject>& o : hud)
            if (o && o->ActiveSelf()) {
                o->SetActive(false);
                hidden_.push_back(o);
            }
        return;
    }
    for (const Ref<SceneObject>& o : hidden_)
        if (o)
            o->SetActive(true);
    hidden_.clear();
}

}  // namespace orbit
