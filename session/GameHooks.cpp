#include "session/GameHooks.h"

#include "bot/Bot.h"
#include "core/PlayerController.h"
#include "platform/input/Input.h"
#include "platform/input/SdlInput.h"
#include "platform/render/Renderer.h"
#include "platform/render/Window.h"
#include "platform/ui/FocusScope.h"
#include "platform/ui/KeyCapture.h"
#include "replay/Replay.h"

namespace orbit {

void GameHooks::PollInput(World& world) {
    bool justLeft = false;
    if (player_) {
        player_->FeedInput();
        justLeft = player_->JustLeft();
        away_ = player_->Away();
    } else {
        if (device_) {
            const PollResult r = device_->Poll(world);
            quit_ = quit_ || r.quit;
            // The bot plays on for whoever watches it from another window.
            justLeft = (r.focusLost || contextJustLost_) && !bot_;
            contextJustLost_ = false;
            const bool away = !bot_ && (device_->Away() || contextLost_);
            if (recorder_ && (justLeft || away != away_))
                recorder_->NoteAway(away, justLeft);
            away_ = away;
        }
        if (bot_ && !world.Frozen())
            bot_->Drive(world);
    }
    pause_.Update(world, justLeft);
    if (!pause_.IsOpen() && !pause_.Resuming())
        world.SetFrozen(away_);
    Input& in = world.System<Input>();
    // A screen that keys and the gamepad drive (a panel, the menu) takes the keys and A itself.
    if (!world.Frozen() && !FocusScope::Top(world) &&
        (in.ActionDown(Action::Fire) || in.ButtonDown(GamepadButton::A)))
        if (PlayerController* p = PlayerController::instance.Get())
            p->addRocket();
    if (player_)
        return;
        // A page cannot quit, and gets full screen only inside the key's own event, where the
        // page's script asks for it.
#ifndef __EMSCRIPTEN__
    // The sandbox's own driver takes Escape back to the menu.
    quit_ = quit_ || pause_.QuitChosen() ||
            (pause_.EscapeOutsideRun() && world.ActiveSceneName() != "Sandbox");
    if (in.KeyDown(Key::F) && FullscreenKeyFree(world) && window_)
        window_->SetFullscreen(!window_->Fullscreen());
#endif
    if (in.KeyDown(Key::F3))
        overlay_.Toggle(world);
}

bool GameHooks::FullscreenKeyFree(World& world) const {
    return !world.System<Input>().IsBound(Key::F) &&
           !dynamic_cast<KeyCapture*>(FocusScope::Top(world));
}

void GameHooks::ContextLost() {
    contextLost_ = true;
    contextJustLost_ = true;
}

void GameHooks::ContextRestored() {
    if (renderer_)
        renderer_->RebuildAfterContextLoss();
    contextLost_ = false;
}

void GameHooks::Render(World& world, double frameSeconds) {
    if (!renderer_ || Away())
        return;
    renderer_->Render(world);
    window_->Present();
    overlay_.Update(world, renderer_->Stats(), static_cast<float>(frameSeconds));
}
}  // namespace orbit
