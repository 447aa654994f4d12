/*
 * Plays a world's sounds through OpenAL, and falls back to game time when no device is open. The
 * device opens lazily at the first sound, and later calls reuse the result of that one attempt.
 * Starting a source turns its clip into a cached device buffer, attaches it to the source's voice
 * and then applies volume, pitch, looping and position; the per-frame update repeats that last
 * step, moves the listener, starts sources that were waiting for samples and frees finished
 * one-shots. OpenAL calls act on whichever context is current, so this world's context is bound
 * before they are made.
 */
#include "platform/audio/AudioSystem.h"

#include <AL/al.h>
#include <AL/alc.h>
// OpenAL Soft's extensions; the browser's OpenAL has none.
#if __has_include(<AL/alext.h>)
#include <AL/alext.h>
#endif

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <unordered_map>
#include <unordered_set>

#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioSource.h"

namespace orbit {

struct AudioSystem::Device {
    struct Buffer {
        std::shared_ptr<AudioClip> clip;  // kept alive so its address is never reused as a key
        ALuint id;
    };

    ALCdevice* device = nullptr;
    ALCcontext* context = nullptr;
    // Clips are keyed by address, so a clip and its reversed copy take separate entries. An id of
    // 0 marks a clip the device refused.
    std::unordered_map<const AudioClip*, Buffer> buffers;
#ifdef ALC_SOFT_device_clock
    /// The device's output clock, where the device has one.
    LPALCGETINTEGER64VSOFT clock = nullptr;
#endif
    /// Names of the clips played so far.
    std::unordered_set<std::string> heard;
};

namespace {

constexpr float kMinDevicePitch = 0.01f;

// Our frame is left-handed (+Z forward); the device's is right-handed (-Z forward).
void ToDevice(Vec3 v, ALfloat out[3]) {
    // Flipping z changes the handedness: (1, 2, 3) becomes (1, 2, -3). Positions and directions
    // both go through here, so they stay consistent.
    out[0] = v.x;
    out[1] = v.y;
    out[2] = -v.z;
}

}  // namespace

AudioSystem::AudioSystem(World& world, AudioBackend backend) : world_(world), backend_(backend) {}

// Sources may outlive the system, so their links to it are cleared first, even when no device was
// opened. Voices go before buffers because OpenAL refuses to delete a buffer that is still
// attached to a source.
AudioSystem::~AudioSystem() {
    std::vector<ALuint> voices;
    for (AudioSource* s : sources_) {
        if (s->voice_)
            voices.push_back(s->voice_);
        s->system_ = nullptr;
        s->voice_ = 0;
        s->slot_ = -1;
    }
    if (!device_)
        return;
    for (const OneShot& o : oneShots_)
        voices.push_back(o.voice);
    Bind();
    if (!voices.empty())
        alDeleteSources(static_cast<ALsizei>(voices.size()), voices.data());
    for (auto& [clip, buffer] : device_->buffers)
        if (buffer.id)
            alDeleteBuffers(1, &buffer.id);
    // A context should not be current when it is destroyed, and the device can close only once its
    // contexts are gone.
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(device_->context);
    alcCloseDevice(device_->device);
}

namespace {

/// Without a sound card, OpenAL's ALSA-based backends print a screenful of complaints before they
/// give up; only a sound server can play then. The player's own choice of drivers is kept.
void QuietenMissingSoundCard() {
#if defined(__linux__) && !defined(__ANDROID__)
    if (std::getenv("ALSOFT_DRIVERS"))
        return;
    // With an error code, `exists` reports a failed check as false instead of throwing.
    std::error_code ec;
    if (std::filesystem::exists("/proc/asound/cards", ec) &&
        std::filesystem::exists("/dev/snd", ec))
        return;
    // OpenAL reads this variable when it loads its drivers, so it has to be set before the device
    // is opened.
    setenv("ALSOFT_DRIVERS", "pulse", 0);
#endif
}

}  // namespace

bool AudioSystem::HasDevice() {
    return Open();
}

bool AudioSystem::Open() {
    // A failed attempt counts too: without this flag each sound would try the device again and
    // repeat the warning.
    if (triedOpen_)
        return device_ != nullptr;
    triedOpen_ = true;
    if (backend_ == AudioBackend::Silent)
        return false;
    QuietenMissingSoundCard();
    ALCdevice* device = alcOpenDevice(nullptr);
    ALCcontext* context = device ? alcCreateContext(device, nullptr) : nullptr;
    if (!context) {
        if (device)
            alcCloseDevice(device);
        world_.GetLog().Warning("audio: no audio device, sound is off");
        return false;
    }
    device_ = std::make_unique<Device>();
    device_->device = device;
    device_->context = context;
#ifdef ALC_SOFT_device_clock
    // The header only shows that the extension was known at build time; the device in use must be
    // asked as well. `clock` stays null without it.
    if (alcIsExtensionPresent(device, "ALC_SOFT_device_clock"))
        device_->clock = reinterpret_cast<LPALCGETINTEGER64VSOFT>(
            alcGetProcAddress(device, "alcGetInteger64vSOFT"));
#endif
    Bind();
    // The distance model belongs to the context, so it is set once, after binding. With the
    // reference distance of 10 and the default rolloff, a sound 20 units away plays at half gain
    // and one at 40 units at a quarter.
    alDistanceModel(AL_INVERSE_DISTANCE_CLAMPED);
    return true;
}

// Needs an open device: `device_` is dereferenced unchecked.
void AudioSystem::Bind() const {
    // Each world has its own context; the current one is global to the process.
    if (alcGetCurrentContext() != device_->context)
        alcMakeContextCurrent(device_->context);
}

unsigned int AudioSystem::Buffer(const std::shared_ptr<AudioClip>& clip) {
    auto found = device_->buffers.find(clip.get());
    if (found != device_->buffers.end())
        return found->second.id;

    std::vector<int16_t> pcm;
    pcm.reserve(clip->Samples().size());
    for (float s : clip->Samples()) {
        // Clamping keeps the 16-bit conversion from overflowing, and NaN or infinity becomes
        // silence. 1.0 gives 32767, -1.0 gives -32767.
        const float v = std::isfinite(s) ? std::clamp(s, -1.0f, 1.0f) : 0.0f;
        pcm.push_back(static_cast<int16_t>(std::lround(v * 32767.0f)));
    }
    ALuint id = 0;
    // Clears any older error, so the check below reports only on this upload.
    alGetError();
    alGenBuffers(1, &id);
    alBufferData(id, AL_FORMAT_MONO16, pcm.data(),
                 static_cast<ALsizei>(pcm.size() * sizeof(int16_t)), clip->SampleRate());
    if (alGetError() != AL_NO_ERROR) {
        world_.GetLog().Error("audio: cannot load the clip \"" + clip->Name() +
                              "\" into the device");
        if (id)
            alDeleteBuffers(1, &id);
        id = 0;
    }
    // Failures are stored as well, so a bad clip is logged once and then stays silent.
    device_->buffers.emplace(clip.get(), Device::Buffer{clip, id});
    return id;
}

void AudioSystem::Register(AudioSource& source) {
    assert(!source.system_);
    source.system_ = this;
    source.slot_ = static_cast<int>(sources_.size());
    sources_.push_back(&source);
}

void AudioSystem::Unregister(AudioSource& source) {
    if (source.voice_) {
        Bind();
        alSourceStop(source.voice_);
        alDeleteSources(1, &source.voice_);
        source.voice_ = 0;
    }
    // Removal in constant time: the last source moves into the freed slot and learns its new
    // index. When the source is itself the last, it is written over itself, which is why its own
    // `slot_` is reset only afterwards.
    const size_t slot = static_cast<size_t>(source.slot_);
    assert(slot < sources_.size() && sources_[slot] == &source);
    sources_[slot] = sources_.back();
    sources_[slot]->slot_ = static_cast<int>(slot);
    sources_.pop_back();
    source.system_ = nullptr;
    source.slot_ = -1;
}

void AudioSystem::Start(AudioSource& source) {
    if (!Open())
        return;
    // Nothing waits for a sound still being synthesised: it starts at the first update after.
    source.waiting_ = !source.clip->Ready();
    if (source.waiting_)
        return;
    Bind();
    if (!source.voice_) {
        alGetError();
        alGenSources(1, &source.voice_);
        if (alGetError() != AL_NO_ERROR) {
            source.voice_ = 0;
            if (!warnedNoVoice_)
                world_.GetLog().Warning(
                    "audio: the device has no free voice; some sounds are silent");
            warnedNoVoice_ = true;
            return;
        }
        alSourcef(source.voice_, AL_REFERENCE_DISTANCE, kReferenceDistance);
    }
    // A buffer can only be swapped on a stopped source.
    alSourceStop(source.voice_);
    // The direction is fixed here; a later change of the pitch's sign alters only the speed until
    // the next start.
    const auto& clip = source.pitch < 0.0f ? source.clip->Reversed() : source.clip;
    alSourcei(source.voice_, AL_BUFFER, static_cast<ALint>(Buffer(clip)));
    alSourcePlay(source.voice_);
    NoteFirstPlay(*source.clip);
    // Must follow the play call: a pitch of 0 pauses only a voice that is already playing.
    Apply(source);
}

void AudioSystem::NoteFirstPlay(const AudioClip& clip) {
    // Keyed by name, so different clips sharing a name are logged once between them.
    if (!device_->heard.insert(clip.Name()).second)
        return;
    std::string line = "audio: \"" + clip.Name() + "\" first plays";
#ifdef ALC_SOFT_device_clock
    if (device_->clock) {
        ALCint64SOFT nanoseconds = 0;
        device_->clock(device_->device, ALC_DEVICE_CLOCK_SOFT, 1, &nanoseconds);
        char at[64];
        std::snprintf(at, sizeof at, " at %.3f s of the device's output",
                      static_cast<double>(nanoseconds) / 1e9);
        line += at;
    }
#endif
    world_.GetLog().Info(line, LogEcho::FileOnly);
}

void AudioSystem::StopVoice(AudioSource& source) {
    if (!source.voice_)
        return;
    Bind();
    alSourceStop(source.voice_);
}

bool AudioSystem::VoicePlaying(unsigned int voice) const {
    Bind();
    ALint state = AL_STOPPED;
    alGetSourcei(voice, AL_SOURCE_STATE, &state);
    // Only a pitch of 0 pauses a voice, and it still counts as playing.
    return state == AL_PLAYING || state == AL_PAUSED;
}

void AudioSystem::Apply(AudioSource& source) {
    const ALuint v = source.voice_;
    alSourcef(v, AL_GAIN, source.EffectiveVolume());
    // The device takes only positive pitches: the direction is in the buffer, and 0 pauses.
    alSourcef(v, AL_PITCH, std::max(std::fabs(source.pitch), kMinDevicePitch));
    ALint state = AL_STOPPED;
    alGetSourcei(v, AL_SOURCE_STATE, &state);
    // Playing a paused voice resumes it where it stopped. The `playing_` test keeps a stopped
    // source from being revived by a pitch change.
    if (source.pitch == 0.0f && state == AL_PLAYING)
        alSourcePause(v);
    else if (source.pitch != 0.0f && state == AL_PAUSED && source.playing_)
        alSourcePlay(v);
    alSourcei(v, AL_LOOPING, source.loop ? AL_TRUE : AL_FALSE);
    // A non-positional source is placed relative to the listener at offset zero, so it moves along
    // with it and never fades.
    alSourcei(v, AL_SOURCE_RELATIVE, source.spatial ? AL_FALSE : AL_TRUE);
    ALfloat position[3] = {0.0f, 0.0f, 0.0f};
    if (source.spatial)
        ToDevice(source.GetTransform().Position(), position);
    alSourcefv(v, AL_POSITION, position);
}

void AudioSystem::Update() {
    const double now = world_.GetTime().time;
    if (!device_) {
        // Without a device, one-shots expire by game time: a 2-second clip played at 10 is dropped
        // at the first update at or after 12.
        std::erase_if(oneShots_, [now](const OneShot& o) { return o.endTime <= now; });
        return;
    }
    Bind();
    // Without a tagged camera the listener stays where it was last put.
    if (SceneObject* camera = world_.FindWithTag("MainCamera")) {
        const Transform& t = camera->GetTransform();
        ALfloat position[3];
        ToDevice(t.Position(), position);
        // OpenAL expects six floats: the forward vector, then the up vector.
        ALfloat orientation[6];
        ToDevice(t.Forward(), orientation);
        ToDevice(t.Up(), orientation + 3);
        alListenerfv(AL_POSITION, position);
        alListenerfv(AL_ORIENTATION, orientation);
    }
    for (AudioSource* s : sources_) {
        if (s->waiting_ && s->clip->Ready())
            Start(*s);
        else if (s->voice_)
            Apply(*s);
    }
    std::erase_if(oneShots_, [this](const OneShot& o) {
        if (VoicePlaying(o.voice))
            return false;
        alDeleteSources(1, &o.voice);
        return true;
    });
}

void AudioSystem::PlayClipAtPoint(std::shared_ptr<AudioClip> clip, Vec3 position) {
    if (!clip) {
        world_.GetLog().Warning("audio: a one-shot sound was asked for without a clip");
        return;
    }
    // Reading the length waits for samples still being made, so unlike `Start` this call can
    // block. `endTime` matters only without a device, where `voice` stays 0.
    OneShot shot{0, world_.GetTime().time + clip->Length()};
    if (Open()) {
        Bind();
        alGetError();
        alGenSources(1, &shot.voice);
        if (alGetError() != AL_NO_ERROR) {
            if (!warnedNoVoice_)
                world_.GetLog().Warning(
                    "audio: the device has no free voice; some sounds are silent");
            warnedNoVoice_ = true;
            return;
        }
        ALfloat p[3];
        ToDevice(position, p);
        alSourcei(shot.voice, AL_BUFFER, static_cast<ALint>(Buffer(clip)));
        alSourcef(shot.voice, AL_REFERENCE_DISTANCE, kReferenceDistance);
        alSourcefv(shot.voice, AL_POSITION, p);
        alSourcePlay(shot.voice);
        NoteFirstPlay(*clip);
    }
    oneShots_.push_back(shot);
}

}  // namespace orbit
