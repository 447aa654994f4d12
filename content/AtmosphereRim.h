#pragma once

#include <memory>

#include "platform/scene/Behaviour.h"

namespace orbit {

class Material;

/// The glow of the air round the menu's planet: a soft ring on a quad at the planet's centre that
/// always faces the camera, so the planet hides its inside and only the halo round the rim shows.
/// Takes the colour of the shown planet's sky.
class AtmosphereRim : public Behaviour {
public:
    void OnCreate() override;
    void OnFrame() override;

private:
    std::shared_ptr<Material> material_;
};

}  // namespace orbit
