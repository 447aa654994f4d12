/*
 * Builds a driving scene: an arena with an oval track, a car on four wheel colliders, twelve
 * balls, a camera that follows and the on-screen controls. BuildSandbox puts it together in order:
 * the ground first, then the car and balls placed along the track's centre line, then the camera,
 * and last the canvas, which links its joystick, brake and readout to components already on the
 * car. One list of centre-line points, made on first use, gives both the track's shape and the
 * starting places. BuildSandboxCar and BuildBall each fill in a single object and need nothing
 * from the scene.
 */
#include "content/Sandbox.h"

#include <cmath>

#include "content/Library.h"
#include "content/Models.h"
#include "content/Palette.h"
#include "content/Textures.h"
#include "content/Ui.h"
#include "platform/loop/World.h"
#include "platform/math/SimMath.h"
#include "platform/physics/Collider.h"
#include "platform/physics/RigidBody.h"
#include "platform/physics/WheelCollider.h"
#include "platform/render/Camera.h"
#include "platform/render/Light.h"
#include "platform/render/MeshRenderer.h"
#include "platform/ui/Button.h"
#include "platform/ui/FixedJoystick.h"
#include "platform/ui/Language.h"
#include "platform/ui/RawImage.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "services/SettingController.h"
#include "world/Ball.h"
#include "world/CarDriver.h"
#include "world/CarReadout.h"
#include "world/ChaseCamera.h"
#include "world/MultiPlayerController.h"

