#include "content/audio/SoundBank.h"

#include <future>
#include <iterator>
#include <thread>

#include "content/audio/Effects.h"
#include "content/audio/MainTheme.h"
#include "content/audio/Synth.h"
#include "platform/audio/AudioClip.h"

namespace orbit {

static_assert(SoundBank::kSampleRate == synth::kRate);

namespace {

using Maker = std::vector<float> (*)();
const std::pair<const char*, Maker> kSounds[] = {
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
    {"NewBest", synth::NewBest},
    {"NoEnergy", synth::NoEnergy},
    {"FireExlosion", synth::FireExplosion},
    {"PlayerExplosion", synth::PlayerExplosion},
    {"ObstacleExplosion", synth::ObstacleExplosion},
    {"TreeExplosion", synth::TreeExplosion},
    {"MeteorExplosion", synth::MeteorExplosion},
};

/// Each clip made the first time it is read; with `makeAhead` (and threads), all of them one after
/// another on a worker thread from the start, so that a window never waits for them: a clip read
/// before its turn waits for it alone.
struct Bank {
    explicit Bank(bool makeAhead) {
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
        makeAhead = false;
#endif
        if (!makeAhead) {
            for (const auto& [name, make] : kSounds)
                clips.push_back(std::make_shared<AudioClip>(
                    name, std::async(std::launch::deferred, make).share(), SoundBank::kSampleRate));
            return;
        }
        std::vector<std::promise<std::vector<float>>> promises(std::size(kSounds));
        for (size_t i = 0; i < promises.size(); ++i)
            clips.push_back(std::make_shared<AudioClip>(
                kSounds[i].first, promises[i].get_future().share(), SoundBank::kSampleRate));
        worker = std::thread([promises = std::move(promises)]() mutable {
            for (size_t i = 0; i < promises.size(); ++i)
                promises[i].set_value(kSounds[i].second());
        });
    }
    ~Bank() {
        if (worker.joinable())
            worker.join();
    }

    std::vector<std::shared_ptr<AudioClip>> clips;
    std::thread worker;
};

/// The first call decides how the clips are made.
const Bank& TheBank(bool makeAhead) {
    static const Bank bank(makeAhead);
    return bank;
}

}  // namespace

void SoundBank::MakeAhead() {
    TheBank(true);
}

const std::vector<std::shared_ptr<AudioClip>>& SoundBank::Clips() {
    return TheBank(false).clips;
}

std::shared_ptr<AudioClip> SoundBank::Get(std::string_view name) {
    for (const auto& clip : Clips())
        if (clip->Name() == name)
            return clip;
    return nullptr;
}

}  // namespace orbit
