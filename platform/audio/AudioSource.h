#pragma once

#include <memory>

#include "platform/scene/Component.h"

namespace orbit {

class AudioClip;
class AudioSystem;
class MixerGroup;

/// Plays a clip from its scene object. Field changes while playing (volume, pitch, loop, the
/// group's volume, the object's position) reach the device at the next `AudioSystem::Update`.
///
/// Without a sound device the source keeps the same states in game time: after `Play` it reports
/// `IsPlaying()` until the clip's length divided by the size of the pitch has passed, or for ever
/// when looping or at pitch 0, until `Stop`.
class AudioSource : public Component {
public:
    std::shared_ptr<AudioClip> clip;
    bool loop = false;
    /// 0..1, before the mixer groups.
    float volume = 1.0f;
    /// Playback speed (and pitch) factor, -2..2: a negative pitch plays the clip backwards (the
    /// direction is taken at `Play`), 0 holds it silent where it is.
    float pitch = 1.0f;
    /// The group the source plays through; none plays at the source's own volume.
    std::shared_ptr<MixerGroup> outputAudioMixerGroup;
    /// Starts when the object joins the scene (components set up while a template or scene is
    /// built; a source added to a live object is started with `Play`).
    bool playOnAwake = false;
    /// Positional: placed at the object and fainter with distance from the listener. Otherwise
    /// heard the same wherever the listener is (music, interface sounds).
    bool spatial = false;

    AudioSource() = default;
    ~AudioSource() override;

    /// Starts the clip from its beginning; a source that is playing restarts.
    void Play();
    void Stop();
    bool IsPlaying() const;
    /// `volume` times the volumes of the mixer groups, 0..1: what the device is given.
    float EffectiveVolume() const;

    void OnEnterWorld() override;

private:
    friend class AudioSystem;

    AudioSystem& System();

    AudioSystem* system_ = nullptr;  // set when the source first needs its world's audio
    unsigned int voice_ = 0;         // the device's source; 0 when silent
    double startTime_ = 0.0;         // game time of the last Play
    bool playing_ = false;           // between Play and Stop
    bool waiting_ = false;           // played before its clip's samples were made
    bool awoken_ = false;            // playOnAwake is honoured once, not on every scene re-entry
    bool warnedNoClip_ = false;
    int slot_ = -1;  // index in the system's list of sources
};

}  // namespace orbit
