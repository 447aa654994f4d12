/*
 * Re-simulates a replay in a private world and copies out the vehicle's visible parts after each
 * step. Open builds the world, Step runs one frame of it and then calls ReadParts. Construction,
 * stepping and destruction each hold a RunStatics::Scope, because the game code works through
 * globals such as GameManager::instance.
 */
#include "replay/GhostRun.h"

#include "core/GameManager.h"
#include "core/PlayerController.h"
#include "platform/render/MeshRenderer.h"

namespace orbit {

std::unique_ptr<GhostRun> GhostRun::Open(const Replay& replay, std::string& error) {
    std::unique_ptr<GhostRun> run(new GhostRun());
    RunStatics::Scope scope(run->statics_);
    run->opened_ = OpenReplayWorld(replay);
    if (!run->opened_.error.empty()) {
        error = run->opened_.error;
        return nullptr;
    }
    run->hooks_.SetPlayer(run->opened_.player.get());
    run->opened_.world->SetHooks(&run->hooks_);
    return run;
}

GhostRun::~GhostRun() {
    // Its objects' last steps reach its own run state, not the one of whoever holds it.
    RunStatics::Scope scope(statics_);
    // The player goes first: its destructor hands the previous clock back to the world.
    opened_.player.reset();
    opened_.world.reset();
}

void GhostRun::Step() {
    if (!running_)
        return;
    RunStatics::Scope scope(statics_);
    ReplayPlayer& player = *opened_.player;
    opened_.world->Frame(player.BeginFrame());
    player.EndFrame();
    // Taken after the first frame, so a later change in the count means another run has begun.
    if (runs_ < 0)
        runs_ = GameManager::runs;
    const GameManager* manager = GameManager::instance.Get();
    crashed_ = manager && manager->RunOver();
    running_ = player.HasFrame() && GameManager::runs == runs_ && manager;
    ReadParts();
}

// Relies on Step's scope for PlayerController::instance to be this world's own.
void GhostRun::ReadParts() {
    parts_.clear();
    const PlayerController* player = PlayerController::instance.Get();
    if (!running_ || !player)
        return;
    renderers_.clear();
    player->Object().GetComponentsInChildren(renderers_);
    for (const MeshRenderer* r : renderers_) {
        if (!r->IsVisible())
            continue;
        const Transform& t = r->Object().GetTransform();
        parts_.push_back({r->mesh, r->material->mainTexture, r->material->color, t.Position(),
                          t.Rotation(), t.LossyScale()});
    }
}

}  // namespace orbit
