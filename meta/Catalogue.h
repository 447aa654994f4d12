#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/scene/Math.h"

namespace orbit {

/// One primitive of a model, placed in the model's frame.
struct Shape {
    enum class Kind { Box, Cylinder, Cone, Sphere, Wheel };
    Kind kind = Kind::Box;
    Vec3 size{1.0f};     ///< box: edges; cylinder and cone: radius, height; sphere: radius; wheel:
                         ///< radius, width (about the X axis)
    float bevel = 0.0f;  ///< box: edges cut back by this much (0: square)
    Vec3 at{0.0f};
    Vec3 turn{0.0f};  ///< Euler angles in degrees
    Vec4 color{1.0f};
    Vec4 rim{0.8f, 0.8f, 0.8f, 1.0f};  ///< wheel: the rim's colour (`color` is the tyre's)
    bool glow = false;                 ///< lit from within (lamps)
};
using Model = std::vector<Shape>;

/// A part of the shop. Pairs (weapons, tires) give the left-hand model; the right one mirrors it.
struct PartEntry {
    int32_t id = 0;
    std::string name;
    float price = 0.0f;
    Model model;
};

/// The kinds of part in the order of `Item::type` 1 to 5, with their names in the catalogue.
inline constexpr std::array<std::string_view, 5> kPartKinds = {"weapons", "headlights", "roofs",
                                                               "bullbars", "tires"};

/// Names of the mount points of every vehicle, in the order of `VehicleEntry::mounts`.
inline constexpr std::array<std::string_view, 9> kMountNames = {
    "Headlight", "Roof", "BullBar", "WeaponL", "WeaponR", "TireBL", "TireBR", "TireFL", "TireFR"};

struct VehicleEntry {
    int32_t id = 0;
    std::string name;
    float price = 0.0f;
    Model model;
    std::array<Vec3, kMountNames.size()> mounts{};
    /// Item ids offered, per kind (index = `Item::type` - 1), in browsing order.
    std::array<std::vector<int32_t>, kPartKinds.size()> parts;
};

struct PlanetEntry {
    std::string name;
    float rotationSpeed = 50.0f;
    float score2Unclock = 0.0f;
    bool fog = false;
    Vec4 ground{1.0f};
    Vec4 patch{1.0f};  ///< colours of the ground's variation; each is `ground` when not given
    Vec4 path{1.0f};
    Vec4 water{1.0f};
    float roughness = 0.0f;
    uint32_t seed = 1;
    std::vector<Vec4> foliage;
    std::vector<std::string> obstacles;  ///< template names
    std::vector<std::string> trees;      ///< template names
    Vec3 skyTop{0.0f};
    Vec3 skyBottom{0.0f};
    Vec3 fogColor{0.0f};
    float fogDensity = 0.0f;
    Vec3 backgroundTop{0.0f};
    Vec3 backgroundBottom{0.0f};
    int stars = 0;
    Model decor;  ///< shown with the planet (its first child)
};

/// What the shop sells and the planets the game is played on: read from a data file at start-up.
struct Catalogue {
    std::vector<PlanetEntry> planets;
    std::array<std::vector<PartEntry>, kPartKinds.size()> parts;
    std::vector<VehicleEntry> vehicles;

    /// The part of kind index `kind` (0 to 4) with item id `id`, or null.
    const PartEntry* Part(size_t kind, int32_t id) const;
};

/// Reads and checks a catalogue. On damage (not JSON, lists and objects nested more than 32 deep,
/// a missing or mistyped field, a number beyond a 32-bit float, a duplicate id, a part id 0
/// outside the tire sets, a price below 0, a size below 0, an empty or unknown part list, a
/// vehicle id that is not its position, a scenery name outside `scenery`) returns nothing and sets
/// `error` to a message naming the entry.
std::optional<Catalogue> ParseCatalogue(std::string_view text,
                                        const std::vector<std::string>& scenery,
                                        std::string& error);
/// As `ParseCatalogue`, from the file at `path`; the message starts with the path.
std::optional<Catalogue> LoadCatalogue(const std::string& path,
                                       const std::vector<std::string>& scenery, std::string& error);

}  // namespace orbit
