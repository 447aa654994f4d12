#pragma once

#include <memory>

#include "content/Content.h"
#include "platform/audio/AudioSystem.h"
#include "platform/loop/World.h"
#include "platform/services/RecordingGameServices.h"
#include "platform/services/RecordingHaptics.h"

namespace orbit::test {

/// The game's scenes in `w`, with silent sound and recording fakes for vibration and the game
/// services: the devices of a headless run, without its real services.
inline void SetUpGame(World& w) {
    w.SetSystem(std::make_unique<AudioSystem>(w, AudioBackend::Silent));
    RecordingHaptics::Install(w);
    RecordingGameServices::Install(w);
    RegisterScenes(w);
}

}  // namespace orbit::test
