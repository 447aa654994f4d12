#pragma once

#include <memory>

#include "meta/Catalogue.h"
#include "platform/render/Mesh.h"

namespace orbit {

/// The visible ground of a catalogue planet: the lumpy sphere of its roughness and seed, each face
/// coloured from its palette by noise (ground, patches, paths and water), the same on every run.
/// Only the look: the planet's collider stays the round sphere that gravity and contacts use.
std::shared_ptr<Mesh> PlanetSurface(const PlanetEntry& planet);

}  // namespace orbit
