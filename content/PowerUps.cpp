#include "content/PowerUps.h"

#include "content/Library.h"
#include "content/Palette.h"
#include "content/PickupBurst.h"
#include "content/Textures.h"
#include "content/audio/SoundBank.h"
#include "platform/physics/Collider.h"
#include "platform/render/ContactShadow.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/ParticleSystem.h"
#include "platform/ui/Language.h"
#include "services/CustomizablePowerUp.h"
#include "services/ScaleParticles.h"

namespace orbit {

namespace {
using palette::Rgb;

// Each power-up has its own colour and its own symbol, so that they can be told apart by shape
// as well as by colour.
const Vec4 kCoinGold = Rgb(255, 200, 40);
const Vec4 kInvisibleBlue = Rgb(90, 200, 255);
const Vec4 kTargetRed = Rgb(255, 80, 50);
const Vec4 kDoubleViolet = Rgb(200, 110, 255);

SceneObject& Part(SceneObject& parent, const char* name, std::shared_ptr<Mesh> mesh,
                  Vec3 position = Vec3(0), Quat rotation = Identity()) {
    SceneObject& o = parent.AddChild(name);
    o.GetTransform().SetLocalPosition(position);
    o.GetTransform().SetLocalRotation(rotation);
    o.AddComponent<MeshRenderer>(std::move(mesh), palette::Get(Vec4(1)));
    return o;
}

/// Specks thrown out all round that fade as they go.
ParticleSystem& Specks(SceneObject& o, Vec4 color, float lifetime, float speed, float rate) {
    auto& p = o.AddComponent<ParticleSystem>();
    p.shape = ParticleSystem::Shape::Sphere;
    p.simulationSpace = ParticleSystem::Space::World;
    p.startLifetime = lifetime;
    p.startSpeed = speed;
    p.emissionRate = rate;
    p.startColor = color;
    p.endColor = Vec4(Vec3(color), 0.0f);
    return p;
}

/// A timed power-up: a bubble round a spinning cage with its symbol inside, sparkles and a light
/// of its colour.
CustomizablePowerUp& TimedPowerUp(SceneObject& root, const char* name, Vec4 color,
                                  const Template& symbol, const char* gaugeName,
                                  const std::shared_ptr<Texture>& gaugeSymbol) {
    const Library& lib = Library::Get();
    auto& p = root.AddComponent<CustomizablePowerUp>();
    p.powerUpName = name;
    p.isTakeable = true;
    p.pickUpSound = SoundBank::Get("PowerUp");
    p.externHull = &lib.powerUpBubble;
    p.externHullRotSpeed = 30.0f;
    p.externHullMaterial = palette::Get(Vec4(Vec3(color), 0.3f));
    p.internHull = &lib.powerUpCage;
    p.internHullRotSpeed = 70.0f;
    p.internHullIsReverse = true;
    p.internHullMaterial = palette::Get(Vec4(Vec3(color), 0.25f));
    p.item = &symbol;
    p.itemRotSpeed = 120.0f;
    p.itemMaterial = palette::Get(color, Vec3(color) * 0.6f);
    p.effect = &lib.sparkles;
    p.effectRotSpeed = 45.0f;
    p.lightColor = color;
    p.gaugeName = gaugeName;
    p.gaugeSymbol = gaugeSymbol;
    root.AddComponent<ContactShadow>(0.7f, 3.0f);
    return p;
}
}  // namespace

void BuildCoin(SceneObject& root) {
    auto& p = root.AddComponent<CustomizablePowerUp>();
    p.powerUpName = "Coin";
    p.isTakeable = true;
    p.pickUpSound = SoundBank::Get("Coin");
    p.externHull = &Library::Get().coinHull;
    p.externHullRotSpeed = 180.0f;
    p.externHullMaterial = palette::Get(kCoinGold, Vec3(0.35f, 0.25f, 0.0f));
    p.lightColor = kCoinGold;
    p.lightIntensity = 2.0f;
    p.lightRange = 3.0f;
    root.AddComponent<ContactShadow>(0.45f, 3.0f);
}

void BuildInvisiblePowerUp(SceneObject& root) {
    const Library& lib = Library::Get();
    TimedPowerUp(root, "Invisible", kInvisibleBlue, lib.invisibleSymbol, N_("Invisible"),
                 textures::InvisibleIcon())
        .specialPrefab = &lib.invisibleAura;
}

void BuildTargetPowerUp(SceneObject& root) {
    const Library& lib = Library::Get();
    TimedPowerUp(root, "Target", kTargetRed, lib.targetSymbol, N_("Homing rockets"),
                 textures::TargetIcon())
        .specialPrefab = &lib.homingRocket;
}

void BuildDoublePowerUp(SceneObject& root) {
    TimedPowerUp(root, "Double", kDoubleViolet, Library::Get().doubleSymbol, N_("Double points"),
                 textures::DoubleIcon());
}

void BuildCoinHull(SceneObject& root) {
    // The trigger reaches down to the ground, so the car's body meets it.
    root.AddComponent<SphereCollider>(0.6f).SetTrigger(true);
    root.AddComponent<PickupBurst>();
    // A raised rim round a stamped face (the face's darker rays), its axle along x: the spin about
    // z flips it over and over.
    static const auto disc = Mesh::Wheel(0.32f, 0.1f, 20, Vec4(1.0f), Vec4(0.92f, 0.92f, 0.92f, 1));
    Part(root, "Coin", disc);
}

void BuildPowerUpBubble(SceneObject& root) {
    root.AddComponent<SphereCollider>(0.6f).SetTrigger(true);
    root.AddComponent<PickupBurst>();
    static const auto bubble = Mesh::Icosphere(2, 0.55f);
    Part(root, "Bubble", bubble);
}

void BuildPowerUpCage(SceneObject& root) {
    static const auto cage = Mesh::Icosphere(0, 0.4f);
    Part(root, "Cage", cage);
}

void BuildSparkles(SceneObject& root) {
    // ScaleParticles sizes the sparkles from this scale: 0.1 x sqrt(3), about 0.17 units.
    root.GetTransform().SetLocalScale(Vec3(0.1f));
    Specks(root, Rgb(255, 255, 230), 0.8f, 0.6f, 12.0f).endSizeScale = 0.2f;
    root.AddComponent<ScaleParticles>();
}

void BuildInvisibleSymbol(SceneObject& root) {
    // An eye: a ring round a pupil.
    static const auto ring = Mesh::Torus(0.2f, 0.05f, 16, 8);
    static const auto pupil = Mesh::Icosphere(1, 0.09f);
    Part(root, "Ring", ring, Vec3(0), AngleAxis(90, Vec3(1, 0, 0)));
    Part(root, "Pupil", pupil);
}

void BuildTargetSymbol(SceneObject& root) {
    // A small rocket standing on its tail.
    static const auto tube = Mesh::Cylinder(0.08f, 0.32f, 8);
    static const auto tip = Mesh::Cone(0.09f, 0.16f, 8);
    static const auto fin = Mesh::Box(Vec3(0.3f, 0.1f, 0.04f));
    Part(root, "Tube", tube, Vec3(0, -0.24f, 0));
    Part(root, "Tip", tip, Vec3(0, 0.08f, 0));
    Part(root, "Fins", fin, Vec3(0, -0.2f, 0));
}

void BuildDoubleSymbol(SceneObject& root) {
    // Two of a kind: a pair of cubes.
    static const auto cube = Mesh::Box(Vec3(0.19f));
    Part(root, "Left", cube, Vec3(-0.14f, 0, 0), AngleAxis(45, Vec3(0, 0, 1)));
    Part(root, "Right", cube, Vec3(0.14f, 0, 0), AngleAxis(45, Vec3(0, 0, 1)));
}

void BuildInvisibleAura(SceneObject& root) {
    // The gauge's clean-up removes everything tagged "PowerUp".
    root.SetTag("PowerUp");
    static const auto shell = Mesh::Icosphere(2, 1.2f);
    SceneObject& o = root.AddChild("Shell");
    o.AddComponent<MeshRenderer>(shell, palette::Get(Vec4(Vec3(kInvisibleBlue), 0.25f)));
    Specks(root, kInvisibleBlue, 0.6f, 0.8f, 30.0f).startSize = 0.15f;
}

}  // namespace orbit
