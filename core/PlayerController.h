#pragma once

#include <string>
#include <vector>

#include "platform/loop/World.h"

namespace orbit {

class Camera;
class FixedJoystick;
class RigidBody;
class VirtualAxis;

/// The player's vehicle: drives forward for ever, steers by the chosen control scheme, animates its
/// wheels, carries the timed effects and the rocket launcher, and places incoming-rocket markers.
class PlayerController : public Behaviour {
public:
    static Ref<PlayerController>& instance(World& world = World::Current());
    float moveSpeed = 10.0f;
    float rotationSpeed = 10.0f;

private:
    Vec3 currentEulerAngles{0.0f};
    float rotation = 0.0f;

public:
    const Template* rocketPrefab = nullptr;
    const Template* fixedRocketPrefab = nullptr;

private:
    RigidBody* rb = nullptr;
    Ref<SceneObject> planet;
    std::vector<Ref<SceneObject>> controls;
    Ref<FixedJoystick> joystick;
    Ref<Camera> cam;
    int controlId = 0;
    std::string scene;
    int vib_enabled = 0;

public:
    int extraPts = 1;

private:
    std::vector<Ref<SceneObject>> Wheels;
    std::vector<Ref<SceneObject>> BWheels;
    bool wheelsFound = false;
    bool bWheelsFound = false;

public:
    void OnFirstFrame() override;
    void OnPhysicsStep() override;

    void SetPts(int score, float time);
    void playerInvisible(float Time);
    void playerFixedRocket(float Time);
    void resetPlayer();
    void addRocket();
    /// Steers by the stored scheme from now on and shows only its on-screen control (at the first
    /// frame, and when the scheme is changed during a run).
    void UseStoredScheme();

    /// The current steering value (tests).
    float Steering() const { return rotation; }
    /// Rockets launched in this world (the run summary).
    static int& rocketsFired(World& world = World::Current());

private:
    void ReadSteering();
    void PlaceRocketMarkers();
    Routine SetPtsCt(int score, float time);
    Routine playerNotDestructable(float Time);
    Routine FixedRocket(float Time);
    Routine SpawnRocket(const Template* prefab);

    Ref<Behaviour> axisOwner_;  // the arrows' or the wheel's axis service
    const VirtualAxis* axis_ = nullptr;
    std::vector<SceneObject*> rocketScratch_;
};

}  // namespace orbit
