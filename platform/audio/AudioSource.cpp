/*
 * Keeps a source's play state and leaves the sounding part to its world's AudioSystem, which it
 * joins at the first Play that has a clip. The flags are set before the system is asked for a
 * voice, so the state also holds in game time when no voice comes of it.
 */
#include "platform/audio/AudioSource.h"

#include <cassert>
#include <cmath>

#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioSystem.h"
#include "platform/audio/MixerGroup.h"
#include "platform/loop/World.h"

namespace orbit {

AudioSource::~AudioSource() {
    if (system_)
        system_->Unregister(*this);
}

AudioSystem& AudioSource::System() {
    if (!system_)
        GetWorld().System<AudioSystem>().Register(*this);
    return *system_;
}

void AudioSource::OnEnterWorld() {
    if (!playOnAwake || awoken_)
        return;
    awoken_ = true;
    Play();
}

void AudioSource::Play() {
    if (!clip) {
        if (!warnedNoClip_)
            GetWorld().GetLog().Warning("audio: the source on \"" + Object().Name() +
                                        "\" has no clip to play");
        warnedNoClip_ = true;
        return;
    }
    AudioSystem& system = System();
    startTime_ = GetWorld().GetTime().time;
    playing_ = true;
    system.Start(*this);
}

void AudioSource::Stop() {
    playing_ = false;
    waiting_ = false;
    if (system_)
        system_->StopVoice(*this);
}

bool AudioSource::IsPlaying() const {
    if (!playing_ || !clip)
        return false;
    if (waiting_)
        return true;
    if (voice_)
        return system_->VoicePlaying(voice_);
    if (loop || pitch == 0.0f)
        return true;
    // With no voice, game time decides: a 3 second clip at pitch -1.5 counts as playing for 2
    // seconds after Play.
    const double elapsed = Object().GetWorld()->GetTime().time - startTime_;
    return elapsed < clip->Length() / std::fabs(pitch);
}

float AudioSource::EffectiveVolume() const {
    // Clamped here because the field is public and can be set to any number.
    float v = Clamp01(volume);
    if (outputAudioMixerGroup)
        v *= outputAudioMixerGroup->EffectiveVolume();
    return v;
}

}  // namespace orbit
