#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/render/Mesh.h"
#include "platform/scene/Math.h"
#include "replay/ReplayCheck.h"
#include "replay/RunStatics.h"
#include "session/GameHooks.h"

namespace orbit {

class MeshRenderer;
class Texture;

/// Another run's replay re-simulated in a world of its own, one frame at a time, inside a run
/// state of its own (`RunStatics`), so that it stays exact and nothing of it reaches the world
/// whose frames it is stepped between. Only its vehicle's pose is read out of it.
class GhostRun {
public:
    /// Null, with why, when this build cannot play `replay`.
    static std::unique_ptr<GhostRun> Open(const Replay& replay, std::string& error);
    ~GhostRun();
    GhostRun(const GhostRun&) = delete;
    GhostRun& operator=(const GhostRun&) = delete;

    /// Plays its next frame; nothing once its run is over.
    void Step();
    /// Frames are left and its run has not moved on to another scene or run.
    bool Running() const { return running_; }
    /// Its vehicle has crashed (and is not revived).
    bool Crashed() const { return crashed_; }
    int Played() const { return opened_.player->Played(); }
    bool Verified() const { return opened_.player->Verified(); }
    uint64_t LastHash() const { return opened_.player->LastHash(); }

    /// A drawn part of its vehicle, where it is after the last step.
    struct Part {
        std::shared_ptr<Mesh> mesh;
        std::shared_ptr<Texture> texture;
        Vec4 color{1.0f};
        Vec3 position{0.0f};
        Quat rotation = Identity();
        Vec3 scale{1.0f};
    };
    /// Empty while its vehicle is not in a run.
    const std::vector<Part>& Parts() const { return parts_; }

private:
    GhostRun() = default;
    void ReadParts();

    RunStatics statics_;
    ReplayWorld opened_;
    GameHooks hooks_{nullptr, nullptr, nullptr, nullptr};
    std::vector<Part> parts_;
    std::vector<MeshRenderer*> renderers_;
    int runs_ = -1;  ///< the runs its world had started after its first frame
    bool running_ = true;
    bool crashed_ = false;
};

}  // namespace orbit
