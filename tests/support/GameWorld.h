#pragma once

#include <memory>
#include <string_view>

#include "content/Content.h"
#include "platform/audio/AudioSource.h"
#include "platform/audio/AudioSystem.h"
#include "platform/loop/World.h"
#include "platform/services/RecordingGameServices.h"
#include "platform/services/RecordingHaptics.h"
#include "services/AudioManager.h"

namespace orbit::test {

/// The game's scenes in `w`, with silent sound and recording fakes for vibration and the game
/// services: the devices of a headless run, without its real services.
inline void SetUpGame(World& w) {
    w.SetSystem(std::make_unique<AudioSystem>(w, AudioBackend::Silent));
    RecordingHaptics::Install(w);
    RecordingGameServices::Install(w);
    RegisterScenes(w);
}

/// True while the sound registry's source of `sound` plays.
inline bool SoundPlaying(std::string_view sound) {
    for (const Sound& s : AudioManager::instance()->sounds)
        if (s.name == sound)
            return s.source && s.source->IsPlaying();
    return false;
}

}  // namespace orbit::test
