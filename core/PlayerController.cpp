/*
 * Drives the player's vehicle in fixed steps: each step reads the chosen control into one steering
 * value, which turns both the wheels and the body, then moves the body forward and updates the
 * rocket markers. OnFirstFrame must run first, as it finds the body, camera and controls that the
 * steps use. The timed effects and rocket launches run as routines beside the steps, each waiting
 * out its time and then undoing or finishing its work. The rocket count and the current player are
 * kept per world.
 */
#include "core/PlayerController.h"

#include "core/FauxGravityBody.h"
#include "core/Planet.h"
#include "meta/StoredKeys.h"
#include "platform/input/Input.h"
#include "platform/physics/Collider.h"
#include "platform/physics/RigidBody.h"
#include "platform/render/Camera.h"
#include "platform/services/Haptics.h"
#include "platform/store/KeyValueStore.h"
#include "platform/ui/ArrowButtons.h"
#include "platform/ui/FixedJoystick.h"
#include "platform/ui/RawImage.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/SteeringWheel.h"
#include "services/AudioManager.h"
#include "world/Rocket.h"

namespace orbit {

namespace {
void SetInvisible(SceneObject& vehicle, bool invisible) {
    // Both switches move together, so an effect that ends or is reset must come back through here
    // to restore the two of them.
    if (auto* box = vehicle.GetComponent<BoxCollider>())
        box->SetTrigger(invisible);
    if (auto* body = vehicle.GetComponent<FauxGravityBody>())
        body->placeOnSurface = invisible;
}

template <typename T>
void FindAxis(const World& w, Ref<Behaviour>& owner, const VirtualAxis*& axis) {
    // The raw axis pointer points into the control and does not notice when that goes away; the
    // owner handle does, so test the owner before reading the axis. When no control is found, both
    // keep their former values.
    if (T* control = w.FindObjectOfType<T>()) {
        owner = control->Object().template HandleTo<Behaviour>(control);
        axis = control;
    }
}

/// The run state of the player's class: one a world.
struct PlayerState {
    Ref<PlayerController> instance;
    int rocketsFired = 0;
};
}  // namespace

Ref<PlayerController>& PlayerController::instance(World& world) {
    return world.State<PlayerState>().instance;
}

int& PlayerController::rocketsFired(World& world) {
    return world.State<PlayerState>().rocketsFired;
}

void PlayerController::OnFirstFrame() {
    World& w = GetWorld();
    // Until this first frame the world's instance is empty or an earlier player, so users have to
    // test it.
    instance(w) = Object().HandleTo(this);
    rb = Object().GetComponent<RigidBody>();
    if (auto* j = w.FindObjectOfType<FixedJoystick>())
        joystick = j->Object().HandleTo(j);
    if (SceneObject* c = w.FindWithTag("MainCamera"))
        cam = c->HandleTo(c->GetComponent<Camera>());
    if (Haptics* h = w.FindSystem<Haptics>())
        h->Initialise();
    controls.clear();
    // The handles are kept so that a later change of scheme can show a control that was hidden
    // before, without another search.
    for (SceneObject* c : w.FindAllWithTag("Control"))
        controls.push_back(c->Handle());
    UseStoredScheme();
    vib_enabled = w.Store().GetInt(keys::kVibration, 0);
    scene = w.ActiveSceneName();
}

void PlayerController::UseStoredScheme() {
    World& w = GetWorld();
    controlId = w.Store().GetInt(keys::kControlsHSelectorValue, 0);
    for (const Ref<SceneObject>& c : controls) {
        if (!c)
            continue;
        const std::string& name = c->Name();
        // Scheme 3, tilt, matches none of these names, so every on-screen control is hidden for
        // it.
        c->SetActive((controlId == 0 && name == "Fixed Joystick") ||
                     (controlId == 1 && name == "Arrows") ||
                     (controlId == 2 && name == "SteeringWheel"));
    }
    // Cleared first, since a lookup that finds nothing leaves the pair alone and the previous
    // scheme would go on steering.
    axisOwner_.Reset();
    axis_ = nullptr;
    if (controlId == 1)
        FindAxis<ArrowButtons>(w, axisOwner_, axis_);
    if (controlId == 2)
        FindAxis<SteeringWheel>(w, axisOwner_, axis_);
}

void PlayerController::ReadSteering() {
    // A source that is missing, or an unknown scheme, leaves the last steering value in force. The
    // factors set how sharp each scheme is: an axis value of 1 gives 1.5 from the joystick or the
    // arrows, but 2.5 from the wheel.
    switch (controlId) {
        case 0:
            if (joystick)
                rotation = joystick->Horizontal() * 1.5f;
            break;
        case 1:
            if (axisOwner_)
                rotation = axis_->GetAxis(kHorizontalAxis) * 1.5f;
            break;
        case 2:
            if (axisOwner_)
                rotation = axis_->GetAxis(kHorizontalAxis) * 2.5f;
            break;
        case 3:
            rotation = GetWorld().System<Input>().Acceleration().x * 3.0f;
            break;
        default:
            break;
    }
}

void PlayerController::OnPhysicsStep() {
    World& w = GetWorld();
    if (scene != "Menu 1")
        ReadSteering();

    // Both wheel searches are made once, even if they find nothing, so wheels must exist by the
    // first physics step; the planet below is searched for until it turns up.
    if (!wheelsFound) {
        for (SceneObject* o : w.FindAllWithTag("Wheel"))
            Wheels.push_back(o->Handle());
        wheelsFound = true;
    }
    if (!bWheelsFound) {
        for (SceneObject* o : w.FindAllWithTag("BWheel"))
            BWheels.push_back(o->Handle());
        bWheelsFound = true;
    }

    const float t = w.GetTime().deltaTime;
    for (const Ref<SceneObject>& wheel : Wheels) {
        if (!wheel)
            continue;
        const int a = w.GetRandom().Range(0, 50);
        // The angles are set afresh, not added up: the first is a random shake, the second follows
        // the steering. With steering 1.5, rotationSpeed 10 and a 0.02 s step, the second is 1.5 *
        // 20 * 0.02 * 10 = 6.
        currentEulerAngles = Vec3(t * static_cast<float>(a) * rotationSpeed,
                                  rotation * 20.0f * t * rotationSpeed, 0.0f);
        wheel->GetTransform().SetLocalEulerAngles(currentEulerAngles);
    }
    for (const Ref<SceneObject>& wheel : BWheels)
        if (wheel)
            wheel->GetTransform().RotateLocal(Vec3(5.0f, 0.0f, 0.0f));

    if (!planet)
        if (SceneObject* p = w.FindWithTag("Planet"))
            planet = p->Handle();

    if (rb) {
        const float step = World::kFixedStep;
        rb->MovePosition(rb->Position() + GetTransform().Forward() * moveSpeed * step);
        const float k = rotation * rotationSpeed * step;
        const Quat current = rb->Rotation();
        // Multiplying on the right turns the vehicle about its own up axis, wherever on the planet
        // it stands.
        const Quat target = current * AngleAxis(k, Vec3(0, 1, 0));
        // The blend factor reaches 1, the whole turn, at a delta of 0.02 s; a shorter one makes
        // only part of it, so 0.01 s gives half.
        rb->MoveRotation(Slerp(current, target, 50.0f * t));
    }
    PlaceRocketMarkers();
}

void PlayerController::PlaceRocketMarkers() {
    World& w = GetWorld();
    w.FindAllWithTag("Rocket", rocketScratch_);
    const Transform& self = GetTransform();
    const Vec3 position = self.Position();
    const Vec3 forward = self.Forward();
    for (SceneObject* r : rocketScratch_) {
        Rocket* rocket = r->GetComponent<Rocket>();
        if (!rocket || !rocket->rocketNotifier)
            continue;
        SceneObject& notifier = rocket->rocketNotifier->Object();
        const Vec3 d = r->GetTransform().Position() - position;
        const float m = glm::length(d);
        // A rocket exactly at the vehicle's position would divide by zero; the zero direction then
        // fails the tests below and its marker is hidden.
        const Vec3 u = m > 0.0f ? d / m : Vec3(0.0f);
        // Only rockets behind the vehicle, between 1 and 20 units away, get a marker. It grows as
        // they close in: scale 0.2 at 10 units, 0.5 at 4, and below 2 because of the lower bound.
        if (m < 20.0f && m > 1.0f && glm::dot(u, forward) < 0.0f) {
            const float x = cam ? cam->WorldToScreenPoint(r->GetTransform().Position()).x : 0.0f;
            if (auto* rect = notifier.GetComponent<RectTransform>())
                rect->SetScreenPosition(Vec2(x, 0.0f));
            notifier.GetTransform().SetLocalScale(Vec3(2.0f / m));
        } else {
            notifier.GetTransform().SetLocalScale(Vec3(0.0f));
        }
    }
}

void PlayerController::SetPts(int score, float time) {
    StartRoutine(SetPtsCt(score, time));
}

Routine PlayerController::SetPtsCt(int score, float time) {
    // PlayerCollision reads this factor when a rocket hits; 1 is the normal value.
    extraPts = score;
    co_await WaitSeconds{time};
    extraPts = 1;
}

void PlayerController::playerInvisible(float Time) {
    StartRoutine(playerNotDestructable(Time));
}

Routine PlayerController::playerNotDestructable(float Time) {
    SetInvisible(Object(), true);
    co_await WaitSeconds{Time};
    SetInvisible(Object(), false);
}

void PlayerController::playerFixedRocket(float Time) {
    StartRoutine(FixedRocket(Time));
}

Routine PlayerController::FixedRocket(float Time) {
    // Only ends the effect: whoever grants it sets fixedRocketPrefab, which addRocket prefers to
    // the normal template while it is set.
    co_await WaitSeconds{Time};
    fixedRocketPrefab = nullptr;
}

void PlayerController::resetPlayer() {
    SetInvisible(Object(), false);
    fixedRocketPrefab = nullptr;
    extraPts = 1;
}

void PlayerController::addRocket() {
    const Template* prefab = fixedRocketPrefab ? fixedRocketPrefab : rocketPrefab;
    if (!prefab) {
        GetWorld().GetLog().Warning("PlayerController \"" + Object().Name() +
                                    "\": no rocket template to launch");
        return;
    }
    // Counted only once a template is known, so a refused launch does not show in the run summary.
    ++rocketsFired(GetWorld());
    StartRoutine(SpawnRocket(prefab));
}

Routine PlayerController::SpawnRocket(const Template* prefab) {
    World& w = GetWorld();
    const Transform& self = GetTransform();
    SceneObject& copy = w.Instantiate(*prefab, self.Position() + self.Up() * 0.5f, Identity());
    Ref<SceneObject> rocket = copy.Handle();
    // Rocket hits earn points only through this handle, which PlayerCollision compares with the
    // player's object.
    if (auto* r = copy.GetComponent<Rocket>())
        r->shooter = Object().Handle();
    // With a planet size of 10 the push is 5100 along the vehicle's forward direction.
    if (auto* body = copy.GetComponent<RigidBody>())
        body->AddForce(self.Forward() * Planet::Size() * 510.0f);
    if (planet)
        copy.SetParent(planet.Get(), true);
    if (vib_enabled == 0)
        if (Haptics* h = w.FindSystem<Haptics>())
            h->Pop();
    if (AudioManager* audio = AudioManager::instance().Get())
        audio->Play("RocketLaunch");
    // A rocket whose collider starts switched off gets 0.2 s to clear the vehicle, for which any
    // rocket is a hazard.
    co_await WaitSeconds{0.2f};
    if (rocket)
        if (auto* col = rocket->GetComponent<SphereCollider>())
            col->SetEnabled(true);
    // The rocket may have been destroyed during either wait, so only the handle may be used from
    // here on, not the reference. One that hits nothing is removed about 20.2 s after launch.
    co_await WaitSeconds{20.0f};
    if (rocket)
        w.Destroy(*rocket);
}

}  // namespace orbit
