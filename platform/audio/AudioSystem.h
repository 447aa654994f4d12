#pragma once

#include <memory>
#include <vector>

#include "platform/loop/World.h"
#include "platform/scene/Math.h"

namespace orbit {

class AudioClip;
class AudioSource;

/// Where a world's sound goes.
enum class AudioBackend {
    Device,  ///< the default sound device; silent (and logged once) when none opens
    Silent,  ///< never opens a device; sources keep their states in game time
};

/// A world's sound: the device (opened at the first sound), the listener and the sources.
///
/// `world.System<AudioSystem>()` makes one on the default device; headless runs and tests install
/// `AudioBackend::Silent` with `world.SetSystem(std::make_unique<AudioSystem>(world,
/// AudioBackend::Silent))`. With OpenAL Soft's null driver (ALSOFT_DRIVERS=null in the environment
/// before the first sound) a real device opens that plays into nothing.
///
/// The app calls `Update()` once per frame (after the frame's steps): the listener follows the
/// object tagged "MainCamera", positional sources follow their objects, changed levels are applied
/// and finished one-shots are freed. Playback states need no `Update` to be right.
class AudioSystem : public WorldSystem {
public:
    /// Positional sounds closer than this (world units) play at full volume; beyond, they fade
    /// with the inverse of the distance.
    static constexpr float kReferenceDistance = 10.0f;

    explicit AudioSystem(World& world, AudioBackend backend = AudioBackend::Device);
    ~AudioSystem() override;
    AudioSystem(const AudioSystem&) = delete;
    AudioSystem& operator=(const AudioSystem&) = delete;

    /// True when sound reaches a device; tries to open it on the first call.
    bool HasDevice();

    /// Once per frame; see the class comment.
    void Update();
    /// The world calls `Update` at the end of every frame.
    void OnFrameEnd() override { Update(); }

    /// Plays `clip` once at `position` at full volume (positional, no mixer group); the voice frees
    /// itself when the clip has played.
    void PlayClipAtPoint(std::shared_ptr<AudioClip> clip, Vec3 position);
    /// One-shots not yet freed.
    size_t OneShotCount() const { return oneShots_.size(); }

private:
    friend class AudioSource;
    struct Device;
    struct OneShot {
        unsigned int voice;
        double endTime;  // game time when silent
    };

    bool Open();
    void Bind() const;
    unsigned int Buffer(const std::shared_ptr<AudioClip>& clip);
    void Apply(AudioSource& source);
    /// Logs (to the file) the first time each clip plays, with where it falls in the device's
    /// output: a bug report then says whether and when a sound was heard.
    void NoteFirstPlay(const AudioClip& clip);

    // Used by AudioSource.
    void Register(AudioSource& source);
    void Unregister(AudioSource& source);
    void Start(AudioSource& source);
    void StopVoice(AudioSource& source);
    bool VoicePlaying(unsigned int voice) const;

    World& world_;
    AudioBackend backend_;
    bool triedOpen_ = false;
    std::unique_ptr<Device> device_;
    std::vector<AudioSource*> sources_;
    std::vector<OneShot> oneShots_;
    bool warnedNoVoice_ = false;
};

}  // namespace orbit
