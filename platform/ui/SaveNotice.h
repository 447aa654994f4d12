#pragma once

#include <string>

#include "platform/loop/World.h"
#include "platform/store/KeyValueStore.h"

namespace orbit {

class Text;

/// A small notice at the bottom of the screen while the saved game cannot be written ("Your
/// progress could not be saved: the disk is full"); it goes once a write succeeds again. The game
/// goes on either way. Each scene gets it on a canvas of its own, made after the scene's and so
/// drawn over it.
class SaveNotice : public WorldSystem {
public:
    explicit SaveNotice(World& world) : world_(world) {}

    void OnFrameEnd() override;

    /// What the notice says about `failure`; empty for `StoreFailure::None`.
    static std::string Message(StoreFailure failure);

private:
    void Build();

    World& world_;
    Ref<SceneObject> canvas_;
    Ref<Text> text_;
    StoreFailure shown_ = StoreFailure::None;
};

}  // namespace orbit
