/*
 * Turns the loaded catalogue into templates for planets, vehicle parts and vehicles, plus a
 * background picture for each planet. The constructor registers builder functions that refer back
 * to the catalogue's entries, and the helpers above it assemble the objects when a builder runs.
 * Load creates the one shared instance, and Get hands it out, loading it first if needed. Template
 * lists run parallel to the catalogue's own, so an index found in one is used in the other.
 */
#include "content/CatalogueTemplates.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>

#include "content/Library.h"
#include "content/Palette.h"
#include "content/PlanetSurface.h"
#include "core/FauxGravityAttractor.h"
#include "core/Planet.h"
#include "meta/Item.h"
#include "meta/PlanetSky.h"
#include "meta/Vehicle.h"
#include "platform/loop/DataFiles.h"
#include "platform/physics/Collider.h"
#include "platform/render/MeshRenderer.h"

namespace orbit {

namespace {

std::unique_ptr<CatalogueTemplates>& Instance() {
    static std::unique_ptr<CatalogueTemplates> instance;
    return instance;
}

std::vector<std::string> SceneryNames() {
    std::vector<std::string> names;
    const Library& lib = Library::Get();
    for (const Template* t : lib.Obstacles())
        names.push_back(t->Name());
    for (const Template* t : lib.Trees())
        names.push_back(t->Name());
    return names;
}

// Follows the order of the names and searches both lists for each, so a planet may use a tree as
// an obstacle. A name that matches nothing adds nothing.
std::vector<const Template*> SceneryTemplates(const std::vector<std::string>& names) {
    const Library& lib = Library::Get();
    std::vector<const Template*> out;
    for (const std::string& name : names)
        for (const auto& list : {lib.Obstacles(), lib.Trees()})
            for (const Template* t : list)
                if (t->Name() == name)
                    out.push_back(t);
    return out;
}

/// Meshes are shared between every copy of every template with the same shape.
std::shared_ptr<Mesh> MeshOf(const Shape& s) {
    // A wheel's colours are in its vertices.
    const bool wheel = s.kind == Shape::Kind::Wheel;
    // Other shapes get their colour from the material, so colour stays zero in their key: a red
    // and a blue box of one size share a mesh. Anything that changes a mesh's vertices must be
    // part of the key, or the first shape built would be reused for a different one.
    const Vec4 tyre = wheel ? s.color : Vec4(0.0f), rim = wheel ? s.rim : Vec4(0.0f);
    using Key = std::array<float, 13>;
    static std::map<Key, std::shared_ptr<Mesh>> cache;
    // A new key inserts an empty pointer, and the reference lets the switch below fill that slot
    // in the cache.
    auto& mesh = cache[Key{static_cast<float>(s.kind), s.size.x, s.size.y, s.size.z, s.bevel,
                           tyre.x, tyre.y, tyre.z, tyre.w, rim.x, rim.y, rim.z, rim.w}];
    if (!mesh) {
        switch (s.kind) {
            case Shape::Kind::Box:
                mesh = s.bevel > 0.0f ? Mesh::BevelledBox(s.size, s.bevel) : Mesh::Box(s.size);
                break;
            case Shape::Kind::Wheel:
                mesh = Mesh::Wheel(s.size.x, s.size.y, 16, s.color, s.rim);
                break;
            case Shape::Kind::Cylinder:
                mesh = Mesh::Cylinder(s.size.x, s.size.y, 12);
                break;
            case Shape::Kind::Cone:
                mesh = Mesh::Cone(s.size.x, s.size.y, 12);
                break;
            case Shape::Kind::Sphere:
                mesh = Mesh::Icosphere(1, s.size.x);
                break;
        }
    }
    return mesh;
}

/// Builds `model` under `parent`, mirrored across the model's YZ plane for right-hand parts.
void BuildModel(SceneObject& parent, const Model& model, bool mirrored) {
    for (const Shape& s : model) {
        SceneObject& o = parent.AddChild("Shape");
        Vec3 at = s.at;
        Vec3 turn = s.turn;
        // A reflection in x reverses turns about y and z but not about x: position (0.5, 0.2, 0)
        // with turn (10, 30, 0) becomes (-0.5, 0.2, 0) with (10, -30, 0). The mesh itself is not
        // mirrored, only its placement.
        if (mirrored) {
            at.x = -at.x;
            turn.y = -turn.y;
            turn.z = -turn.z;
        }
        o.GetTransform().SetLocalPosition(at);
        o.GetTransform().SetLocalEulerAngles(turn);
        const Vec3 glow = s.glow ? Vec3(s.color) * 0.8f : Vec3(0.0f);
        // White keeps the material from tinting the colours already in the wheel's vertices.
        const Vec4 color = s.kind == Shape::Kind::Wheel ? Vec4(1.0f) : s.color;
        o.AddComponent<MeshRenderer>(MeshOf(s), palette::Get(color, glow));
    }
}

void BuildCataloguePlanet(SceneObject& root, const PlanetEntry& e,
                          const std::shared_ptr<Mesh>& ground) {
    root.SetTag("Planet");
    root.AddComponent<SphereCollider>(Planet::Size());
    root.AddComponent<FauxGravityAttractor>();
    auto& planet = root.AddComponent<Planet>();
    planet.rotationSpeed = e.rotationSpeed;
    planet.score2Unclock = e.score2Unclock;
    planet.fog = e.fog;
    planet.obstaclesPrefab = SceneryTemplates(e.obstacles);
    planet.treesPrefab = SceneryTemplates(e.trees);
    for (const Vec4& c : e.foliage)
        planet.foliageMaterials.push_back(palette::Get(c));
    root.AddComponent<MeshRenderer>(ground, palette::Get(Vec4(1.0f)));
    // The planet's first child is shown only with the planet: its decoration and its sky.
    SceneObject& decor = root.AddChild("Decor");
    auto& sky = decor.AddComponent<PlanetSky>();
    sky.skyTop = e.skyTop;
    sky.skyBottom = e.skyBottom;
    sky.fogColor = e.fogColor;
    sky.fogDensity = e.fogDensity;
    // The menu's background holds as many stars in 256 x 256 pixels as the sky's cells do here.
    sky.stars = std::min(static_cast<float>(e.stars) / 4000.0f, 1.0f);
    sky.groundColor = Vec3(e.ground);
    BuildModel(decor, e.decor, false);
}

/// A vertical gradient with a scatter of stars, the same on every run.
std::shared_ptr<Texture> Background(const PlanetEntry& e) {
    constexpr int kSize = 256;
    std::vector<uint8_t> rgba(kSize * kSize * 4, 255);
    for (int y = 0; y < kSize; ++y) {
        const float t = static_cast<float>(y) / (kSize - 1);  // 0 at the top row
        const Vec3 c = e.backgroundTop * (1.0f - t) + e.backgroundBottom * t;
        for (int x = 0; x < kSize; ++x)
            for (int k = 0; k < 3; ++k)
                rgba[(y * kSize + x) * 4 + k] = static_cast<uint8_t>(Clamp01(c[k]) * 255.0f);
    }
    // Unsigned arithmetic wraps round by design here. The seed alone fixes the sequence, and each
    // star takes three numbers in the order x, y, brightness, so an added or reordered draw would
    // change the whole sky.
    uint32_t state = e.seed * 2654435761u + 1u;
    auto next = [&state] {
        state = state * 1664525u + 1013904223u;
        // The low bits of such a generator repeat after few steps, and the remainders taken below
        // would expose that, so they are dropped.
        return state >> 8;
    };
    for (int s = 0; s < e.stars; ++s) {
        const int x = static_cast<int>(next() % kSize);
        // Stars keep to the upper two thirds, rows 0 to 169.
        const int y = static_cast<int>(next() % (kSize * 2 / 3));
        // The range is 150 to 255, which just fits a byte.
        const auto bright = static_cast<uint8_t>(150 + next() % 106);
        for (int k = 0; k < 3; ++k)
            rgba[(y * kSize + x) * 4 + k] = bright;
    }
    return std::make_shared<Texture>(kSize, kSize, std::move(rgba));
}

void BuildPart(SceneObject& root, const PartEntry& e, int32_t type, bool mirrored) {
    auto& item = root.AddComponent<Item>();
    item.type = type;
    item.id = e.id;
    item.price = e.price;
    BuildModel(root, e.model, mirrored);
}

/// The mount points that the player's driving turns: front wheels steer, back wheels roll.
const char* MountTag(std::string_view mount) {
    if (mount == "TireFL" || mount == "TireFR")
        return "Wheel";
    if (mount == "TireBL" || mount == "TireBR")
        return "BWheel";
    return "Untagged";
}

void BuildVehicle(SceneObject& root, const VehicleEntry& e, const CatalogueTemplates& all) {
    root.SetTag("Vehicle");
    auto& item = root.AddComponent<Item>();
    item.type = item::kVehicle;
    item.id = e.id;
    item.price = e.price;
    auto& outfit = root.AddComponent<Vehicle>();
    outfit.id = e.id;
    // Lists the templates of one part kind in the order of the vehicle's ids; an id absent from
    // the catalogue is skipped. Left and right lists are built from the same ids, so equal
    // positions hold the two halves of one pair. The pointers belong to the CatalogueTemplates
    // object and last only as long as it does.
    auto offered = [&](int32_t type, bool right) {
        const size_t k = static_cast<size_t>(type - 1);
        std::vector<const Template*> list;
        for (int32_t id : e.parts[k])
            for (size_t p = 0; p < all.catalogue.parts[k].size(); ++p)
                if (all.catalogue.parts[k][p].id == id)
                    list.push_back((right ? all.partsRight : all.partsLeft)[k][p].get());
        return list;
    };
    outfit.weaponsLeft = offered(item::kWeapon, false);
    outfit.weaponsRight = offered(item::kWeapon, true);
    outfit.headlights = offered(item::kHeadlight, false);
    outfit.roofs = offered(item::kRoof, false);
    outfit.bullbars = offered(item::kBullbar, false);
    outfit.tiresLeft = offered(item::kTire, false);
    outfit.tiresRight = offered(item::kTire, true);

    SceneObject& frame = root.AddChild("Frame");
    for (size_t m = 0; m < kMountNames.size(); ++m) {
        SceneObject& mount = frame.AddChild(std::string(kMountNames[m]));
        mount.SetTag(MountTag(kMountNames[m]));
        mount.GetTransform().SetLocalPosition(e.mounts[m]);
    }
    BuildModel(root.AddChild("Body"), e.model, false);
}

}  // namespace

// The builders keep references to entries in the catalogue member, and the vehicle builders keep
// this object's address as well. The catalogue's lists must therefore not grow or be replaced
// afterwards, and the object must stay where it was constructed.
CatalogueTemplates::CatalogueTemplates(Catalogue c) : catalogue(std::move(c)) {
    for (const PlanetEntry& e : catalogue.planets) {
        // The surface is made once here and held by the builder, so copies of a planet share one
        // ground mesh.
        auto ground = PlanetSurface(e);
        planets.push_back(std::make_unique<Template>(
            e.name, [&e, ground](SceneObject& root) { BuildCataloguePlanet(root, e, ground); }));
        backgrounds.push_back(Background(e));
    }
    for (size_t k = 0; k < kPartKinds.size(); ++k) {
        // Part types count from 1 and the arrays from 0; BuildVehicle subtracts the 1 again to
        // find the kind.
        const auto type = static_cast<int32_t>(k + 1);
        for (const PartEntry& e : catalogue.parts[k]) {
            // Named as the shop shows them; the right-hand half of a pair is never shown by name.
            partsLeft[k].push_back(std::make_unique<Template>(
                e.name, [&e, type](SceneObject& root) { BuildPart(root, e, type, false); }));
            partsRight[k].push_back(std::make_unique<Template>(
                e.name + " (right)",
                [&e, type](SceneObject& root) { BuildPart(root, e, type, true); }));
        }
    }
    // Vehicles come after the parts because their builders look up the finished part templates.
    for (const VehicleEntry& e : catalogue.vehicles)
        vehicles.push_back(std::make_unique<Template>(
            e.name, [&e, this](SceneObject& root) { BuildVehicle(root, e, *this); }));
}

std::vector<const Template*> CatalogueTemplates::Planets() const {
    std::vector<const Template*> out;
    for (const auto& t : planets)
        out.push_back(t.get());
    return out;
}

std::vector<const Template*> CatalogueTemplates::Vehicles() const {
    std::vector<const Template*> out;
    for (const auto& t : vehicles)
        out.push_back(t.get());
    return out;
}

std::string CatalogueTemplates::Path() {
    return DataFilePath("catalogue.json");
}

// Once an instance exists this returns true without reading the file again or touching the error
// text. A failed load leaves no instance behind, so a later call tries again.
bool CatalogueTemplates::Load(std::string& error) {
    if (Instance())
        return true;
    std::optional<Catalogue> c = LoadCatalogue(Path(), SceneryNames(), error);
    if (!c)
        return false;
    Instance().reset(new CatalogueTemplates(std::move(*c)));
    return true;
}

// A failed load ends the program here, so a caller that wants to handle the error has to call Load
// first.
const CatalogueTemplates& CatalogueTemplates::Get() {
    std::string error;
    if (!Load(error)) {
        std::fprintf(stderr, "orbit-rush: %s\n", error.c_str());
        assert(false && "the catalogue must load before its templates are used");
        std::abort();
    }
    return *Instance();
}

}  // namespace orbit
