#include <cfloat>
#include <cmath>

#include "content/Library.h"
#include "platform/physics/Collider.h"
#include "platform/physics/RigidBody.h"
#include "platform/physics/WheelCollider.h"
#include "tests/support/TestWorld.h"
#include "world/CarDriver.h"
#include "world/MultiPlayerController.h"

namespace orbit {
namespace {

constexpr float kMph = 2.23693629f;  // miles per hour in a metre per second

/// The game's sandbox car, hanging weightless in the air (no wheel touches anything) unless a test
/// lays down the ground, with its driver switched off so that only the test calls `Move`. Frames
/// of 0.2 s make the gear factor reach its target in one call.
class CarModelTest : public test::WorldTest {
protected:
    CarModelTest() {
        object = &world.Instantiate(Library::Get().sandboxCar, Vec3(0, 10, 0), Identity());
        object->GetComponent<CarDriver>()->SetEnabled(false);
        object->Body()->SetUseGravity(false);
        car = object->GetComponent<MultiPlayerController>();
        car->m_FullTorqueOverAllWheels = 25.0f;
        car->m_TractionControl = 1.0f;
        car->m_ReverseTorque = 40.0f;
        car->m_BrakeTorque = 300.0f;
        car->m_Topspeed = 100.0f;
        car->m_MaxHandbrakeTorque = 100.0f;
    }
    /// Runs the creation steps (one frame of 0.2 s).
    void Start() { world.Frame(0.2f); }

    Transform& Pose() { return object->GetTransform(); }
    WheelCollider& Wheel(size_t i) { return *car->m_WheelColliders[i]; }
    /// Moving at `mph` miles per hour, `degrees` off the car's heading (to its right).
    void Speed(float mph, float degrees = 0.0f) {
        object->Body()->SetVelocity(AngleAxis(degrees, Vec3(0, 1, 0)) * Pose().Forward() * mph /
                                    kMph);
    }
    /// Moving at `ratio` of the top speed (in the unconverted ratio the gears use).
    void Ratio(float ratio) { Speed(ratio * car->m_Topspeed); }

