#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "platform/scene/Math.h"
#include "platform/scene/Ref.h"

namespace orbit {

class SceneObject;

/// How a curve moves between two keys.
enum class Ease { Linear, InOut };

/// One key of a curve: a value at a time in seconds.
template <typename V>
struct Keyframe {
    float time;
    V value;
};

/// A named, timed animation built in code: curves over the local position, rotation and scale of
/// objects and over the colour of their UI graphic, plus named events at times in the clip. A
/// target is found by a path of child names below the animated object ("Panel/Title"; "" for the
/// object itself). Clips are built once and shared between animators, read-only.
class AnimationClip {
public:
    /// What a curve drives.
    enum class Channel { Position, Rotation, EulerAngles, Scale, Color, Alpha };
    struct Curve {
        std::string path;
        Channel channel;
        Ease ease;
        std::vector<Keyframe<Vec4>> keys;  ///< sorted by time; quaternions stored as (x, y, z, w)
    };
    struct Event {
        float time;
        std::string name;
    };

    AnimationClip(std::string name, float length, bool looping = false);

    /// Local position keys.
    AnimationClip& Position(std::string path, std::initializer_list<Keyframe<Vec3>> keys,
                            Ease ease = Ease::Linear);
    /// Local rotation keys, slerped along the shorter arc.
    AnimationClip& Rotation(std::string path, std::initializer_list<Keyframe<Quat>> keys,
                            Ease ease = Ease::Linear);
    /// Local rotation as Euler angles in degrees, interpolated angle by angle (0 to 360 is a full
    /// turn).
    AnimationClip& EulerAngles(std::string path, std::initializer_list<Keyframe<Vec3>> keys,
                               Ease ease = Ease::Linear);
    /// Local scale keys.
    AnimationClip& Scale(std::string path, std::initializer_list<Keyframe<Vec3>> keys,
                         Ease ease = Ease::Linear);
    /// The whole RGBA colour of the target's UI graphic.
    AnimationClip& Color(std::string path, std::initializer_list<Keyframe<Vec4>> keys,
                         Ease ease = Ease::Linear);
    /// The alpha of the target's UI graphic only.
    AnimationClip& Alpha(std::string path, std::initializer_list<Keyframe<float>> keys,
                         Ease ease = Ease::Linear);
    /// A named event at `time` seconds into the clip (clamped to the clip).
    AnimationClip& AddEvent(float time, std::string name);
    /// A named event at the end of the clip.
    AnimationClip& AddEndEvent(std::string name) { return AddEvent(length_, std::move(name)); }

    const std::string& Name() const { return name_; }
    float Length() const { return length_; }
    bool Looping() const { return looping_; }
    const std::vector<Curve>& Curves() const { return curves_; }
    const std::vector<Event>& Events() const { return events_; }

    /// Position in the clip after `stateTime` seconds of play: wrapped when looping, held at the
    /// end otherwise.
    float ClipTime(double stateTime) const;
    /// The value of `curve` at `time` seconds; before the first key and after the last it holds.
    static Vec4 Sample(const Curve& curve, float time);
    /// A curve's target below one animated root, found once, and its last Euler sample with the
    /// rotation it makes.
    struct Binding {
        Ref<SceneObject> target;
        Vec4 euler{0.0f};
        Quat rotation = Identity();
        bool turned = false;
    };
    /// Finds each curve's target below `root`, one binding a curve in curve order.
    void Bind(SceneObject& root, std::vector<Binding>& bindings) const;
    /// Writes every curve at `time` onto its bound target. False when a target (or the graphic a
    /// colour curve needs) is missing; the other curves still apply.
    bool Apply(std::vector<Binding>& bindings, float time) const;
    /// The object at `path` below `root`, or null.
    static SceneObject* FindTarget(SceneObject& root, std::string_view path);

private:
    AnimationClip& AddCurve(std::string path, Channel channel, Ease ease,
                            std::vector<Keyframe<Vec4>> keys);

    std::string name_;
    float length_;
    bool looping_;
    std::vector<Curve> curves_;
    std::vector<Event> events_;
};

}  // namespace orbit
