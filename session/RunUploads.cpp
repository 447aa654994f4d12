#include "session/RunUploads.h"

#include "core/GameManager.h"
#include "meta/DailyChallenge.h"
#include "platform/input/Input.h"
#include "platform/services/OnlineGameServices.h"
#include "replay/Replay.h"
#include "replay/ReplayCheck.h"
#include "session/GameHooks.h"

namespace orbit {

RunUploads::RunUploads(World& world, OnlineGameServices* services, std::string ads,
                       std::function<void()> freshServices, GameHooks* hooks, Finished finished)
    : world_(world),
      services_(services),
      ads_(std::move(ads)),
      freshServices_(std::move(freshServices)),
      hooks_(hooks),
      finished_(std::move(finished)) {}

RunUploads::~RunUploads() {
    if (hooks_)
        hooks_->SetRecorder(nullptr);
}

void RunUploads::BeginFrame(float frameTime) {
    if (const std::string* scene = world_.PendingScene()) {
        EndRecording();
        Random& random = world_.GetRandom();
        // A daily run starts from the day's seed, as everyone's does.
        const DailyChallenge* daily = ActiveDaily(world_);
        const uint64_t seed =
            daily ? daily->seed : static_cast<uint64_t>(random.NextU32()) << 32 | random.NextU32();
        random.Seed(seed);
        world_.SetSystem(std::make_unique<Input>(world_));
        freshServices_();
        std::vector<std::pair<std::string, std::string>> settings{{"ads", ads_}};
        if (daily)
            for (auto& setting : DailySettings(*daily))
                settings.push_back(std::move(setting));
        // The server would refuse the local daily's runs: they stay on this machine's board.
        localDaily_ = daily && daily->local;
        recorder_ = std::make_unique<ReplayRecorder>(world_, seed, *scene, std::move(settings));
        if (hooks_)
            hooks_->SetRecorder(recorder_.get());
        score_ = 0.0f;
    }
    if (recorder_)
        recorder_->BeginFrame(frameTime);
}

void RunUploads::EndFrame() {
    if (!recorder_)
        return;
    recorder_->EndFrame();
    if (const GameManager* gm = GameManager::instance().Get())
        score_ = gm->CountedScore();
}

void RunUploads::Finish() {
    EndRecording();
}

void RunUploads::EndRecording() {
    if (!recorder_)
        return;
    if (hooks_)
        hooks_->SetRecorder(nullptr);
    const Replay& replay = recorder_->Finish();
    // Only a scene that ran a run has a score to claim: the menu and the garage have none. A run
    // the player left from the pause menu counts for nothing.
    const GameManager* gm = GameManager::instance().Get();
    if (gm && !gm->Abandoned() && replay.frameCount > 0) {
        if (services_ && !localDaily_) {
            std::vector<uint8_t> bytes;
            std::string error;
            if (EncodeReplay(replay, bytes, error))
                services_->QueueRun(RunScore(score_), std::move(bytes));
            else
                world_.GetLog().Error(error);
        }
        if (finished_)
            finished_(replay, RunScore(score_));
    }
    recorder_.reset();
}

}  // namespace orbit