    SceneObject* object;
    MultiPlayerController* car;
};

TEST_F(CarModelTest, CreationSetsTheCentreOfMassTheTorqueAndAnUnlimitedHandbrake) {
    car->m_CentreOfMassOffset = Vec3(0, -0.4f, 0.1f);
    car->m_TractionControl = 0.4f;
    Start();
    EXPECT_EQ(Wheel(0).AttachedBody()->CenterOfMass(), Vec3(0, -0.4f, 0.1f));
    EXPECT_EQ(car->m_MaxHandbrakeTorque, FLT_MAX);
    EXPECT_FLOAT_EQ(car->CurrentTorque(), 25.0f - 0.4f * 25.0f);
}

TEST_F(CarModelTest, FootbrakeBrakesWhenMovingForwardFasterThanFiveMphAndReversesOtherwise) {
    Start();
    struct Case {
        float mph;
        float degrees;  // off the heading
        float footbrake;
        bool brakes;
    };
    const Case cases[] = {
        {10, 0, -1, true},   {10, 49, -1, true},     {10, 0, -0.5f, true},
        {4, 0, -1, false},   {0, 0, -1, false},      {10, 180, -1, false},
        {10, 90, -1, false}, {10, 51, -0.5f, false}, {10, 0, -3, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.mph << " mph " << c.degrees << " deg " << c.footbrake);
        for (size_t i = 0; i < 4; ++i) {
            Wheel(i).SetBrakeTorque(7.0f);
            Wheel(i).SetMotorTorque(7.0f);
        }
        Speed(c.mph, c.degrees);
        car->Move(0, 0, c.footbrake, 0);
        const float brake = std::fmin(-c.footbrake, 1.0f);
        EXPECT_FLOAT_EQ(car->BrakeInput(), brake);
        for (size_t i = 0; i < 4; ++i) {
            SCOPED_TRACE(i);
            if (c.brakes) {
                EXPECT_FLOAT_EQ(Wheel(i).BrakeTorque(), 300.0f * brake);
            } else {
                EXPECT_EQ(Wheel(i).BrakeTorque(), 0.0f);
                EXPECT_FLOAT_EQ(Wheel(i).MotorTorque(), -40.0f * brake);
            }
        }
    }
}

TEST_F(CarModelTest, OnlyTheRearWheelsDriveAndTheFrontOnesLetGoOfTheReverse) {
    Start();
    Speed(0);
    car->Move(0, 0, -1, 0);
    EXPECT_FLOAT_EQ(Wheel(0).MotorTorque(), -40.0f);
    // Accelerating after a reverse: the front wheels no longer pull backwards.
    const float thrust = car->CurrentTorque() * 0.5f;
    car->Move(0, 3, 0, 0);
    EXPECT_EQ(car->AccelInput(), 1.0f);
    EXPECT_GT(thrust, 0.0f);
    EXPECT_FLOAT_EQ(Wheel(2).MotorTorque(), thrust);
    EXPECT_FLOAT_EQ(Wheel(3).MotorTorque(), thrust);
    EXPECT_EQ(Wheel(0).MotorTorque(), 0.0f);
    EXPECT_EQ(Wheel(1).MotorTorque(), 0.0f);
}

TEST_F(CarModelTest, TheHandbrakeIsPracticallyUnlimitedAndStaysUntilTheCarMovesOrReverses) {
    Start();
    Speed(3);
    car->Move(0, 0, 0, 0.5f);
    EXPECT_EQ(Wheel(2).BrakeTorque(), 0.5f * FLT_MAX);
    car->Move(0, 0, 0, 1);
    EXPECT_EQ(Wheel(2).BrakeTorque(), FLT_MAX);
    EXPECT_EQ(Wheel(3).BrakeTorque(), FLT_MAX);
    EXPECT_EQ(Wheel(0).BrakeTorque(), 0.0f);
    // Let go while slow: it stays on.
    car->Move(0, 0, 0, 0);
    car->Move(0, 1, 0, 0);
    EXPECT_EQ(Wheel(2).BrakeTorque(), FLT_MAX);
    // Moving forwards faster than 5 mph releases every brake.
    Speed(6);
    car->Move(0, 0, 0, 0);
    EXPECT_EQ(Wheel(2).BrakeTorque(), 0.0f);
    // So does a footbrake while slow, which reverses.
    Speed(3);
    car->Move(0, 0, 0, 1);
    car->Move(0, 0, -1, 0);
    EXPECT_EQ(Wheel(2).BrakeTorque(), 0.0f);
    EXPECT_FLOAT_EQ(Wheel(2).MotorTorque(), -40.0f);
}

TEST_F(CarModelTest, SteeringTurnsTheFrontPairOnlyAndInputsAreClamped) {
    car->m_MaximumSteerAngle = 30.0f;
    Start();
    car->Move(-0.5f, -1, 1, 0);
    EXPECT_FLOAT_EQ(car->CurrentSteerAngle(), -15.0f);
    EXPECT_FLOAT_EQ(Wheel(0).SteerAngle(), -15.0f);
    EXPECT_FLOAT_EQ(Wheel(1).SteerAngle(), -15.0f);
    EXPECT_EQ(Wheel(2).SteerAngle(), 0.0f);
    EXPECT_EQ(car->AccelInput(), 0.0f);
    EXPECT_EQ(car->BrakeInput(), 0.0f);
    car->Move(4, 0, 0, 0);
    EXPECT_FLOAT_EQ(car->CurrentSteerAngle(), 30.0f);
    // The wheel meshes were placed where the wheels are (before this call's steering).
    Vec3 p;
    Quat q;
    Wheel(3).GetWorldPose(p, q);
    EXPECT_NEAR(glm::distance(car->m_WheelMeshes[3]->GetTransform().Position(), p), 0.0f, 1e-5f);
}

TEST_F(CarModelTest, GearsShiftOneAtATimeAcrossBandsOfAFifthOfTheTopSpeed) {
    Start();
    struct Step {
        float ratio;
        int gear;
    };
    const Step steps[] = {
        {0.19f, 0}, {0.21f, 1}, {0.9f, 2}, {0.9f, 3}, {0.9f, 4}, {1.0f, 4}, {0.5f, 3},
        {0.5f, 2},  {0.5f, 2},  {0.1f, 1}, {0.1f, 0}, {0.1f, 0}, {0.0f, 0},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.ratio);
        Ratio(s.ratio);
        car->Move(0, 0, 0, 0);
        EXPECT_EQ(car->GearNum(), s.gear);
    }
    // Kilometres per hour cap the speed, but the gears divide miles per hour by the top speed.
    car->m_SpeedType = SpeedType::KPH;
    car->m_Topspeed = 200.0f;
    Speed(45);  // 72 km/h: 0.225 of 200 in miles per hour
    car->Move(0, 0, 0, 0);
    EXPECT_EQ(car->GearNum(), 1);
}

TEST_F(CarModelTest, RevsRunFromTheGearsCurveFactorToOneAcrossEachBand) {
    Start();
    EXPECT_EQ(car->m_RevRangeBoundary, 1.0f);
    // 1 - (1 - x)^2 at the gear's fifth of the range: a curve, not a straight line.
    constexpr float kRevsAtTheBottom[] = {0.0f, 0.36f, 0.64f, 0.84f, 0.96f};
    ASSERT_EQ(MultiPlayerController::NoOfGears(), 5);
    for (int gear = 0; gear < MultiPlayerController::NoOfGears(); ++gear) {
        SCOPED_TRACE(gear);
        const float bottom = 0.2f * static_cast<float>(gear);
        // The bottom of the band (the gear factor 0) then its top (1), each in one call.
        Ratio(std::fmax(bottom - 0.01f, 0.0f));
        car->Move(0, 0, 0, 0);
        EXPECT_NEAR(car->Revs(), kRevsAtTheBottom[gear], 1e-5f);
        for (int shifts = 0; shifts < 5 && car->GearNum() < gear; ++shifts) {
            Ratio(bottom + 0.01f);
            car->Move(0, 0, 0, 0);
        }
        Ratio(bottom + 0.21f);
        car->Move(0, 0, 0, 0);
        EXPECT_NEAR(car->Revs(), 1.0f, 1e-5f);
    }
}

TEST_F(CarModelTest, TheSpeedCapIsInTheUnitOfTheSpeedType) {
    Start();
    struct Case {
        SpeedType type;
        float top;
        float in;  // metres per second
        float out;
    };
    const Case cases[] = {
        {SpeedType::MPH, 200, 100, 200 / kMph},
        {SpeedType::KPH, 200, 100, 200 / 3.6f},
        {SpeedType::KPH, 200, 50, 50},
        {SpeedType::MPH, 100, 40, 40},
        {static_cast<SpeedType>(2), 10, 100, 100},  // an unknown unit caps nothing
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        car->m_SpeedType = c.type;
        car->m_Topspeed = c.top;
        object->Body()->SetVelocity(Normalize(Vec3(1, 0, 2)) * c.in);
        car->Move(0, 0, 0, 0);
        EXPECT_NEAR(glm::length(object->Body()->Velocity()), c.out, 1e-3f);
        EXPECT_NEAR(Normalize(object->Body()->Velocity()).z, Normalize(Vec3(1, 0, 2)).z, 1e-5f);
        EXPECT_NEAR(car->CurrentSpeed(), c.out * kMph, 1e-2f);
    }
}

TEST_F(CarModelTest, TractionControlKeepsTheTorqueAtMostFullAndAtMostOneStepBelowZero) {
    // Off the ground the front wheels' slip reads 0.
    car->m_SlipLimit = 1.0f;  // 0 is below the limit: the torque rises to full and stays there
    Start();
    EXPECT_EQ(car->CurrentTorque(), 0.0f);
    const float rising[] = {20.0f, 25.0f, 25.0f};
    for (float expected : rising) {
        car->Move(0, 1, 0, 0);
        EXPECT_FLOAT_EQ(car->CurrentTorque(), expected);
    }
    // A limit of 0 is reached by no slip at all: it cuts once, and from below 0 it only rises.
    car->m_SlipLimit = 0.0f;
    car->m_TractionControl = 0.5f;
    // Two front wheels, two steps of 5 a call.
    const float cut[] = {15.0f, 5.0f, -5.0f, -5.0f, -5.0f};
    for (float expected : cut) {
        car->Move(0, 1, 0, 0);
        EXPECT_FLOAT_EQ(car->CurrentTorque(), expected);
    }
}

TEST_F(CarModelTest, SteerHelperTurnsTheVelocityWithTheYawOnlyWithAllFourWheelsDown) {
    SceneObject& ground = world.CreateObject("Ground");
    ground.GetTransform().SetPosition(Vec3(0, -0.5f, 0));
    ground.AddComponent<BoxCollider>(Vec3(100, 1, 100));
    Pose().SetPosition(Vec3(0, 0.6f, 0));
    object->Body()->SetUseGravity(true);
    car->m_SteerHelper = 0.5f;
    Start();
    Seconds(2.0, 0.02f);
    Pose().SetRotation(Euler(0, 2, 0));
    car->Move(0, 0, 0, 0);  // remembers the yaw
    auto turnAndMove = [&](float yaw) {
        Pose().SetRotation(Euler(0, yaw, 0));
        object->Body()->SetVelocity(Vec3(0, 0, 2));
        car->Move(0, 0, 0, 0);
        const Vec3 v = object->Body()->Velocity();
        return std::atan2(v.x, v.z) * kRadToDeg;
    };
    EXPECT_NEAR(turnAndMove(6.0f), 2.0f, 0.05f);
    EXPECT_NEAR(turnAndMove(14.0f), 4.0f, 0.05f);
    // A jump of 10 degrees or more turns nothing (a wrap between 360 and 0 is one).
    EXPECT_NEAR(turnAndMove(24.0f), 0.0f, 0.05f);
    EXPECT_NEAR(turnAndMove(359.0f), 0.0f, 0.05f);
    // A wheel off the ground: nothing, and the remembered yaw stays 359.
    Wheel(2).SetEnabled(false);
    world.Frame(0.02f);
    EXPECT_NEAR(turnAndMove(3.0f), 0.0f, 0.05f);
    Wheel(2).SetEnabled(true);
    world.Frame(0.02f);
    EXPECT_NEAR(turnAndMove(355.0f), -2.0f, 0.05f);
}

TEST_F(CarModelTest, DownforceGrowsWithSpeed) {
    car->m_Downforce = 100.0f;
    Start();
    object->Body()->SetVelocity(Vec3(0, 0, 20));
    car->Move(0, 0, 0, 0);
    world.Frame(0.02f);
    // 100 x 20 m/s = 2000 N down on the car's mass for one step.
    EXPECT_NEAR(object->Body()->Velocity().y, -2000.0f / object->Body()->Mass() * 0.02f, 1e-4f);
}

}  // namespace
}  // namespace orbit
