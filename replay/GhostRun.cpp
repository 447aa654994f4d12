/*
 * Re-simulates a replay in a world of its own: Open builds that world and attaches the hooks, and
 * each Step plays one recorded frame, then copies the vehicle's visible parts for drawing. Once
 * the run has ended, further steps do nothing.
 */
#include "replay/GhostRun.h"

#include "core/GameManager.h"
#include "core/PlayerController.h"
#include "platform/render/MeshRenderer.h"

namespace orbit {

std::unique_ptr<GhostRun> GhostRun::Open(const Replay& replay, std::string& error) {
    std::unique_ptr<GhostRun> run(new GhostRun());
    // Its world is current only while it steps: the player's stays current.
    World* const player = World::MakeCurrent(nullptr);
    run->opened_ = OpenReplayWorld(replay);
    World::MakeCurrent(player);
    if (!run->opened_.error.empty()) {
        error = run->opened_.error;
        return nullptr;
    }
    run->hooks_.SetPlayer(run->opened_.player.get());
    run->opened_.world->SetHooks(&run->hooks_);
    return run;
}

void GhostRun::Step() {
    if (!running_)
        return;
    World& world = *opened_.world;
    ReplayPlayer& player = *opened_.player;
    world.Frame(player.BeginFrame());
    player.EndFrame();
    // Counted after the first frame, so a run begun during that frame belongs to the baseline.
    if (runs_ < 0)
        runs_ = GameManager::runs(world);
    const GameManager* manager = GameManager::instance(world).Get();
    crashed_ = manager && manager->RunOver();
    // HasFrame also turns false after a hash mismatch, so a diverged ghost stops too.
    running_ = player.HasFrame() && GameManager::runs(world) == runs_ && manager;
    ReadParts();
}

void GhostRun::ReadParts() {
    // Emptied before the early return, so a finished run reports no parts instead of stale ones.
    parts_.clear();
    const PlayerController* player = PlayerController::instance(*opened_.world).Get();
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
