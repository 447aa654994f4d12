#include "world/CarDriver.h"

#include <algorithm>
#include <cmath>

#include "platform/input/Input.h"
#include "platform/physics/Collider.h"
#include "platform/physics/RigidBody.h"
#include "platform/ui/Button.h"
#include "platform/ui/FixedJoystick.h"
#include "world/Ball.h"
#include "world/MultiPlayerController.h"

namespace orbit {

namespace {
constexpr float kKphPerMph = 1.609344f;

/// The value of larger size.
float Stronger(float a, float b) {
    return std::fabs(a) >= std::fabs(b) ? a : b;
}

/// What a world's cars reached.
struct DriverState {
    float topSpeed = 0.0f;
    int topGear = 0;
    int ballHits = 0;
};
}  // namespace

float& CarDriver::topSpeed(World& world) {
    return world.State<DriverState>().topSpeed;
}

int& CarDriver::topGear(World& world) {
    return world.State<DriverState>().topGear;
}

int& CarDriver::ballHits(World& world) {
    return world.State<DriverState>().ballHits;
}

float CarDriver::SpeedInUnit(const MultiPlayerController& car) {
    return car.m_SpeedType == SpeedType::KPH ? car.CurrentSpeed() * kKphPerMph : car.CurrentSpeed();
}

void CarDriver::OnFirstFrame() {
    car_ = Object().GetComponent<MultiPlayerController>();
}

void CarDriver::OnPhysicsStep() {
    if (!car_)
        return;
    const Input& in = GetWorld().System<Input>();
    // The joystick answers the keys and the stick too, but bounds both axes to its circle
    // together: read the keys and the stick themselves as well, so that a full turn stays full
    // under full throttle.
    const Vec2 stick = joystick ? joystick->Direction() : Vec2(0.0f);
    const float steer = Stronger(in.HorizontalAxis(), stick.x);
    const float pedal = Stronger(in.VerticalAxis(), stick.y);
    const Vec2 triggers = in.Triggers();
    const float accel = std::max({pedal, triggers.y, 0.0f});
    const float footbrake = std::min({pedal, -triggers.x, 0.0f});
    const bool hand = in.KeyHeld(Key::Space) || in.ButtonHeld(GamepadButton::A) ||
                      (handbrake && handbrake->IsPressed());
    car_->Move(steer, accel, footbrake, hand ? 1.0f : 0.0f);

    float& fastest = topSpeed(GetWorld());
    fastest = std::max(fastest, SpeedInUnit(*car_));
    int& highest = topGear(GetWorld());
    highest = std::max(highest, car_->GearNum() + 1);
}

void CarDriver::OnFrame() {
    if (GetWorld().System<Input>().KeyDown(Key::Escape))
        GetWorld().LoadScene("Menu 1");
}

void CarDriver::OnContact(const Contact& contact) {
    const SceneObject& other = contact.other->Object();
    const RigidBody* body = contact.other->AttachedBody();
    if (other.GetComponent<Ball>() || (body && body->Object().GetComponent<Ball>()))
        ++ballHits(GetWorld());
}

}  // namespace orbit
