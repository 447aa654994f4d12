#pragma once

#include <memory>
#include <vector>

#include "platform/loop/World.h"
#include "replay/GhostRun.h"

namespace orbit {

class Material;
class MeshRenderer;

/// The ghost's vehicle in the world it races in: copies of its parts' meshes in translucent
/// materials, with no collider, posed after each ghost frame. A visual only: it draws no random
/// number, queries no physics and touches no run state of that world. It fades out when the
/// ghost's run ends.
class GhostCar {
public:
    static constexpr float kAlpha = 0.45f;
    static constexpr float kFadeSeconds = 0.6f;

    explicit GhostCar(World& world) : world_(world) {}
    /// Takes its copies out of the world.
    ~GhostCar();
    GhostCar(const GhostCar&) = delete;
    GhostCar& operator=(const GhostCar&) = delete;

    /// Poses the copies as `run` left its vehicle, `seconds` after the last pose; a finished
    /// ghost fades out.
    void Pose(const GhostRun& run, float seconds);
    /// How visible it is, 0 to 1.
    float Fade() const { return fade_; }
    /// The root of its copies, null before the first pose or after a scene load removed them.
    SceneObject* Root() const { return root_.Get(); }

private:
    struct Copy {
        Ref<SceneObject> object;
        MeshRenderer* renderer;
        std::shared_ptr<Material> material;
    };
    Copy& CopyAt(size_t index);

    World& world_;
    Ref<SceneObject> root_;
    std::vector<Copy> copies_;
    float fade_ = 0.0f;
};

}  // namespace orbit
