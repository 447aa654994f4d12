/*
 * Assembles three wandering animals and a chasing vehicle from primitive meshes, adding physics,
 * sound, animation and behaviour to a root object that the caller supplies. An animal builder
 * states its species' numbers, has MakeLook turn them into a leg mesh and three gaits, lets
 * Animal4 put together the common skeleton, and hangs its own shapes on the body joint it gets
 * back. Clips find what they move by child path, so joint names must match the strings used in the
 * clips. Meshes, clips and species data are function-local statics, created on the first build and
 * shared by later ones, while objects and components are created on each call.
 */
#include "content/Creatures.h"

#include <algorithm>

#include "content/Library.h"
#include "content/Palette.h"
#include "content/audio/SoundBank.h"
#include "core/FauxGravityBody.h"
#include "core/Planet.h"
#include "core/PlayerCollision.h"
#include "platform/audio/AudioSource.h"
#include "platform/physics/Collider.h"
#include "platform/physics/RigidBody.h"
#include "platform/render/Animator.h"
#include "platform/render/ContactShadow.h"
#include "platform/render/Light.h"
#include "platform/render/MeshRenderer.h"
#include "platform/scene/NavigationAgent.h"
#include "world/Animal.h"
#include "world/AnimationControl.h"
#include "world/Enemy.h"

