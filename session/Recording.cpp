/*
 * Feeds the session's frames to one recorder, then writes its replay to a file and puts its final
 * hash in the summary.
 */
#include "session/Recording.h"

#include <ostream>

#include "replay/Replay.h"
#include "replay/ReplayFile.h"
#include "session/GameHooks.h"
#include "session/RunSummary.h"

namespace orbit {

Recording::Recording(GameHooks& hooks, std::unique_ptr<ReplayRecorder> recorder, std::string path)
    : hooks_(hooks), recorder_(std::move(recorder)), path_(std::move(path)) {
    hooks_.SetRecorder(recorder_.get());
}

// Runs before recorder_ is destroyed, so the hooks are not left pointing at a dead recorder.
Recording::~Recording() {
    hooks_.SetRecorder(nullptr);
}

void Recording::BeginFrame(float frameTime) {
    recorder_->BeginFrame(frameTime);
}

void Recording::EndFrame() {
    recorder_->EndFrame();
}

bool Recording::Write(std::ostream& out, std::ostream& err) {
    std::string error;
    // Summarise calls Finish as well, so it has to bear being called more than once.
    if (!SaveReplay(recorder_->Finish(), path_, error)) {
        err << "orbit-rush: " << error << "\n";
        return false;
    }
    out << "replay: " << path_ << "\n";
    return true;
}

void Recording::Summarise(RunSummary& summary) const {
    summary.Add("replay_hash", HashJson(recorder_->Finish().finalHash));
}

}  // namespace orbit
