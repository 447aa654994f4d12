#pragma once

#include <string>

#include "platform/loop/World.h"
#include "platform/store/KeyValueStore.h"

namespace orbit {

class Language;

class Text;

/// A small notice at the bottom of the screen while values the game wrote are not on disk ("Your
/// progress could not be saved: the disk is full (2 values not saved)") or while it plays on a
/// saved game in memory; it goes once every value has been written again. A message given with
/// `Tell` (a damaged saved game set aside) shows for its first seconds. The game goes on either
/// way. Each scene gets it on a canvas of its own, made after the scene's and so drawn over it.
class SaveNotice : public WorldSystem {
public:
    explicit SaveNotice(World& world) : world_(world) {}

    void OnFrameEnd() override;

    /// What the notice says about `state`; empty while nothing is to be told.
    static std::string Message(const Language& lang, const SaveState& state);
    /// Shows `message` for `kToldSeconds` (of interface time), before any saving trouble.
    void Tell(std::string message);

    static constexpr float kToldSeconds = 12.0f;

private:
    void Build();

    World& world_;
    Ref<SceneObject> canvas_;
    Ref<Text> text_;
    std::string told_;
    float toldFor_ = 0.0f;
};

}  // namespace orbit