namespace orbit {

namespace {
using palette::Rgb;

// Hangs one coloured mesh under `parent`, with position, rotation and scale all local to it. It
// adds no collider, so a shape changes the look only; contact is decided by the box on the root.
// The child is returned so that a caller can still adjust it, as the enemy's lamps do.
SceneObject& Part(SceneObject& parent, const char* name, std::shared_ptr<Mesh> mesh, Vec4 color,
                  Vec3 position, Quat rotation = Identity(), Vec3 scale = Vec3(1.0f)) {
    SceneObject& o = parent.AddChild(name);
    o.GetTransform().SetLocalPosition(position);
    o.GetTransform().SetLocalRotation(rotation);
    o.GetTransform().SetLocalScale(scale);
    o.AddComponent<MeshRenderer>(std::move(mesh), palette::Get(color));
    return o;
}

/// An empty joint under `parent` at `position`, for parts that the animation turns.
SceneObject& Joint(SceneObject& parent, const char* name, Vec3 position) {
    SceneObject& j = parent.AddChild(name);
    j.GetTransform().SetLocalPosition(position);
    return j;
}

/// What sets one animal apart from another.
struct Species {
    // x is the width, y the height and z the length, with the head towards +Z. The centre of the
    // body stands at legLength + body.y / 2, for the sheep 0.26 + 0.21 = 0.47.
    Vec3 body;        ///< size of the body's box
    float legLength;  ///< from hip to hoof
    float legWidth;
    Vec4 coat;
    Vec4 legColor;
    const char* sound;  ///< its running sound
    float minSpeed;
    float maxSpeed;
    float minWaitTime;
    float maxWaitTime;
    // MakeLook uses the full angle for running and half of it for walking, so the sheep's 30 gives
    // 15 at a walk.
    float stride;  ///< how far the legs swing, degrees at a run
};

// The order matters beyond the names: MakeLook picks the swing direction by index and Animal4
// pairs the same index with a hip position. Reordering this list alone would put names on the
// wrong corners.
constexpr const char* kLegs[] = {"LegFL", "LegFR", "LegBL", "LegBR"};

/// What every animal of a kind shares, made once: its leg and its three gaits. Walking swings the
/// legs in diagonal pairs; running swings them twice as fast and twice as far, front and back pairs
/// together, and the body bounds; idle stands still and lowers the head to graze.
struct Look {
    std::shared_ptr<Mesh> leg;
    std::shared_ptr<const AnimationClip> idle, walk, run;
};

// Keys body height and the angles of body, head and legs in all three clips, even where a value
// stays constant. Each gait thus sets these itself and does not depend on the pose that the
// previous one left behind.
Look MakeLook(const Species& s) {
    // Must agree with the height Animal4 gives the "Body" joint: the position keys below are full
    // local positions, not offsets, so a different value would make the body jump once a clip
    // plays.
    const float bodyY = s.legLength + s.body.y * 0.5f;
    const float walk = s.stride * 0.5f;
    // The gaits repeat, so each moving track ends at the clip's full length with the value it
    // began with; otherwise the pose would snap at the seam.
    auto walkClip = std::make_shared<AnimationClip>("Walk", 0.8f, true);
    auto runClip = std::make_shared<AnimationClip>("Run", 0.4f, true);
    auto idleClip = std::make_shared<AnimationClip>("Idle", 3.0f, true);
    for (int leg = 0; leg < 4; ++leg) {
        // Front left (0) and back right (3) swing together, against front right (1) and back left
        // (2).
        const float walkSign = (leg == 0 || leg == 3) ? 1.0f : -1.0f;
        const float runSign = leg < 2 ? 1.0f : -1.0f;
        const Vec3 w = Vec3(walk * walkSign, 0, 0);
        const Vec3 r = Vec3(s.stride * runSign, 0, 0);
        // Half a cycle takes a leg from one extreme to the other. The sheep's front left leg goes
        // 15, -15, 15 degrees at 0, 0.4 and 0.8 seconds.
        walkClip->EulerAngles(kLegs[leg], {{0.0f, w}, {0.4f, -w}, {0.8f, w}}, Ease::InOut);
        runClip->EulerAngles(kLegs[leg], {{0.0f, r}, {0.2f, -r}, {0.4f, r}}, Ease::InOut);
        // A single key at zero holds the leg straight for the whole clip.
        idleClip->EulerAngles(kLegs[leg], {{0.0f, Vec3(0)}});
    }
    const Vec3 rest(0, bodyY, 0);
    const Vec3 bob(0, 0.03f, 0);
    // The body rises twice per cycle, at 0.2 and 0.6, midway between the moments when the legs are
    // at their extremes.
    walkClip->Position(
        "Body", {{0.0f, rest}, {0.2f, rest + bob}, {0.4f, rest}, {0.6f, rest + bob}, {0.8f, rest}});
    // The same two rises in half the time and three times as high: 0.09 instead of 0.03.
    runClip->Position("Body", {{0.0f, rest},
                               {0.1f, rest + bob * 3.0f},
                               {0.2f, rest},
                               {0.3f, rest + bob * 3.0f},
                               {0.4f, rest}});
    // A positive turn about X dips the +Z end, so the body rocks from 6 degrees nose up to 6
    // degrees nose down and back, in time with the leg pairs.
    runClip->EulerAngles("Body",
                         {{0.0f, Vec3(-6, 0, 0)}, {0.2f, Vec3(6, 0, 0)}, {0.4f, Vec3(-6, 0, 0)}});
    walkClip->EulerAngles("Body", {{0.0f, Vec3(0)}});
    idleClip->Position("Body", {{0.0f, rest}});
    idleClip->EulerAngles("Body", {{0.0f, Vec3(0)}});
    walkClip->EulerAngles("Body/Head", {{0.0f, Vec3(0)}, {0.4f, Vec3(8, 0, 0)}, {0.8f, Vec3(0)}});
    // Negative, so the head is carried 10 degrees up for the whole run.
    runClip->EulerAngles("Body/Head", {{0.0f, Vec3(-10, 0, 0)}});
    // The head goes down within 0.6 seconds, stays at 40 degrees until 2.2, is up again at 2.8 and
    // rests until the loop restarts at 3.0.
    idleClip->EulerAngles("Body/Head",
                          {{0.0f, Vec3(0)},
                           {0.6f, Vec3(40, 0, 0)},
                           {2.2f, Vec3(40, 0, 0)},
                           {2.8f, Vec3(0)},
                           {3.0f, Vec3(0)}},
                          Ease::InOut);
    // One flick from side to side in the first second, then the tail is held still; the repeated
    // value at 3.0 keeps the seam smooth.
    idleClip->EulerAngles("Body/Tail", {{0.0f, Vec3(0, -25, 0)},
                                        {0.5f, Vec3(0, 25, 0)},
                                        {1.0f, Vec3(0, -25, 0)},
                                        {3.0f, Vec3(0, -25, 0)}});
    // Filled by position in the order of Look's members: leg, idle, walk, run. The three clips
    // have the same type, so swapping two of them would still compile.
    return {Mesh::Box(Vec3(s.legWidth, s.legLength, s.legWidth)), idleClip, walkClip, runClip};
}

/// The parts every animal shares: tag, body, collider, hold on the planet, contact rules, running
/// sound, legs and gaits, and its wandering. Returns the body, for the species' own parts.
SceneObject& Animal4(SceneObject& root, const Species& s, const Look& look) {
    root.SetTag("Animal");
    // World gravity is off because FauxGravityBody provides the hold on the planet, and rotation
    // is frozen so that collisions cannot tip the animal over.
    RigidBody::Settings body;
    body.mass = 1.0f;
    body.drag = 1.0f;  // a push from the car dies away
    body.useGravity = false;
    body.freezeRotation = true;
    root.AddComponent<RigidBody>(body);
    const float bodyY = s.legLength + s.body.y * 0.5f;
    const float height = s.legLength + s.body.y;
    // One box covers legs and body, standing on the root's origin at hoof level. For the sheep it
    // is 0.68 high with its centre at 0.34. Head and tail are not counted in, so they reach out of
    // it.
    auto& box = root.AddComponent<BoxCollider>(Vec3(s.body.x, height, s.body.z));
    box.SetCenter(Vec3(0, height * 0.5f, 0));
    root.AddComponent<FauxGravityBody>();
    root.AddComponent<PlayerCollision>().deathEffect = &Library::Get().animalExplosion;
    root.AddComponent<ContactShadow>(std::max(s.body.x, s.body.z) * 0.75f);
    auto& sound = root.AddComponent<AudioSource>();
    sound.clip = SoundBank::Get(s.sound);
    sound.loop = true;
    sound.volume = 0.35f;
    sound.spatial = true;

    SceneObject& torso = Joint(root, "Body", Vec3(0, bodyY, 0));
    // Hips sit inside the body's outline, at 0.32 of the width and 0.36 of the length from the
    // centre. For the sheep that is 0.16 of a half width of 0.25, and 0.259 of a half length of
    // 0.36.
    const float x = s.body.x * 0.32f;
    const float z = s.body.z * 0.36f;
    const Vec3 hips[] = {
        {-x, s.legLength, z}, {x, s.legLength, z}, {-x, s.legLength, -z}, {x, s.legLength, -z}};
    // The hips are children of the root and not of "Body", so the body's bounce and rocking do not
    // lift the feet. This is also why the clips address the legs without a "Body/" prefix.
    for (int leg = 0; leg < 4; ++leg) {
        // The leg turns at the hip: its pivot is there and the leg hangs below it.
        SceneObject& hip = root.AddChild(kLegs[leg]);
        hip.GetTransform().SetLocalPosition(hips[leg]);
        // The box is centred on its own origin, so it is lowered by half its length: its top meets
        // the hip and its bottom ends at height 0.
        Part(hip, "Leg", look.leg, s.legColor, Vec3(0, -s.legLength * 0.5f, 0));
    }
    // The three states follow the three boolean parameters, one on at a time.
    auto& animator = root.AddComponent<Animator>();
    animator.AddState("Idle", look.idle);
    animator.AddState("Walk", look.walk);
    animator.AddState("Run", look.run);
    // The string in WhenBool is the parameter, not the state. The two coincide for "Idle" only;
    // the others are "isWalking" and "isRunning".
    animator.AddAnyStateTransition("Idle").WhenBool("Idle", true);
    animator.AddAnyStateTransition("Walk").WhenBool("isWalking", true);
    animator.AddAnyStateTransition("Run").WhenBool("isRunning", true);
    root.AddComponent<AnimationControl>();
    auto& animal = root.AddComponent<Animal>();
    animal.minSpeed = s.minSpeed;
    animal.maxSpeed = s.maxSpeed;
    animal.minWaitTime = s.minWaitTime;
    animal.maxWaitTime = s.maxWaitTime;
    return torso;
}

}  // namespace

// The body is a ball of wool in place of a box, while the collider still follows the box size in
// the species data.
void BuildSheep(SceneObject& root) {
    static const Species s{.body = Vec3(0.5f, 0.42f, 0.72f),
                           .legLength = 0.26f,
                           .legWidth = 0.09f,
                           .coat = Rgb(240, 238, 228),
                           .legColor = Rgb(60, 56, 60),
                           .sound = "SheepRun",
                           .minSpeed = 0.6f,
                           .maxSpeed = 2.4f,
                           .minWaitTime = 1.5f,
                           .maxWaitTime = 4.0f,
                           .stride = 30.0f};
    static const Look look = MakeLook(s);
    SceneObject& body = Animal4(root, s, look);
    static const auto wool = Mesh::Icosphere(1, 0.3f, 0.14f, 17);
    // The uneven scale stretches the ball along Z, the long side of the body, and flattens it a
    // little.
    Part(body, "Wool", wool, s.coat, Vec3(0), Identity(), Vec3(0.95f, 0.8f, 1.3f));
    // "Head" has to sit directly under the body for the clips' path "Body/Head" to reach it; the
    // same goes for "Tail" below.
    SceneObject& neck = Joint(body, "Head", Vec3(0, 0.08f, 0.34f));
    static const auto head = Mesh::Box(Vec3(0.2f, 0.22f, 0.28f));
    static const auto ear = Mesh::Box(Vec3(0.14f, 0.04f, 0.07f));
    const Vec4 face = Rgb(50, 46, 50);
    // Set forward of the joint, from 0.02 behind it to 0.26 ahead, so the head swings down from
    // the neck when grazing and does not spin about its own middle.
    Part(neck, "Face", head, face, Vec3(0, 0.02f, 0.12f));
    Part(neck, "EarL", ear, face, Vec3(-0.14f, 0.08f, 0.06f));
    Part(neck, "EarR", ear, face, Vec3(0.14f, 0.08f, 0.06f));
    SceneObject& tail = Joint(body, "Tail", Vec3(0, 0.05f, -0.36f));
    static const auto tuft = Mesh::Icosphere(0, 0.08f);
    Part(tail, "Tuft", tuft, s.coat, Vec3(0, 0, -0.03f));
}

// The quickest of the three animals, with the shortest waits and the widest stride. Its torso mesh
// is made from the species' body size, so it lines up with the collider.
void BuildFox(SceneObject& root) {
    static const Species s{.body = Vec3(0.28f, 0.26f, 0.7f),
                           .legLength = 0.24f,
                           .legWidth = 0.06f,
                           .coat = Rgb(226, 110, 36),
                           .legColor = Rgb(50, 32, 26),
                           .sound = "FoxRun",
                           .minSpeed = 1.5f,
                           .maxSpeed = 4.5f,
                           .minWaitTime = 0.5f,
                           .maxWaitTime = 2.0f,
                           .stride = 45.0f};
    static const Look look = MakeLook(s);
    SceneObject& body = Animal4(root, s, look);
    static const auto torso = Mesh::Box(s.body);
    static const auto chest = Mesh::Box(Vec3(0.22f, 0.1f, 0.3f));
    const Vec4 white = Rgb(248, 244, 236);
    Part(body, "Torso", torso, s.coat, Vec3(0));
    // Reaches down to -0.15 while the torso ends at -0.13, so the white shows as a thin layer
    // beneath and the rest is buried in the body.
    Part(body, "Chest", chest, white, Vec3(0, -0.1f, 0.18f));
    SceneObject& neck = Joint(body, "Head", Vec3(0, 0.12f, 0.34f));
    static const auto head = Mesh::Box(Vec3(0.24f, 0.2f, 0.22f));
    static const auto snout = Mesh::Cone(0.07f, 0.18f, 6);
    static const auto ear = Mesh::Cone(0.05f, 0.12f, 4);
    Part(neck, "Face", head, s.coat, Vec3(0, 0, 0.08f));
    // Cones stand along +Y; a quarter turn about X points them forward.
    Part(neck, "Snout", snout, white, Vec3(0, -0.03f, 0.18f), AngleAxis(90, Vec3(1, 0, 0)));
    Part(neck, "EarL", ear, s.legColor, Vec3(-0.07f, 0.09f, 0.05f));
    Part(neck, "EarR", ear, s.legColor, Vec3(0.07f, 0.09f, 0.05f));
    SceneObject& tail = Joint(body, "Tail", Vec3(0, 0.06f, -0.34f));
    // A brush held out behind and a little down, thickest at its white end: the cone's tip points
    // back into the body.
    static const auto brush = Mesh::Cone(0.1f, 0.42f, 6);
    static const auto tip = Mesh::Icosphere(0, 0.1f);
    // The cone's base goes here. Tilted by 70 degrees, its 0.42 length runs 0.42 * cos 70 = 0.14
    // up and 0.42 * sin 70 = 0.39 forward, which brings the tip back to the tail joint. Change
    // angle, length and this point together.
    const Vec3 end(0, -0.14f, -0.39f);
    Part(tail, "Brush", brush, s.coat, end, AngleAxis(70, Vec3(1, 0, 0)));
    Part(tail, "Tip", tip, white, end);
}

void BuildPig(SceneObject& root) {
    static const Species s{.body = Vec3(0.46f, 0.4f, 0.74f),
                           .legLength = 0.18f,
                           .legWidth = 0.1f,
                           .coat = Rgb(240, 160, 170),
                           .legColor = Rgb(200, 120, 130),
                           .sound = "PigRun",
                           .minSpeed = 0.8f,
                           .maxSpeed = 2.8f,
                           .minWaitTime = 2.0f,
                           .maxWaitTime = 5.0f,
                           .stride = 35.0f};
    static const Look look = MakeLook(s);
    SceneObject& body = Animal4(root, s, look);
    static const auto barrel = Mesh::Cylinder(0.22f, 0.74f, 10);
    // The barrel stands along +Y; laid over onto +Z and centred on the body.
    const Quat lying = AngleAxis(90, Vec3(1, 0, 0));
    // The cylinder grows from its base, so starting at -0.37 it ends at +0.37, the body's full
    // length of 0.74.
    Part(body, "Barrel", barrel, s.coat, Vec3(0, 0, -0.37f), lying);
    SceneObject& neck = Joint(body, "Head", Vec3(0, 0.04f, 0.34f));
    static const auto head = Mesh::Box(Vec3(0.3f, 0.28f, 0.22f));
    static const auto snout = Mesh::Cylinder(0.08f, 0.08f, 8);
    static const auto ear = Mesh::Cone(0.06f, 0.1f, 4);
    Part(neck, "Face", head, s.coat, Vec3(0, 0, 0.08f));
    // The face ends at 0.19 and the snout runs from 0.18 to 0.26, so 0.01 is sunk in to leave no
    // gap.
    Part(neck, "Snout", snout, s.legColor, Vec3(0, -0.03f, 0.18f), lying);
    // Opposite angles make the ears mirror images, each leaning towards the middle of the head.
    Part(neck, "EarL", ear, s.legColor, Vec3(-0.1f, 0.13f, 0.06f), AngleAxis(-20, Vec3(0, 0, 1)));
    Part(neck, "EarR", ear, s.legColor, Vec3(0.1f, 0.13f, 0.06f), AngleAxis(20, Vec3(0, 0, 1)));
    SceneObject& tail = Joint(body, "Tail", Vec3(0, 0.08f, -0.38f));
    static const auto curl = Mesh::Torus(0.05f, 0.015f, 10, 4);
    Part(tail, "Curl", curl, s.legColor, Vec3(0, 0, -0.04f), lying);
}

// Unlike the animals it has no joints for a body or head: the shapes hang on the root, and only
// the wheels are animated.
void BuildEnemy(SceneObject& root) {
    // Touching it ends the run like touching an obstacle, and a rocket blows it up like one.
    root.SetTag("Obstacle");
    // The enemy keeps addresses of the library's rocket and explosion, so the library has to
    // outlive every enemy built here.
    const Library& lib = Library::Get();
    RigidBody::Settings body;
    body.isKinematic = true;
    body.useGravity = false;
    root.AddComponent<RigidBody>(body);
    // Spans heights 0.15 to 1.05, clear of the ground. The cab's top, the roll bar and the outer
    // part of the wheels lie outside it.
    auto& box = root.AddComponent<BoxCollider>(Vec3(1.5f, 0.9f, 2.4f));
    box.SetCenter(Vec3(0, 0.6f, 0));
    // The surface is a sphere about the world's origin, so the planet has to be centred there for
    // the agent to stay on the ground.
    root.AddComponent<NavigationAgent>(NavigationSurface::Sphere(Vec3(0.0f), Planet::Size()));
    auto& enemy = root.AddComponent<Enemy>();
    enemy.rocketPrefab = &lib.rocket;
    // Kinematic: it drives through scenery instead of being stopped by it, and it is pinned to
    // the ground rather than pulled, after it has moved.
    root.AddComponent<FauxGravityBody>().placeOnSurface = true;
    root.AddComponent<PlayerCollision>().deathEffect = &lib.playerExplosion;
    root.AddComponent<ContactShadow>(1.4f);
    auto& engine = root.AddComponent<AudioSource>();
    engine.clip = SoundBank::Get("EnemyEngine");
    engine.loop = true;
    engine.volume = 0.6f;
    engine.playOnAwake = true;
    engine.spatial = true;  // heard coming, louder as it nears

    const Vec4 paint = Rgb(84, 44, 128);
    const Vec4 metal = Rgb(150, 150, 160);
    static const auto chassis = Mesh::BevelledBox(Vec3(1.3f, 0.42f, 2.2f), 0.1f);
    static const auto hood = Mesh::BevelledBox(Vec3(1.1f, 0.2f, 0.8f), 0.06f);
    static const auto cab = Mesh::BevelledBox(Vec3(1.0f, 0.4f, 0.7f), 0.08f);
    // 0.02 wider than the cab, so the glass stands out 0.01 on each side, but shorter than it, so
    // it shows at the sides only.
    static const auto glass = Mesh::Box(Vec3(1.02f, 0.2f, 0.5f));
    static const auto bar = Mesh::Box(Vec3(1.2f, 0.08f, 0.08f));
    static const auto post = Mesh::Box(Vec3(0.08f, 0.45f, 0.08f));
    static const auto spike = Mesh::Cone(0.09f, 0.4f, 5);
    static const auto lamp = Mesh::Box(Vec3(0.2f, 0.1f, 0.06f));
    Part(root, "Chassis", chassis, paint, Vec3(0, 0.68f, 0));
    Part(root, "Hood", hood, Rgb(40, 30, 50), Vec3(0, 0.98f, 0.55f));
    Part(root, "Cab", cab, paint, Vec3(0, 1.08f, -0.15f));
    Part(root, "Windows", glass, Rgb(30, 36, 58), Vec3(0, 1.12f, -0.15f));
    Part(root, "RollBar", bar, metal, Vec3(0, 1.32f, -0.55f));
    Part(root, "PostL", post, metal, Vec3(-0.56f, 1.1f, -0.55f));
    Part(root, "PostR", post, metal, Vec3(0.56f, 1.1f, -0.55f));
    // At x = -0.4, 0 and 0.4, with their bases on the chassis front at 1.1, pointing forward.
    for (int i = 0; i < 3; ++i)
        Part(root, "Spike", spike, metal, Vec3(-0.4f + 0.4f * static_cast<float>(i), 0.6f, 1.1f),
             AngleAxis(90, Vec3(1, 0, 0)));
    const Vec4 red = Rgb(255, 40, 30);
    // Part makes a material from a plain colour only, so each lamp's material is replaced
    // afterwards by one made with a second colour too.
    for (const float x : {-0.42f, 0.42f})
        Part(root, "Lamp", lamp, red, Vec3(x, 0.78f, 1.11f))
            .GetComponent<MeshRenderer>()
            ->material = palette::Get(red, Vec3(1.0f, 0.1f, 0.0f));
    // Placed 0.5 ahead of the chassis front, so that the light falls back on the nose as well as
    // on the ground.
    auto& glow = Joint(root, "Glow", Vec3(0, 0.8f, 1.6f)).AddComponent<Light>(Light::Type::Point);
    glow.color = red;
    glow.range = 4.0f;
    glow.intensity = 1.2f;

    static const auto tire = Mesh::Wheel(0.4f, 0.32f, 16, Rgb(30, 30, 34), Rgb(230, 200, 40));
    constexpr const char* kWheels[] = {"WheelFL", "WheelFR", "WheelBL", "WheelBR"};
    // One full turn per loop, and 360 degrees looks the same as 0, so the seam is invisible. For a
    // wheel of radius 0.4 this matches about 7.2 units per second (2 * pi * 0.4 / 0.35); the rate
    // is fixed and does not follow the actual speed.
    static const auto spin = [&] {
        auto clip = std::make_shared<AnimationClip>("Drive", 0.35f, true);
        for (const char* wheel : kWheels)
            clip->EulerAngles(wheel, {{0.0f, Vec3(0)}, {0.35f, Vec3(360, 0, 0)}});
        return clip;
    }();
    // Even indices are on the left and the first two in front, matching kWheels: index 2 gives
    // (-0.78, -0.72), the back left. The joint's height equals the wheel's radius, so the tire
    // touches the ground.
    for (int i = 0; i < 4; ++i) {
        const float x = (i % 2 == 0) ? -0.78f : 0.78f;
        const float z = i < 2 ? 0.72f : -0.72f;
        SceneObject& wheel = Joint(root, kWheels[i], Vec3(x, 0.4f, z));
        Part(wheel, "Tire", tire, Vec4(1.0f), Vec3(0));
    }
    auto& animator = root.AddComponent<Animator>();
    animator.AddState("Drive", spin);

    // In front of the collider, which ends at 1.2, and of the spikes, which reach 1.5, so a rocket
    // starting here is outside the enemy's own box.
    enemy.firePoint = Joint(root, "FirePoint", Vec3(0, 1.1f, 1.7f)).Handle();
}

}  // namespace orbit
