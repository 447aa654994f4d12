/*
 * Runs the game frames that a displayed frame makes due and walks the owned parts around each of
 * them, then lets the parts finish, write their files and fill the summary. Attach has to come
 * before RunFrames, which asks the hooks before each frame whether to quit.
 */
#include "session/Session.h"

#include <algorithm>
#include <cstdio>

#include "platform/loop/GameFrameClock.h"
#include "session/GameHooks.h"
#include "session/RunSummary.h"

namespace orbit {

Session::Session(World& world, SessionSettings settings, StartClock::time_point start)
    : world_(world), settings_(std::move(settings)), start_(start) {}

Session::~Session() {
    // The parts go first: some still speak to the hooks.
    parts_.clear();
    // A session that never attached hooks leaves the world's hooks as they are.
    if (hooks_)
        world_.SetHooks(nullptr);
}

void Session::Attach(std::unique_ptr<GameHooks> hooks) {
    hooks_ = std::move(hooks);
    world_.SetHooks(hooks_.get());
}

void Session::RunEnded(const Replay& replay, long long score) {
    for (auto& part : parts_)
        part->RunEnded(replay, score);
}

int Session::RunFrames(GameFrameClock& clock, double realSeconds, int limit) {
    const int due = std::min(clock.Advance(realSeconds), limit);
    int ran = 0;
    for (; ran < due && !hooks_->Quit() && !world_.QuitRequested(); ++ran) {
        for (auto& part : parts_)
            part->BeginFrame(GameFrameClock::kGameFrameTime);
        world_.Frame(GameFrameClock::kGameFrameTime);
        for (auto& part : parts_)
            part->EndFrame();
    }
    // The flag is cleared by the first call even when no frame ran, so the time is taken once at
    // most; otherwise it stays "0.0".
    if (std::exchange(firstFrames_, false) && ran > 0) {
        char text[32];
        std::snprintf(
            text, sizeof text, "%.1f",
            std::chrono::duration<double, std::milli>(StartClock::now() - start_).count());
        startupMs_ = text;
    }
    return ran;
}

void Session::Finish() {
    for (auto& part : parts_)
        part->Finish();
    world_.SetHooks(nullptr);
}

bool Session::Write(std::ostream& out, std::ostream& err) {
    bool ok = true;
    // The call stands left of `&&`, so a part still writes after an earlier one has failed.
    for (auto& part : parts_)
        ok = part->Write(out, err) && ok;
    return ok;
}

void Session::Summarise(RunSummary& summary) const {
    summary.Add("startup_ms", startupMs_);
    for (const auto& part : parts_)
        part->Summarise(summary);
}

}  // namespace orbit
