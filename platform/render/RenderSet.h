#pragma once

#include <algorithm>
#include <cassert>
#include <vector>

#include "platform/loop/World.h"
#include "platform/render/Camera.h"
#include "platform/render/ContactShadow.h"
#include "platform/render/Light.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/ParticleSystem.h"

namespace orbit {

/// The drawable components of a world's scene, kept up to date as they join and leave it, so the
/// renderer never walks every object. Cameras and lights keep their joining order.
class RenderSet : public WorldSystem {
public:
    explicit RenderSet(World&) {}

    const std::vector<MeshRenderer*>& Renderers() const { return renderers_; }
    const std::vector<ParticleSystem*>& ParticleSystems() const { return particles_; }
    const std::vector<Camera*>& Cameras() const { return cameras_; }
    const std::vector<Light*>& Lights() const { return lights_; }
    const std::vector<ContactShadow*>& Shadows() const { return shadows_; }

    void Add(MeshRenderer& r) { AddSlotted(renderers_, r); }
    void Remove(MeshRenderer& r) { RemoveSlotted(renderers_, r); }
    void Add(ParticleSystem& p) { AddSlotted(particles_, p); }
    void Remove(ParticleSystem& p) { RemoveSlotted(particles_, p); }
    void Add(Camera& c) { cameras_.push_back(&c); }
    void Remove(Camera& c) { std::erase(cameras_, &c); }
    void Add(Light& l) { lights_.push_back(&l); }
    void Remove(Light& l) { std::erase(lights_, &l); }
    void Add(ContactShadow& s) { AddSlotted(shadows_, s); }
    void Remove(ContactShadow& s) { RemoveSlotted(shadows_, s); }

private:
    // Swap-remove through the slot index each member keeps, so leaving costs O(1).
    template <typename T>
    static void AddSlotted(std::vector<T*>& list, T& item) {
        item.slot_ = static_cast<int>(list.size());
        list.push_back(&item);
    }
    template <typename T>
    static void RemoveSlotted(std::vector<T*>& list, T& item) {
        const size_t slot = static_cast<size_t>(item.slot_);
        assert(slot < list.size() && list[slot] == &item);
        list[slot] = list.back();
        list[slot]->slot_ = static_cast<int>(slot);
        list.pop_back();
        item.slot_ = -1;
    }

    std::vector<MeshRenderer*> renderers_;
    std::vector<ParticleSystem*> particles_;
    std::vector<Camera*> cameras_;
    std::vector<Light*> lights_;
    std::vector<ContactShadow*> shadows_;
};

}  // namespace orbit
