#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/loop/World.h"
#include "session/SessionPart.h"

namespace orbit {

class GameHooks;
class OnlineGameServices;
class ReplayRecorder;
struct Replay;

/// A session's runs, each recorded from its scene load and, when it ends (at the next scene load,
/// or with the session), handed with the score it counts for (the game-over panel's) to the
/// online services (when online) and to whoever else keeps runs. A run the player left from the
/// pause menu is neither.
///
/// A daily run is recorded from the day's seed with the day's settings; the local daily's runs
/// are not submitted.
///
/// So that a run replays alone, the way the server plays it, each scene starts as in a fresh
/// world: the generator is seeded anew (from the session's own generator, which keeps a session
/// repeatable), the input starts with nothing held and the outside services that answer the game
/// start afresh.
class RunUploads : public SessionPart {
public:
    /// A run that ended, with the score it claims.
    using Finished = std::function<void(const Replay& replay, long long score)>;

    /// `services`: where runs are submitted, null offline. `ads`: how the rewarded videos answer,
    /// as replays record it; `freshServices` installs them anew. `hooks` get the recorder of the
    /// scene being played. `finished` (may be empty) gets every run that ended.
    RunUploads(World& world, OnlineGameServices* services, std::string ads,
               std::function<void()> freshServices, GameHooks* hooks, Finished finished);
    ~RunUploads() override;
    RunUploads(const RunUploads&) = delete;
    RunUploads& operator=(const RunUploads&) = delete;

    /// Before each frame: a scene that loads in it begins a recording of its own.
    void BeginFrame(float frameTime) override;
    void EndFrame() override;
    /// The session ends: a run under way counts as ended here.
    void Finish() override;

private:
    void EndRecording();

    World& world_;
    OnlineGameServices* services_;
    std::string ads_;
    std::function<void()> freshServices_;
    GameHooks* hooks_;
    Finished finished_;
    std::unique_ptr<ReplayRecorder> recorder_;
    float score_ = 0.0f;       ///< the recorded run's counted score after its last frame
    bool localDaily_ = false;  ///< the recorded run plays the local daily
};

}  // namespace orbit
