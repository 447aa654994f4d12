#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/loop/World.h"

namespace orbit {

class AudioClip;
class AudioSource;
class MixerGroup;

/// One entry of the sound registry.
struct Sound {
    std::string name;
    std::shared_ptr<AudioClip> clip;
    float volume = 0.0f;
    float volumeVariance = 0.0f;
    float pitch = 0.0f;
    float pitchVariance = 0.0f;
    bool loop = false;
    AudioSource* source = nullptr;
};

/// The game's registry of named sounds and the music; it lives across scene loads.
class AudioManager : public Behaviour {
public:
    static Ref<AudioManager>& instance(World& world = World::Current());
    std::shared_ptr<MixerGroup> mixerGroup;
    std::vector<Sound> sounds;

    void OnFirstFrame() override;

    void Play(std::string_view sound);
    void Stop(std::string_view sound);
    void PlayMusic() { Play("MainTheme"); }
    void StopMusic() { Stop("MainTheme"); }
    void changeVolume(float volumeId);

private:
    Sound* Find(std::string_view name);
};

}  // namespace orbit
