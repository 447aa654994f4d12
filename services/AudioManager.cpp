/*
 * Plays sounds by name, each entry through an audio source of its own that OnFirstFrame adds to
 * the object. Play, Stop and changeVolume look the entry up with Find and do nothing while it has
 * no source, so Play is silent before the first frame.
 */
#include "services/AudioManager.h"

#include "meta/StoredKeys.h"
#include "platform/audio/AudioSource.h"
#include "platform/store/KeyValueStore.h"

namespace orbit {

void AudioManager::OnFirstFrame() {
    World& w = GetWorld();
    if (instance && instance.Get() != this) {
        w.Destroy(Object());
    } else {
        instance = Object().HandleTo(this);
        w.KeepAcrossScenes(Object());
    }
    for (Sound& s : sounds) {
        auto& source = Object().AddComponent<AudioSource>();
        source.clip = s.clip;
        source.loop = s.loop;
        source.outputAudioMixerGroup = mixerGroup;
        s.source = &source;
    }
    // A missing entry reads as 0 and starts the theme; only a stored 1 keeps it off.
    if (w.Store().GetInt(keys::kAudio, 0) != 1)
        Play("MainTheme");
}

Sound* AudioManager::Find(std::string_view name) {
    for (Sound& s : sounds)
        if (s.name == name)
            return &s;
    GetWorld().GetLog().Error("audio: no sound named \"" + std::string(name) + "\"");
    return nullptr;
}

void AudioManager::Play(std::string_view sound) {
    Sound* s = Find(sound);
    if (!s || !s->source)
        return;
    Random& random = GetWorld().CosmeticRandom();
    // The factor spans half the variance either way: volume 0.5 with variance 0.2 gives 0.45 to
    // 0.55.
    s->source->volume =
        s->volume * (1.0f + random.Range(-s->volumeVariance / 2.0f, s->volumeVariance / 2.0f));
    s->source->pitch =
        s->pitch * (1.0f + random.Range(-s->pitchVariance / 2.0f, s->pitchVariance / 2.0f));
    s->source->Play();
}

void AudioManager::Stop(std::string_view sound) {
    Sound* s = Find(sound);
    if (s && s->source)
        s->source->Stop();
}

void AudioManager::changeVolume(float volumeId) {
    Sound* theme = Find("MainTheme");
    if (!theme || !theme->source)
        return;
    const float angle = GetWorld().Store().GetFloat(keys::Radial(volumeId));
    // A stored angle of 180 gives 0.088. The entry's own volume is untouched, and the next Play
    // sets the source from that.
    theme->source->volume = angle / 360.0f * 0.176f;
}

}  // namespace orbit
