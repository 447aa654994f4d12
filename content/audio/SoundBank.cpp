#include "content/audio/SoundBank.h"

#include "content/audio/Effects.h"
#include "content/audio/MainTheme.h"
#include "content/audio/Synth.h"
#include "platform/audio/AudioClip.h"

namespace orbit {

static_assert(SoundBank::kSampleRate == synth::kRate);

namespace {

std::vector<std::shared_ptr<AudioClip>> Synthesise() {
    using Maker = std::vector<float> (*)();
    const std::pair<const char*, Maker> sounds[] = {
        {"MainTheme", synth::MainTheme},
        {"Click", synth::Click},
        {"RocketLaunch", synth::RocketLaunch},
        {"RocketFly", synth::RocketFly},
        {"MeteorFall", synth::MeteorFall},
        {"FoxRun", synth::FoxRun},
        {"SheepRun", synth::SheepRun},
        {"PigRun", synth::PigRun},
        {"EnemyEngine", synth::EnemyEngine},
        {"Coin", synth::Coin},
        {"PowerUp", synth::PowerUp},
        {"FireExlosion", synth::FireExplosion},
        {"PlayerExplosion", synth::PlayerExplosion},
        {"ObstacleExplosion", synth::ObstacleExplosion},
        {"TreeExplosion", synth::TreeExplosion},
        {"MeteorExplosion", synth::MeteorExplosion},
    };
    std::vector<std::shared_ptr<AudioClip>> clips;
    for (const auto& [name, make] : sounds)
        clips.push_back(std::make_shared<AudioClip>(name, make(), SoundBank::kSampleRate));
    return clips;
}

}  // namespace

const std::vector<std::shared_ptr<AudioClip>>& SoundBank::Clips() {
    static const std::vector<std::shared_ptr<AudioClip>> clips = Synthesise();
    return clips;
}

std::shared_ptr<AudioClip> SoundBank::Get(std::string_view name) {
    for (const auto& clip : Clips())
        if (clip->Name() == name)
            return clip;
    return nullptr;
}

}  // namespace orbit
