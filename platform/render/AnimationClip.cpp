/*
 * Builds keyframe animations in code and plays them onto a tree of scene objects. The builder
 * methods widen their keys to Vec4 and store them through one function, so a single sampler serves
 * all channels. To play a clip, the caller binds it to a root, turns play time into clip time,
 * then applies the bindings at that time; each call samples the curves and writes local transforms
 * or colours. Applying does not change the clip: what is remembered between calls lives in the
 * caller's bindings, which match the curves by index.
 */
#include "platform/render/AnimationClip.h"

#include <algorithm>
#include <cassert>
#include <cmath>

#include "platform/render/AnimatedColor.h"
#include "platform/scene/SceneObject.h"

namespace orbit {

namespace {

// Stored as x, y, z, w, whereas the Quat constructor takes w first; this and ToQuat must change
// together.
Vec4 FromQuat(Quat q) {
    return Vec4(q.x, q.y, q.z, q.w);
}
Quat ToQuat(Vec4 v) {
    return Quat(v.w, v.x, v.y, v.z);
}

template <typename V, typename F>
std::vector<Keyframe<Vec4>> Widen(std::initializer_list<Keyframe<V>> keys, F widen) {
    std::vector<Keyframe<Vec4>> out;
    out.reserve(keys.size());
    for (const Keyframe<V>& k : keys)
        out.push_back({k.time, widen(k.value)});
    return out;
}

}  // namespace

AnimationClip::AnimationClip(std::string name, float length, bool looping)
    : name_(std::move(name)), length_(length), looping_(looping) {
    assert(length >= 0.0f);
}

// Sample relies on both asserts: it reads the first and last key unchecked and searches by time.
// Keys may share a time, which makes a jump: from that time on the later one counts.
AnimationClip& AnimationClip::AddCurve(std::string path, Channel channel, Ease ease,
                                       std::vector<Keyframe<Vec4>> keys) {
    assert(!keys.empty());
    assert(std::is_sorted(keys.begin(), keys.end(),
                          [](const auto& a, const auto& b) { return a.time < b.time; }));
    curves_.push_back({std::move(path), channel, ease, std::move(keys)});
    return *this;
}

AnimationClip& AnimationClip::Position(std::string path, std::initializer_list<Keyframe<Vec3>> keys,
                                       Ease ease) {
    return AddCurve(std::move(path), Channel::Position, ease,
                    Widen(keys, [](Vec3 v) { return Vec4(v, 0.0f); }));
}

AnimationClip& AnimationClip::Rotation(std::string path, std::initializer_list<Keyframe<Quat>> keys,
                                       Ease ease) {
    return AddCurve(std::move(path), Channel::Rotation, ease, Widen(keys, FromQuat));
}

AnimationClip& AnimationClip::EulerAngles(std::string path,
                                          std::initializer_list<Keyframe<Vec3>> keys, Ease ease) {
    return AddCurve(std::move(path), Channel::EulerAngles, ease,
                    Widen(keys, [](Vec3 v) { return Vec4(v, 0.0f); }));
}

AnimationClip& AnimationClip::Scale(std::string path, std::initializer_list<Keyframe<Vec3>> keys,
                                    Ease ease) {
    return AddCurve(std::move(path), Channel::Scale, ease,
                    Widen(keys, [](Vec3 v) { return Vec4(v, 0.0f); }));
}

AnimationClip& AnimationClip::Color(std::string path, std::initializer_list<Keyframe<Vec4>> keys,
                                    Ease ease) {
    return AddCurve(std::move(path), Channel::Color, ease, Widen(keys, [](Vec4 v) { return v; }));
}

AnimationClip& AnimationClip::Alpha(std::string path, std::initializer_list<Keyframe<float>> keys,
                                    Ease ease) {
    // The alpha fills all four components; Apply reads it back from x.
    return AddCurve(std::move(path), Channel::Alpha, ease,
                    Widen(keys, [](float a) { return Vec4(a); }));
}

AnimationClip& AnimationClip::AddEvent(float time, std::string name) {
    events_.push_back({std::clamp(time, 0.0f, length_), std::move(name)});
    return *this;
}

// With a length of 2, a state time of 5 gives 1 when looping and 2 when not; exactly 2 wraps to 0.
// The early return keeps a zero length out of fmod, which would give NaN.
float AnimationClip::ClipTime(double stateTime) const {
    if (length_ <= 0.0f)
        return 0.0f;
    if (looping_)
        return static_cast<float>(std::fmod(stateTime, double{length_}));
    return static_cast<float>(std::min(stateTime, double{length_}));
}

Vec4 AnimationClip::Sample(const Curve& curve, float time) {
    const auto& keys = curve.keys;
    // Finds the first key strictly later than `time`, so below a.time <= time < b.time holds and
    // the division cannot be by zero.
    auto next = std::upper_bound(keys.begin(), keys.end(), time,
                                 [](float t, const Keyframe<Vec4>& k) { return t < k.time; });
    if (next == keys.begin())
        return keys.front().value;
    if (next == keys.end())
        return keys.back().value;
    const Keyframe<Vec4>& a = *(next - 1);
    const Keyframe<Vec4>& b = *next;
    float u = (time - a.time) / (b.time - a.time);
    // Smoothstep: with keys at 0 and 2 seconds, time 0.5 gives u = 0.25, eased to 0.15625.
    if (curve.ease == Ease::InOut)
        u = u * u * (3.0f - 2.0f * u);
    if (curve.channel == Channel::Rotation)
        return FromQuat(Slerp(ToQuat(a.value), ToQuat(b.value), u));
    return a.value + (b.value - a.value) * u;
}

// Takes one name per turn: "Panel/Title" looks up "Panel", then "Title" below it. Without a slash,
// find gives npos and substr takes the whole rest. A missing child ends the walk with null.
SceneObject* AnimationClip::FindTarget(SceneObject& root, std::string_view path) {
    SceneObject* target = &root;
    while (target && !path.empty()) {
        const size_t slash = path.find('/');
        target = target->Child(path.substr(0, slash));
        path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
    }
    return target;
}

void AnimationClip::Bind(SceneObject& root, std::vector<Binding>& bindings) const {
    // Starts afresh, dropping earlier targets and cached rotations. A curve whose path finds
    // nothing keeps an empty binding, so the indices still line up.
    bindings.assign(curves_.size(), Binding{});
    for (size_t i = 0; i < curves_.size(); ++i)
        if (SceneObject* target = FindTarget(root, curves_[i].path))
            bindings[i].target = target->Handle();
}

// Curves are written in the order they were added, so a later one wins on the same target and
// channel. An Alpha curve must follow a Color curve on the same graphic, since Color overwrites
// all of RGBA.
bool AnimationClip::Apply(std::vector<Binding>& bindings, float time) const {
    assert(bindings.size() == curves_.size() && "bind the clip before applying it");
    bool complete = true;
    for (size_t i = 0; i < curves_.size(); ++i) {
        const Curve& curve = curves_[i];
        Binding& binding = bindings[i];
        SceneObject* target = binding.target.Get();
        if (!target) {
            complete = false;
            continue;
        }
        const Vec4 v = Sample(curve, time);
        Transform& t = target->GetTransform();
        switch (curve.channel) {
            case Channel::Position:
                t.SetLocalPosition(Vec3(v));
                break;
            case Channel::Rotation:
                t.SetLocalRotation(ToQuat(v));
                break;
            case Channel::EulerAngles:
                // Most samples repeat the last (a held key, a still pose): turned once.
                if (!binding.turned || v != binding.euler) {
                    binding.euler = v;
                    binding.rotation = Euler(Vec3(v));
                    // Marks the cache as filled; without it a first sample equal to the default
                    // `euler` would pass for one already converted.
                    binding.turned = true;
                }
                t.SetLocalRotation(binding.rotation);
                break;
            case Channel::Scale:
                t.SetLocalScale(Vec3(v));
                break;
            case Channel::Color:
            case Channel::Alpha:
                if (AnimatedColor* g = target->GetComponent<AnimatedColor>()) {
                    if (curve.channel == Channel::Color)
                        g->AnimatedRgba() = v;
                    else
                        g->AnimatedRgba().w = v.x;
                } else {
                    complete = false;
                }
                break;
        }
    }
    return complete;
}

}  // namespace orbit
