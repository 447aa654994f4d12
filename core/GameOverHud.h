#pragma once

#include <vector>

#include "platform/loop/World.h"

namespace orbit {

/// On the game scene's canvas: while the game-over panel shows, the run's score label and the
/// on-screen steering and fire controls are hidden; they come back as they were when it closes
/// (the revive video starts).
class GameOverHud : public Behaviour {
public:
    Ref<SceneObject> panel;
    std::vector<Ref<SceneObject>> hud;

    void OnFrame() override;

private:
    bool panelShown_ = false;
    std::vector<Ref<SceneObject>> hidden_;
};

}  // namespace orbit