namespace orbit {

namespace {
using palette::Rgb;

// The track: two straights along z joined by half circles.
constexpr float kStraightHalf = 60.0f;
// The straights lie at x = 35 and x = -35. This has to stay above the kerb's half width of 7.6, or
// the strip's inner edge would fold over itself in the turns.
constexpr float kTurnRadius = 35.0f;
// The kerb reaches 60 + 35 + 7.6 = 102.6 along z, which leaves about 27 m of grass before the
// wall.
constexpr float kArenaHalf = 130.0f;
constexpr float kWheelRadius = 0.35f;

/// A flat strip `halfWidth` either side of the closed line `points`, just above the ground.
std::shared_ptr<Mesh> Strip(const std::vector<Vec3>& points, float halfWidth, float lift) {
    auto mesh = std::make_shared<Mesh>();
    const size_t n = points.size();
    for (size_t i = 0; i < n; ++i) {
        // The direction at a point comes from its two neighbours, so the strip turns evenly
        // through a bend. Adding n before taking 1 keeps the unsigned index from wrapping at i =
        // 0, where the neighbour is the last point.
        const Vec3 along = points[(i + 1) % n] - points[(i + n - 1) % n];
        // Up crossed with the direction of travel: going along +z this is +x. Each point therefore
        // adds its -x edge first and its +x edge second, and the triangles below depend on that
        // order.
        const Vec3 side = Normalize(glm::cross(Vec3(0, 1, 0), along)) * halfWidth;
        mesh->positions.push_back(points[i] - side + Vec3(0, lift, 0));
        mesh->positions.push_back(points[i] + side + Vec3(0, lift, 0));
    }
    // Two triangles join each pair of vertices to the next pair, and the modulo joins the last
    // pair to the first to close the loop. The track's 92 points give 184 vertices and 184
    // triangles.
    for (uint32_t i = 0; i < n; ++i) {
        const uint32_t a = 2 * i, b = 2 * i + 1;
        const uint32_t c = 2 * ((i + 1) % static_cast<uint32_t>(n)), d = c + 1;
        // Counter-clockwise seen from above.
        mesh->indices.insert(mesh->indices.end(), {a, c, b, b, c, d});
    }
    mesh->MakeFlat();
    return mesh;
}

// The box is 1 thick and its centre is at y = -0.5, so its top is at 0. What is drawn on it is a
// child, and has to be raised by 0.5 to come back to that level.
void Ground(World& w) {
    SceneObject& ground = w.CreateObject("Ground");
    ground.GetTransform().SetPosition(Vec3(0, -0.5f, 0));
    ground.AddComponent<BoxCollider>(Vec3(2 * kArenaHalf + 40, 1, 2 * kArenaHalf + 40));
    Part(ground, "Grass", Mesh::Plane(Vec2(2 * kArenaHalf + 40)), Rgb(104, 170, 88),
         Vec3(0, 0.5f, 0));
    const std::vector<Vec3>& line = sandbox::TrackLine();
    // Kerb and track follow the same line. The kerb is 0.6 wider on each side and 0.01 lower, so
    // the track hides all but its rims, and the separate heights keep the flat layers from
    // flickering through each other.
    Part(ground, "Kerb", Strip(line, sandbox::kTrackHalfWidth + 0.6f, 0.01f), Rgb(235, 235, 230),
         Vec3(0, 0.5f, 0));
    Part(ground, "Track", Strip(line, sandbox::kTrackHalfWidth, 0.02f), Rgb(70, 72, 80),
         Vec3(0, 0.5f, 0));
    // Walls higher than the balls bounce keep them in the arena.
    static const auto wallMesh = Mesh::Box(Vec3(1));
    for (int i = 0; i < 4; ++i) {
        // Walls 0 and 1 run along x, at z = 130 and z = -130; walls 2 and 3 run along z, at x =
        // 130 and x = -130.
        const bool alongX = i < 2;
        const float side = (i % 2 == 0 ? 1.0f : -1.0f) * kArenaHalf;
        SceneObject& wall = w.CreateObject("Wall");
        wall.GetTransform().SetPosition(alongX ? Vec3(0, 2, side) : Vec3(side, 2, 0));
        // The mesh is a one-unit cube, so the scale is the wall's size: 4 high round a centre at y
        // = 2, it stands from 0 to 4.
        wall.GetTransform().SetLocalScale(alongX ? Vec3(2 * kArenaHalf, 4, 1)
                                                 : Vec3(1, 4, 2 * kArenaHalf));
        wall.AddComponent<BoxCollider>();
        wall.AddComponent<MeshRenderer>(wallMesh, palette::Get(Rgb(200, 120, 80)));
    }
}

// A wheel is two children of the car, one for the collider and one for the visible tyre. The same
// index in both of the model's arrays pairs them, so it must differ for each wheel: 0 and 1 are
// the front, 2 and 3 the rear, left before right.
void Wheel(SceneObject& car, MultiPlayerController& model, size_t index, const char* name,
           Vec3 mount) {
    static const auto tire =
        Mesh::Wheel(kWheelRadius, 0.26f, 16, Rgb(34, 34, 40), Rgb(210, 210, 220));
    SceneObject& collider = car.AddChild(std::string(name) + "Collider");
    collider.GetTransform().SetLocalPosition(mount);
    WheelCollider::Settings s;
    s.radius = kWheelRadius;
    s.suspensionDistance = 0.25f;
    s.spring = 25000.0f;
    s.damper = 3500.0f;
    s.grip = 1.2f;
    auto& wheel = collider.AddComponent<WheelCollider>(s);

    SceneObject& mesh = car.AddChild(name);
    // The tyre starts where the wheel hangs with its suspension fully out, 0.25 below the mount.
    mesh.GetTransform().SetLocalPosition(mount - Vec3(0, s.suspensionDistance, 0));
    // Its spokes show it turning.
    Part(mesh, "Tire", tire, Vec4(1.0f), Vec3(0));
    model.m_WheelColliders[index] = collider.HandleTo(&wheel);
    model.m_WheelMeshes[index] = mesh.Handle();
}

// The button comes back without an action: the caller sets onClick, as for the menu, or keeps a
// handle to it, as the driver does for the brake.
SceneObject& ScreenButton(SceneObject& canvas, const char* name, const char* caption, Vec2 anchor,
                          Vec2 position, Vec2 size, Vec4 color) {
    SceneObject& b = ui::Element(canvas, name, anchor, position, size);
    auto& image = b.AddComponent<RawImage>();
    image.texture = textures::RoundedBox();
    image.color = color;
    b.AddComponent<Button>();
    SceneObject& text = ui::Element(b, "Text", Vec2(0.5f), Vec2(0), size);
    ui::Label(text, caption, 30, Vec4(1)).font = Font::Use::Display;
    return b;
}

// The car must already carry its CarDriver, which is used here without a check.
void Canvas(World& w, SceneObject& car) {
    SceneObject& canvas = ui::Canvas(w);
    auto& driver = *car.GetComponent<CarDriver>();

    SceneObject& base = ui::Element(canvas, "Fixed Joystick", Vec2(0, 0), Vec2(60, 60), Vec2(220));
    auto& ring = base.AddComponent<RawImage>();
    ring.texture = textures::Ring();
    ring.color = Vec4(1, 1, 1, 0.35f);
    auto& stick = base.AddComponent<FixedJoystick>();
    SceneObject& handle = ui::Element(base, "Handle", Vec2(0.5f), Vec2(0), Vec2(100));
    auto& disc = handle.AddComponent<RawImage>();
    disc.texture = textures::Disc();
    disc.color = Vec4(1, 1, 1, 0.75f);
    stick.handle = handle.HandleTo(handle.GetComponent<RectTransform>());
    driver.joystick = base.HandleTo(&stick);

    SceneObject& brake = ScreenButton(canvas, "Handbrake", N_("BRAKE"), Vec2(1, 0), Vec2(-60, 60),
                                      Vec2(200, 120), Rgb(230, 80, 60, 200));
    driver.handbrake = brake.HandleTo(brake.GetComponent<Button>());
    SceneObject& menu = ScreenButton(canvas, "Menu", N_("Menu"), Vec2(1, 1), Vec2(-24, -24),
                                     Vec2(160, 88), Rgb(120, 130, 170, 220));
    menu.GetComponent<Button>()->onClick = [&w] { w.LoadScene("Menu 1"); };

    SceneObject& readout =
        ui::Element(canvas, "Readout", Vec2(0, 1), Vec2(24, -24), Vec2(420, 110));
    auto& panel = readout.AddComponent<RawImage>();
    panel.texture = textures::RoundedBox();
    panel.color = Rgb(20, 24, 48, 170);
    SceneObject& text = ui::Element(readout, "Text", Vec2(0, 1), Vec2(20, -10), Vec2(380, 56));
    Text& label = ui::Label(text, "", 38, Vec4(1));
    label.alignment = TextAlignment::MiddleLeft;
    // The bar starts at zero width. Its full length, barWidth, is 380, which with 20 at each side
    // makes up the panel's 420.
    SceneObject& bar = ui::Element(readout, "Revs", Vec2(0, 0), Vec2(20, 16), Vec2(0, 22));
    auto& fill = bar.AddComponent<RawImage>();
    fill.color = Rgb(255, 190, 60);
    auto& show = readout.AddComponent<CarReadout>();
    show.car = car.HandleTo(car.GetComponent<MultiPlayerController>());
    show.label = text.HandleTo(&label);
    show.revsBar = bar.HandleTo(bar.GetComponent<RectTransform>());
    show.barWidth = 380.0f;
}
}  // namespace

const std::vector<Vec3>& sandbox::TrackLine() {
    static const std::vector<Vec3> line = [] {
        std::vector<Vec3> points;
        const float step = 5.0f;
        // Up the right straight, round the far turn, down the left one, round the near turn.
        for (float z = -kStraightHalf; z < kStraightHalf; z += step)
            points.emplace_back(kTurnRadius, 0, z);
        // The number of steps has to be whole: pi * 35 / 5 = 21.99 rounds to 22 pieces of just
        // under 5 m.
        const int arc = static_cast<int>(std::round(kPi * kTurnRadius / step));
        for (int i = 0; i < arc; ++i) {
            const float a = kPi * static_cast<float>(i) / static_cast<float>(arc);
            points.emplace_back(kTurnRadius * simmath::Cos(a), 0,
                                kStraightHalf + kTurnRadius * simmath::Sin(a));
        }
        // Each section stops short of its end, because the next one begins there: the turn above
        // would end at (-35, 0, 60), the first point here. So no point comes twice, and the total
        // is 24 + 22 + 24 + 22 = 92.
        for (float z = kStraightHalf; z > -kStraightHalf; z -= step)
            points.emplace_back(-kTurnRadius, 0, z);
        for (int i = 0; i < arc; ++i) {
            const float a = kPi + kPi * static_cast<float>(i) / static_cast<float>(arc);
            points.emplace_back(kTurnRadius * simmath::Cos(a), 0,
                                -kStraightHalf + kTurnRadius * simmath::Sin(a));
        }
        return points;
    }();
    return line;
}

void BuildSandboxCar(SceneObject& root) {
    RigidBody::Settings body;
    body.mass = 1000.0f;
    body.angularDrag = 0.5f;
    root.AddComponent<RigidBody>(body);
    // The box spans -0.05 to 0.55 in height, while the hanging tyres reach down to -0.6, so the
    // car rests on its wheels and not on its body.
    auto& box = root.AddComponent<BoxCollider>(Vec3(1.8f, 0.6f, 4.0f));
    box.SetCenter(Vec3(0, 0.25f, 0));

    auto& model = root.AddComponent<MultiPlayerController>();
    model.m_CentreOfMassOffset = Vec3(0, -0.2f, 0);
    model.m_MaximumSteerAngle = 25.0f;
    model.m_SteerHelper = 0.65f;
    model.m_TractionControl = 1.0f;
    model.m_FullTorqueOverAllWheels = 2500.0f;
    model.m_ReverseTorque = 500.0f;
    model.m_Downforce = 100.0f;
    model.m_SpeedType = SpeedType::MPH;
    model.m_Topspeed = 90.0f;
    model.m_RevRangeBoundary = 1.0f;
    model.m_SlipLimit = 0.3f;
    model.m_BrakeTorque = 20000.0f;
    Wheel(root, model, 0, "WheelFL", Vec3(-0.8f, 0, 1.35f));
    Wheel(root, model, 1, "WheelFR", Vec3(0.8f, 0, 1.35f));
    Wheel(root, model, 2, "WheelRL", Vec3(-0.8f, 0, -1.35f));
    Wheel(root, model, 3, "WheelRR", Vec3(0.8f, 0, -1.35f));
    root.AddComponent<CarDriver>();

    static const auto chassis = Mesh::BevelledBox(Vec3(1.8f, 0.5f, 4.0f), 0.12f);
    static const auto cabin = Mesh::BevelledBox(Vec3(1.5f, 0.45f, 1.9f), 0.1f);
    // One box makes a pair of windows: at 1.52 wide it stands out 0.01 on each side of the 1.5
    // cabin, and being shorter it stays hidden at the ends. The end glass does the same
    // lengthwise, 1.92 against 1.9.
    static const auto sideGlass = Mesh::Box(Vec3(1.52f, 0.26f, 1.4f));
    static const auto endGlass = Mesh::Box(Vec3(1.2f, 0.26f, 1.92f));
    static const auto bumper = Mesh::BevelledBox(Vec3(1.86f, 0.16f, 0.2f), 0.05f);
    static const auto lamp = Mesh::Box(Vec3(0.35f, 0.15f, 0.05f));
    const Vec4 glass = Rgb(40, 52, 80);
    Part(root, "Body", chassis, Rgb(40, 110, 220), Vec3(0, 0.25f, 0));
    Part(root, "Cabin", cabin, Rgb(230, 236, 240), Vec3(0, 0.72f, -0.35f));
    Part(root, "SideWindows", sideGlass, glass, Vec3(0, 0.76f, -0.35f));
    Part(root, "EndWindows", endGlass, glass, Vec3(0, 0.76f, -0.35f));
    Part(root, "BumperFront", bumper, Rgb(50, 52, 60), Vec3(0, 0.1f, 2.0f));
    Part(root, "BumperBack", bumper, Rgb(50, 52, 60), Vec3(0, 0.1f, -2.0f));
    Part(root, "LampL", lamp, Rgb(255, 250, 200), Vec3(-0.6f, 0.3f, 2.0f));
    Part(root, "LampR", lamp, Rgb(255, 250, 200), Vec3(0.6f, 0.3f, 2.0f));
    // Part takes a single colour, so each tail lamp's material is replaced afterwards by one with
    // a second colour.
    for (const float x : {-0.62f, 0.62f})
        Part(root, "TailLamp", lamp, Rgb(255, 50, 40), Vec3(x, 0.32f, -2.0f))
            .GetComponent<MeshRenderer>()
            ->material = palette::Get(Rgb(255, 50, 40), Vec3(0.8f, 0.1f, 0.05f));
}

void BuildBall(SceneObject& root) {
    RigidBody::Settings body;
    body.mass = 20.0f;
    root.AddComponent<RigidBody>(body);
    root.AddComponent<SphereCollider>(0.6f);
    root.AddComponent<Ball>().minVelocity = 6.0f;
    // The same radius as the collider; change the two together.
    static const auto mesh = Mesh::Icosphere(2, 0.6f);
    root.AddComponent<MeshRenderer>(mesh, palette::Get(Rgb(250, 200, 40)));
}

void BuildSandbox(World& w) {
    const Library& lib = Library::Get();
    SettingController::ApplyStored(w);
    Ground(w);
    const std::vector<Vec3>& line = sandbox::TrackLine();
    // Point 4 is (35, 0, -40), on the straight that runs along +z, so the car needs no turning. A
    // hanging wheel reaches 0.25 + 0.35 = 0.6 below the car's origin, so at this height the tyres
    // just meet the ground.
    SceneObject& car = w.Instantiate(lib.sandboxCar, line[4] + Vec3(0, 0.6f, 0), Identity());
    car.SetName("SandboxCar");
    // Balls on the track and beside it, dropped so that they are bouncing when the car comes.
    for (int i = 0; i < 12; ++i) {
        // Every seventh point from index 12: the twelve balls use 12, 19 and so on up to 89.
        const Vec3 at = line[(static_cast<size_t>(i) * 7 + 12) % line.size()];
        // Goes through -3, 0 and 3 in turn, and shifts the ball by that much in both x and z.
        const float side = static_cast<float>(i % 3 - 1) * 3.0f;
        w.Instantiate(lib.ball, at + Vec3(side, 2.5f, side), Identity());
    }

    SceneObject& camera = w.CreateObject("Main Camera");
    camera.SetTag("MainCamera");
    camera.AddComponent<Camera>().fieldOfView = 60.0f;
    SceneObject& sun = camera.AddChild("Directional Light");
    sun.GetTransform().SetLocalRotation(Euler(35, 20, 0));
    sun.AddComponent<Light>(Light::Type::Directional).intensity = 1.0f;
    auto& chase = camera.AddComponent<ChaseCamera>();
    // The target comes first, so that Snap has a car to go to.
    chase.target = car.Handle();
    chase.Snap();
    Canvas(w, car);
}

}  // namespace orbit
