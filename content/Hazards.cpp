/*
 * Assembles the falling, flying and standing things of a run on a given scene object: colliders,
 * bodies, meshes, particles, light and sound as needed, and the component that drives them.
 * Library wraps these builders in templates, and some builders point back at other templates
 * there, as the meteor does at its impact. Meshes are function statics, made on the first build
 * and shared by later ones, so altering one alters all its users. Meteor and Rocket get their
 * collider and trail as handles, once those parts exist.
 */
#include "content/Hazards.h"

#include "content/Library.h"
#include "content/Palette.h"
#include "content/ScoreMotion.h"
#include "content/Textures.h"
#include "content/Ui.h"
#include "content/audio/SoundBank.h"
#include "core/PlayerCollision.h"
#include "platform/audio/AudioSource.h"
#include "platform/physics/Collider.h"
#include "platform/physics/RigidBody.h"
#include "platform/render/Animator.h"
#include "platform/render/ContactShadow.h"
#include "platform/render/Light.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/ParticleSystem.h"
#include "platform/ui/RawImage.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "services/CameraShake.h"
#include "world/Crater.h"
#include "world/Meteor.h"
#include "world/Obstacle.h"
#include "world/Rocket.h"

namespace orbit {

namespace {
using palette::Rgb;

// Hangs the mesh on a new child, so a part can be placed and turned without moving the root's
// collider. The child is returned for callers that go on to scale it.
SceneObject& Model(SceneObject& parent, const char* name, std::shared_ptr<Mesh> mesh,
                   std::shared_ptr<Material> material, Vec3 position = Vec3(0),
                   Quat rotation = Identity()) {
    SceneObject& o = parent.AddChild(name);
    o.GetTransform().SetLocalPosition(position);
    o.GetTransform().SetLocalRotation(rotation);
    o.AddComponent<MeshRenderer>(std::move(mesh), std::move(material));
    return o;
}

// Engine gravity is off, so a body made here falls only by forces that other code applies to it.
RigidBody& FreeBody(SceneObject& root, float mass, float drag = 0.0f) {
    RigidBody::Settings s;
    s.mass = mass;
    s.drag = drag;
    s.useGravity = false;
    return root.AddComponent<RigidBody>(s);
}

ParticleSystem& Trail(SceneObject& root, Vec4 start, Vec4 end, float size, float rate) {
    SceneObject& o = root.AddChild("Trail");
    auto& p = o.AddComponent<ParticleSystem>();
    // Particles stay where they were emitted while the root moves on, which draws the streak. At
    // 50 a second, each living 0.6 seconds, about 30 are in the air at once.
    p.simulationSpace = ParticleSystem::Space::World;
    p.startLifetime = 0.6f;
    p.startSize = size;
    p.endSizeScale = 0.2f;
    p.startSpeed = 0.4f;
    p.shape = ParticleSystem::Shape::Sphere;
    p.startColor = start;
    p.endColor = end;
    p.emissionRate = rate;
    return p;
}

void SoundOnSource(SceneObject& root, const char* clip, bool loop, float volume) {
    auto& source = root.AddComponent<AudioSource>();
    source.clip = SoundBank::Get(clip);
    source.loop = loop;
    source.volume = volume;
    // The sound starts with the object, so callers need no call to play it: flight sounds loop,
    // the impact sounds once.
    source.playOnAwake = true;
    source.spatial = true;  // heard where it happens, fading with distance
}

// Common base of obstacles and trees. Only the address of the death effect is kept, so it must
// outlive every object built here, as the library's members do. The centre is in the root's space,
// with the ground at 0: a crate 1 high centred at 0.5 spans 0 to 1.
void Scenery(SceneObject& root, const char* tag, const Template& death, Vec3 colliderSize,
             Vec3 centre) {
    root.SetTag(tag);
    auto& box = root.AddComponent<BoxCollider>(colliderSize);
    box.SetCenter(centre);
    root.AddComponent<PlayerCollision>().deathEffect = &death;
}
}  // namespace

void BuildMeteor(SceneObject& root) {
    root.SetTag("Meteor");
    // Heavy enough that the pull of 100 brings it down in about a second and a half: time to see
    // it coming and steer away.
    FreeBody(root, 3.0f);
    // The same radius as the rock mesh below; change both together, or the meteor hits before or
    // after it appears to touch.
    auto& sphere = root.AddComponent<SphereCollider>(0.6f);
    // Its shadow grows darker as it comes down: where it will land.
    root.AddComponent<ContactShadow>(0.9f, 14.0f).strength = 0.6f;
    static const auto rock = Mesh::Icosphere(1, 0.6f, 0.18f, 11);
    Model(root, "Body", rock, palette::Get(Rgb(120, 60, 40), Vec3(1.0f, 0.35f, 0.05f)));
    ParticleSystem& trail = Trail(root, Rgb(255, 190, 80), Rgb(255, 60, 20, 0), 0.9f, 50.0f);
    auto& glow = root.AddChild("Glow").AddComponent<Light>(Light::Type::Point);
    glow.color = Rgb(255, 150, 60);
    glow.range = 6.0f;
    glow.intensity = 1.5f;
    SoundOnSource(root, "MeteorFall", true, 0.5f);
    auto& meteor = root.AddComponent<Meteor>();
    meteor.explosion = &Library::Get().meteorImpact;
    meteor.sphereCol = root.HandleTo(&sphere);
    // The trail is on a child, so its handle comes from that child, not from the root as the
    // collider's does.
    meteor.trail = trail.Object().HandleTo(&trail);
}

void BuildMeteorImpact(SceneObject& root) {
    FreeBody(root, 1.0f);
    // A trigger: the crater marks the ground but blocks nothing, and stays pinned to the surface.
    root.AddComponent<SphereCollider>(0.2f).SetTrigger(true);
    auto& crater = root.AddComponent<Crater>();
    crater.placeOnSurface = true;
    static const auto pit = Mesh::Cylinder(1.1f, 0.08f, 14);
    Model(root, "Pit", pit, palette::Get(Rgb(70, 50, 40)));
    SceneObject& burst = root.AddChild("Explosion");
    auto& p = burst.AddComponent<ParticleSystem>();
    p.looping = false;
    p.duration = 0.2f;
    p.emissionRate = 0.0f;
    // With a rate of 0 and no looping, this one burst of 40 is all that is emitted.
    p.burstCount = 40;
    p.startLifetime = 0.8f;
    p.startSize = 0.7f;
    p.startSpeed = 6.0f;
    p.shape = ParticleSystem::Shape::Cone;
    p.coneAngle = 60.0f;
    p.startColor = Rgb(255, 200, 90);
    p.endColor = Rgb(120, 40, 20, 0);
    // The cone opens along +Z; turn it to face away from the planet.
    burst.GetTransform().SetLocalRotation(AngleAxis(-90.0f, Vec3(1, 0, 0)));
    SoundOnSource(root, "MeteorExplosion", false, 0.9f);
    root.AddComponent<ShakeOnCreate>().amount = 0.6f;
    auto vanish = std::make_shared<AnimationClip>("Vanish", 0.3f);
    // The clip finds its target by name, so "Pit" must match the child made above. The pit alone
    // shrinks to nothing; the burst is left as it is.
    vanish->Scale("Pit", {{0.0f, Vec3(1.0f)}, {0.3f, Vec3(0.0f)}});
    auto& animator = root.AddComponent<Animator>();
    // Idle has no clip and leaves the crater at full size until the trigger named "Vanish" is set;
    // no transition leads back.
    animator.AddState("Idle");
    animator.AddState("Vanish", vanish);
    animator.SetDefaultState("Idle");
    animator.AddTransition("Idle", "Vanish").WhenTrigger("Vanish");
}

void BuildRock(SceneObject& root) {
    Scenery(root, "Obstacle", Library::Get().obstacleExplosion, Vec3(1.2f, 1.0f, 1.2f),
            Vec3(0, 0.4f, 0));
    root.AddComponent<Obstacle>();
    // Lumpy and squat, with a pebble at its foot: a stone, not a ball.
    static const auto rock = Mesh::Icosphere(1, 0.7f, 0.3f, 5);
    static const auto pebble = Mesh::Icosphere(0, 0.22f, 0.25f, 9);
    Model(root, "Stone", rock, palette::Get(Rgb(130, 125, 135)), Vec3(0, 0.3f, 0), Euler(0, 35, 12))
        .GetTransform()
        .SetLocalScale(Vec3(1.1f, 0.78f, 0.95f));
    Model(root, "Pebble", pebble, palette::Get(Rgb(110, 106, 118)), Vec3(0.55f, 0.08f, 0.35f));
}

void BuildCrate(SceneObject& root) {
    Scenery(root, "Obstacle", Library::Get().obstacleExplosion, Vec3(1.0f), Vec3(0, 0.5f, 0));
    root.AddComponent<Obstacle>();
    static const auto box = Mesh::BevelledBox(Vec3(1.0f), 0.07f);
    // Band and posts stand proud of the box, so their side faces do not share a plane and flicker.
    // The box ends at 0.5, the band at 0.52, and a post, centred at 0.46 with half width 0.07, at
    // 0.53.
    static const auto band = Mesh::BevelledBox(Vec3(1.04f, 0.16f, 1.04f), 0.03f);
    static const auto post = Mesh::BevelledBox(Vec3(0.14f, 1.04f, 0.14f), 0.03f);
    Model(root, "Box", box, palette::Get(Rgb(184, 130, 72)), Vec3(0, 0.5f, 0));
    Model(root, "Band", band, palette::Get(Rgb(120, 80, 40)), Vec3(0, 0.5f, 0));
    for (const float x : {-0.46f, 0.46f})
        for (const float z : {-0.46f, 0.46f})
            Model(root, "Post", post, palette::Get(Rgb(140, 96, 52)), Vec3(x, 0.5f, z));
}

void BuildPineTree(SceneObject& root) {
    // The box is 0.5 wide and the cone 1.5, so the outer foliage can be driven through without a
    // hit. The height of 2.4 matches the cone's top, 0.6 + 1.8.
    Scenery(root, "Tree", Library::Get().treeExplosion, Vec3(0.5f, 2.4f, 0.5f), Vec3(0, 1.2f, 0));
    static const auto trunk = Mesh::Cylinder(0.14f, 0.8f, 6);
    static const auto crown = Mesh::Cone(0.75f, 1.8f, 7);
    Model(root, "Trunk", trunk, palette::Get(Rgb(110, 72, 44)));
    // Each of the four tree builders names one part "Foliage" and gives it the first shared
    // foliage material, while the other parts keep fixed colours.
    Model(root, "Foliage", crown, Library::Get().foliageMaterials[0], Vec3(0, 0.6f, 0));
}

void BuildBirchTree(SceneObject& root) {
    Scenery(root, "Tree", Library::Get().treeExplosion, Vec3(0.4f, 2.6f, 0.4f), Vec3(0, 1.3f, 0));
    static const auto trunk = Mesh::Cylinder(0.1f, 1.7f, 6);
    static const auto crown = Mesh::Icosphere(1, 0.55f, 0.15f, 13);
    static const auto tuft = Mesh::Icosphere(0, 0.35f, 0.1f, 17);
    Model(root, "Trunk", trunk, palette::Get(Rgb(232, 228, 218)));
    Model(root, "Foliage", crown, Library::Get().foliageMaterials[0], Vec3(0, 2.0f, 0))
        .GetTransform()
        .SetLocalScale(Vec3(1.0f, 1.35f, 1.0f));
    Model(root, "Tuft", tuft, palette::Get(Rgb(96, 150, 70)), Vec3(0.3f, 1.35f, 0.1f));
}

void BuildCactus(SceneObject& root) {
    Scenery(root, "Tree", Library::Get().treeExplosion, Vec3(0.5f, 1.8f, 0.5f), Vec3(0, 0.9f, 0));
    static const auto stem = Mesh::BevelledBox(Vec3(0.36f, 1.8f, 0.36f), 0.1f);
    static const auto arm = Mesh::BevelledBox(Vec3(0.22f, 0.6f, 0.22f), 0.07f);
    static const auto elbow = Mesh::BevelledBox(Vec3(0.4f, 0.2f, 0.22f), 0.07f);
    const auto green = palette::Get(Rgb(80, 150, 80));
    Model(root, "Foliage", stem, Library::Get().foliageMaterials[0], Vec3(0, 0.9f, 0));
    // Each elbow bridges stem and arm: the left one runs from x -0.45 to -0.05, past the stem's
    // side at -0.18 and into the arm, which covers -0.49 to -0.27. The right pair is the same,
    // 0.25 higher.
    Model(root, "ArmL", arm, green, Vec3(-0.38f, 1.1f, 0));
    Model(root, "ElbowL", elbow, green, Vec3(-0.25f, 0.85f, 0));
    Model(root, "ArmR", arm, green, Vec3(0.38f, 1.35f, 0));
    Model(root, "ElbowR", elbow, green, Vec3(0.25f, 1.1f, 0));
}

void BuildRoundTree(SceneObject& root) {
    Scenery(root, "Tree", Library::Get().treeExplosion, Vec3(0.5f, 2.0f, 0.5f), Vec3(0, 1.0f, 0));
    static const auto trunk = Mesh::Cylinder(0.16f, 1.0f, 6);
    static const auto crown = Mesh::Icosphere(1, 0.8f, 0.08f, 3);
    Model(root, "Trunk", trunk, palette::Get(Rgb(110, 72, 44)));
    Model(root, "Foliage", crown, Library::Get().foliageMaterials[0], Vec3(0, 1.5f, 0));
}

// With fire set, the burst has more, larger and faster particles in flame colours; without it,
// they are pale dust. Library chooses fire for the player and the animals, and dust for obstacles
// and trees.
void BuildExplosion(SceneObject& root, bool fire) {
    auto& p = root.AddComponent<ParticleSystem>();
    p.looping = false;
    p.duration = 0.1f;
    p.emissionRate = 0.0f;
    p.burstCount = fire ? 60 : 36;
    p.startLifetime = 0.9f;
    p.startSize = fire ? 0.8f : 0.55f;
    p.endSizeScale = 0.3f;
    p.startSpeed = fire ? 5.0f : 3.5f;
    p.shape = ParticleSystem::Shape::Sphere;
    p.simulationSpace = ParticleSystem::Space::World;
    p.startColor = fire ? Rgb(255, 170, 60) : Rgb(240, 240, 230);
    p.endColor = fire ? Rgb(90, 30, 20, 0) : Rgb(140, 140, 140, 0);
    auto& flash = root.AddChild("Flash").AddComponent<Light>(Light::Type::Point);
    flash.color = Rgb(255, 170, 80);
    // A crash shakes hardest; a blast near the player less.
    root.AddComponent<ShakeOnCreate>().amount = fire ? 0.9f : 0.45f;
    flash.range = 5.0f;
    flash.intensity = 2.0f;
}

void BuildRocket(SceneObject& root, bool homing) {
    root.SetTag("Rocket");
    // Launched half a unit above the car's base, inside its body: light enough that the push
    // (20 units per second) takes it clear of the car's front before its collider wakes, heavy
    // enough that the pull brings it down onto the scenery ahead.
    FreeBody(root, 5.0f, 0.3f);
    auto& sphere = root.AddComponent<SphereCollider>(0.25f);
    sphere.SetEnabled(false);
    static const auto tube = Mesh::Cylinder(0.12f, 0.6f, 8);
    static const auto tip = Mesh::Cone(0.13f, 0.25f, 8);
    const auto paint = palette::Get(homing ? Rgb(250, 200, 60) : Rgb(235, 235, 240));
    // Laid along +Z: the rocket flies nose first wherever it is turned.
    Model(root, "Tube", tube, paint, Vec3(0, 0, -0.3f), AngleAxis(90, Vec3(1, 0, 0)));
    // The quarter turn takes a mesh's +Y to +Z. The tube, 0.6 long, runs from -0.3 to 0.3, and the
    // tip begins where it ends.
    Model(root, "Tip", tip, palette::Get(Rgb(220, 60, 50)), Vec3(0, 0, 0.3f),
          AngleAxis(90, Vec3(1, 0, 0)));
    ParticleSystem& trail = Trail(root, Rgb(255, 240, 200), Rgb(160, 160, 170, 0), 0.35f, 60.0f);
    SoundOnSource(root, "RocketFly", true, 0.4f);
    auto& rocket = root.AddComponent<Rocket>();
    rocket.sphereCol = root.HandleTo(&sphere);
    rocket.trail = trail.Object().HandleTo(&trail);
    rocket.rocketNotifierPrefab = &Library::Get().rocketNotifier;
    rocket.isTrageted = homing;
}

void BuildRocketNotifier(SceneObject& root) {
    auto& rect = root.AddComponent<RectTransform>();
    rect.SetAnchorsAndPivot(Vec2(0.0f));
    // Set after the call above, which also sets the pivot and would overwrite this one. The arrow
    // is then placed by the middle of its bottom edge, measured from its parent's bottom left
    // corner.
    rect.pivot = Vec2(0.5f, 0.0f);
    rect.sizeDelta = Vec2(70.0f);
    auto& image = root.AddComponent<RawImage>();
    image.texture = textures::ArrowUp();
    image.color = Rgb(255, 70, 50, 230);
}

void BuildScorePopup(SceneObject& root) {
    auto& rect = root.AddComponent<RectTransform>();
    rect.sizeDelta = Vec2(400.0f, 60.0f);
    Text& text = ui::Label(root, "", 44, Rgb(255, 225, 90));
    text.font = Font::Use::Display;
    text.richText = false;
    // It pops in, rises and fades out during its one second.
    root.AddComponent<RiseOnScreen>();
    auto clip = std::make_shared<AnimationClip>("Pop", 1.0f);
    // The size overshoots, from 0.6 to 1.25, and settles at 1 by 0.3 seconds; the text stays
    // opaque until 0.6 and is clear at 1.
    clip->Scale("", {{0.0f, Vec3(0.6f)}, {0.15f, Vec3(1.25f)}, {0.3f, Vec3(1.0f)}});
    clip->Alpha("", {{0.0f, 1.0f}, {0.6f, 1.0f}, {1.0f, 0.0f}});
    auto& animator = root.AddComponent<Animator>();
    animator.AddState("Pop", clip);
    animator.SetDefaultState("Pop");
}

}  // namespace orbit
