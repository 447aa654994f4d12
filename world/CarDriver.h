#pragma once

#include "platform/loop/World.h"

namespace orbit {

class Button;
class FixedJoystick;
class MultiPlayerController;

/// The player's hands on the car on the same object: every physics step it feeds
/// `MultiPlayerController::Move` from the keys (arrows or WASD, Space for the handbrake), a gamepad
/// (left stick steers and, pushed up or down, drives or brakes; right trigger drives, left trigger
/// brakes and reverses, A is the handbrake) and the on-screen controls (`joystick`, which works as
/// the stick, and `handbrake`). Escape leaves for the menu. Keeps what the run summary reports.
class CarDriver : public Behaviour {
public:
    Ref<FixedJoystick> joystick;
    Ref<Button> handbrake;

    /// Highest speed reached in this world, in the unit of the car's speed type.
    static float& topSpeed(World& world = World::Current());
    /// Highest gear reached in this world, counted from 1 (0 before any car drove).
    static int& topGear(World& world = World::Current());
    /// Contacts of the car with a ball in this world.
    static int& ballHits(World& world = World::Current());

    void OnFirstFrame() override;
    void OnPhysicsStep() override;
    void OnFrame() override;
    void OnContact(const Contact& contact) override;

    /// The car's speed in the unit of its speed type.
    static float SpeedInUnit(const MultiPlayerController& car);

private:
    MultiPlayerController* car_ = nullptr;
};

}  // namespace orbit
