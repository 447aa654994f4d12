/*
 * Clamps a group's volume and multiplies it up the parent chain: 0.5 under 0.4 gives 0.2.
 */
#include "platform/audio/MixerGroup.h"

#include "platform/scene/Math.h"

namespace orbit {

void MixerGroup::SetVolume(float volume) {
    volume_ = Clamp01(volume);
}

float MixerGroup::EffectiveVolume() const {
    float v = volume_;
    for (const MixerGroup* g = parent_.get(); g; g = g->parent_.get())
        v *= g->volume_;
    return v;
}

}  // namespace orbit
