/*
 * Drives a car through the physics engine and checks the speeds, headings and tilts that its
 * handling settings should give. The fixture builds a car with a sphere collider, a body, the
 * vehicle component and a child model, plus a component that repeats a test's commands in each
 * physics step. A test sets those commands or calls the vehicle itself, lets time pass with Drive
 * or single engine steps, and reads the result from the body, the transforms or the speed target.
 * Commands count only for the steps that follow them, so holding a pedal means giving the command
 * again and again.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>

#include "platform/core/engine.h"
#include "platform/physics/physics.h"
#include "platform/vehicle/vehicle_physics.h"

namespace arena::vehicle {
namespace {

using physics::Rigidbody;

// Gives commands in every physics step, as the computer cars' driving does.
class Driver final : public Component {
public:
    std::function<void(VehiclePhysics&)> commands;

protected:
    void OnPhysicsStep() override {
        // Without a function no command is given; tests assign nullptr to let go of the controls.
        if (commands) {
            commands(*GetComponent<VehiclePhysics>());
        }
    }
};

// Gives commands in every frame step, as the alternative car input does.
class FrameDriver final : public Component {
public:
    std::function<void(VehiclePhysics&)> commands;

protected:
    void OnFrame() override {
        if (commands) {
            commands(*GetComponent<VehiclePhysics>());
        }
    }
};

class VehicleTest : public ::testing::Test {
protected:
    static constexpr float kStep = 0.02f;

    void SetUp() override { Build({}); }

    // SetUp has already built a car with default handling, so a test that wants other settings
    // calls this again. It replaces the car and its driver: commands, velocities and references
    // taken from the old car are lost, so set them afterwards.
    void Build(const HandlingSettings& handling) {
        if (car != nullptr) {
            engine.Destroy(*car);
            // A step of no time after the removal, before a new sphere is put at the same place as
            // the old one.
            engine.Step(0);
        }
        car = &engine.CreateObject("car");
        car->GetTransform().SetPosition({0, 1, 0});
        car->AddComponent<physics::SphereCollider>(physics::SphereColliderDef{.radius = 1});
        body = &car->AddComponent<Rigidbody>();
        vehicle = &car->AddComponent<VehiclePhysics>(VehiclePhysicsDef{
            .maxSpeed = 20, .boostSpeed = 40, .steering = 2, .handling = handling});
        driver = &car->AddComponent<Driver>();
        model = &engine.CreateObject("model", &car->GetTransform());
        vehicle->SetModelTransform(&model->GetTransform());
    }
    void Drive(float seconds) {
        // Rounds to the nearest step, since a quotient such as 24.999 would lose a step if it were
        // cut off. Half a second is 25 steps.
        int steps = static_cast<int>(std::lround(seconds / kStep));
        for (int i = 0; i < steps; ++i) {
            engine.Step(kStep);
        }
    }
    // Signed: negative while reversing, and sideways slip does not count.
    float Speed() const { return Dot(body->Velocity(), car->GetTransform().Forward()); }
    // Heading in degrees clockwise from +z, seen from above.
    float Heading() const {
        Vec3 f = car->GetTransform().Forward();
        // x comes first here, unlike in the usual order, so that +z gives 0 and +x gives 90
        // degrees.
        return std::atan2(f.x, f.z) * kRadToDeg;
    }

    Engine engine;
    GameObject* car = nullptr;
    GameObject* model = nullptr;
    Rigidbody* body = nullptr;
    VehiclePhysics* vehicle = nullptr;
    Driver* driver = nullptr;
};

TEST_F(VehicleTest, DriveReachesMaximumSpeedPlusTheMarginAlongTheHeading) {
    driver->commands = [](VehiclePhysics& v) { v.Accelerate(); };
    Drive(3);
    EXPECT_NEAR(Speed(), 20 + VehiclePhysics::kDriveMargin, 0.05f);
    EXPECT_NEAR(body->Velocity().x, 0, 1e-4f);
    EXPECT_NEAR(body->Velocity().y, 0, 1e-6f);
    EXPECT_GT(car->GetTransform().Position().z, 40);
}

TEST_F(VehicleTest, BoostAimsAtTheBoostSpeedUntilStopped) {
    driver->commands = [](VehiclePhysics& v) { v.Accelerate(); };
    // Called once and still in force after 150 steps, unlike Accelerate, which the driver repeats.
    // The boost speed is reached without the margin that is added to the normal maximum; after
    // StopBoost the target is 20 plus 6 again.
    vehicle->Boost();
    Drive(3);
    EXPECT_NEAR(Speed(), 40, 0.1f);
    vehicle->StopBoost();
    Drive(3);
    EXPECT_NEAR(Speed(), 26, 0.1f);
}

TEST_F(VehicleTest, WithoutCommandsTheCarRollsToAStop) {
    driver->commands = [](VehiclePhysics& v) { v.Accelerate(); };
    Drive(2);
    driver->commands = nullptr;
    Drive(3);
    EXPECT_NEAR(Speed(), 0, 0.05f);
    EXPECT_FLOAT_EQ(vehicle->SpeedTarget(), 0);
}

TEST_F(VehicleTest, BrakeLowersTheTargetAboveTheThresholdAndReversesAtOrBelowIt) {
    struct Case {
        float speed;
        bool engineOn;
        float expectedTarget;
    };
    // Default handling: threshold 150 (squared speed), brake amount 5.
    for (const Case& c :
         {Case{26, true, 26 - 5.0f}, Case{12.3f, true, 26 - 5.0f}, Case{12.2f, true, -20},
          Case{0, true, -20}, Case{0, false, 0}, Case{26, false, -5}}) {
        body->SetVelocity({0, 0, c.speed});
        // Stopped first so that each case starts from the same engine state, whatever the one
        // before left.
        vehicle->StopEngine();
        if (c.engineOn) {
            vehicle->StartEngine();
        }
        // Accelerating first sets the target to 26, from which braking takes 5. With the engine
        // off it sets nothing, so braking ends at -5. The speeds lie close around the threshold:
        // 12.3 squared is 151.29, above 150, and 12.2 squared is 148.84, below it.
        vehicle->Accelerate();
        vehicle->Brake();
        EXPECT_FLOAT_EQ(vehicle->SpeedTarget(), c.expectedTarget)
            << "speed " << c.speed << " engine " << c.engineOn;
        engine.Step(kStep);  // the commands are used up
    }
}

TEST_F(VehicleTest, BrakeReversesExactlyAtTheThreshold) {
    HandlingSettings handling;
    // 100 has an exact root, so the speed can sit precisely on the threshold, which the default of
    // 150 does not allow.
    handling.maxSpeedToStartReverse = 100;
    Build(handling);
    body->SetVelocity({0, 0, 10});  // squared speed 100
    vehicle->Brake();
    EXPECT_FLOAT_EQ(vehicle->SpeedTarget(), -20);
}

TEST_F(VehicleTest, HeldBrakeSlowsTheCarThenDrivesItBackwards) {
    driver->commands = [](VehiclePhysics& v) { v.Accelerate(); };
    Drive(3);
    driver->commands = [](VehiclePhysics& v) { v.Brake(); };
    Drive(1);
    EXPECT_LT(Speed(), 0);
    // Reversing faster than the threshold counts as braking again: the reverse speed stays
    // near the square root of 150.
    float lowest = 0, highest = -100;
    for (int i = 0; i < 100; ++i) {
        engine.Step(kStep);
        lowest = std::min(lowest, Speed());
        highest = std::max(highest, Speed());
    }
    EXPECT_GT(lowest, -13);
    EXPECT_LT(highest, -11);
}

TEST_F(VehicleTest, TurnInputPlusOneTurnsRightAtTheSteeringRate) {
    for (float input : {1.0f, -1.0f, 5.0f}) {
        // The same car is used for each input, so its heading goes back to zero first.
        car->GetTransform().SetRotation(Quat::Identity());
        driver->commands = [input](VehiclePhysics& v) {
            v.Accelerate();
            v.Turn(input);
        };
        Drive(0.5f);
        // Steering 2 radians per second for half a second; the input is clamped to 1.
        float expected = (input > 0 ? 1 : -1) * kRadToDeg;
        EXPECT_NEAR(Heading(), expected, 0.01f) << "input " << input;
    }
}

TEST_F(VehicleTest, HandlingSteeringMultiplierScalesTheTurn) {
    HandlingSettings handling;
    handling.steeringMultiplier = 1.5f;
    Build(handling);
    driver->commands = [](VehiclePhysics& v) { v.Turn(1); };
    Drive(0.5f);
    // 2 radians per second times 1.5 for half a second is 1.5 radians, about 86 degrees. The car
    // stands still here, which default handling allows.
    EXPECT_NEAR(Heading(), 1.5f * kRadToDeg, 0.01f);
}

TEST_F(VehicleTest, CarThatCannotTurnOnTheSpotTurnsOnlyWhileMoving) {
    HandlingSettings handling;
    handling.turnWhenStationary = false;
    Build(handling);
    driver->commands = [](VehiclePhysics& v) { v.Turn(1); };
    Drive(0.5f);
    EXPECT_FLOAT_EQ(Heading(), 0);
    driver->commands = [](VehiclePhysics& v) {
        v.Accelerate();
        v.Turn(1);
    };
    Drive(0.5f);
    // Half a second at the full rate would give about 57 degrees; the lower bound leaves room for
    // the start from rest.
    EXPECT_GT(Heading(), 20);
}

TEST_F(VehicleTest, LowDriftKillsTheSideSlipAndTheStrafingSpeedIsCapped) {
    struct Case {
        float drift;
        float maxStrafing;
        float sideAfterOneStep;
    };
    // Sideways speed 30 decays by 4 per second of drift: 8% per step at drift 1.
    for (const Case& c : {Case{1, 40, 30 * 0.92f}, Case{0, 40, 0}, Case{1, 10, 10}}) {
        HandlingSettings handling;
        handling.drift = c.drift;
        handling.maxStrafingSpeed = c.maxStrafing;
        Build(handling);
        body->SetVelocity({30, 0, 0});
        engine.Step(kStep);
        // One step takes 8% off 30 and leaves 27.6 at drift 1. Drift 0 removes the slip at once,
        // and a cap of 10 cuts the 27.6 down to 10.
        EXPECT_NEAR(body->Velocity().x, c.sideAfterOneStep, 1e-3f) << "drift " << c.drift;
    }
}

TEST_F(VehicleTest, FrameStepCommandsHoldForTheNextFramesPhysicsSteps) {
    // One command outside a physics step, then two frames of two steps each.
    vehicle->Accelerate();
    engine.Step(2 * kStep);
    float afterFirstFrame = Speed();
    // Each step closes a tenth of the gap to 26, so two steps leave 0.9 * 0.9 of it and the speed
    // is about 4.94. Were the command used up by the first step, the second would already slow the
    // car.
    EXPECT_NEAR(afterFirstFrame, 26 * (1 - 0.9f * 0.9f), 1e-3f);
    engine.Step(2 * kStep);
    EXPECT_LT(Speed(), afterFirstFrame);
}

TEST_F(VehicleTest, FrameDriverAtSixtyFramesPerSecondNeverLosesItsCommand) {
    car->AddComponent<FrameDriver>().commands = [](VehiclePhysics& v) { v.Accelerate(); };
    float last = 0;
    for (int frame = 0; frame < 120; ++frame) {
        // A frame is shorter than a physics step of 0.02 seconds, so 120 frames hold about 100
        // steps and some frames have none. A command given in such a frame has to last until the
        // next step. The speed then stays the same, which is why equal values pass.
        engine.Step(1.0 / 60.0);
        ASSERT_GE(Speed(), last) << "frame " << frame;
        last = Speed();
    }
    EXPECT_GT(last, 25);
}

TEST_F(VehicleTest, ModelLeansOutOfTurnsAndLiftsItsNoseWhenSpeedingUp) {
    HandlingSettings handling;
    handling.vehicleBodyTilt = 3;
    Build(handling);
    driver->commands = [](VehiclePhysics& v) { v.Accelerate(); };
    Drive(0.1f);
    // References to the live transforms, so the checks after each Drive read the current pose.
    // Comparing the model's axes with the car's own gives the tilt alone, whatever the heading.
    const Transform& m = model->GetTransform();
    const Transform& c = car->GetTransform();
    EXPECT_GT(Dot(m.Forward(), c.Up()), 0.01f) << "nose up while accelerating";

    driver->commands = [](VehiclePhysics& v) {
        v.Accelerate();
        v.Turn(1);
    };
    Drive(2);
    EXPECT_LT(Dot(m.Up(), c.Right()), -0.05f) << "top leans to the left in a right turn";
}

TEST_F(VehicleTest, ModelWithoutTiltsKeepsTheCarsRotation) {
    HandlingSettings handling;
    handling.forwardTilt = 0;
    handling.strafeTilt = 0;
    Build(handling);
    driver->commands = [](VehiclePhysics& v) {
        v.Accelerate();
        v.Turn(1);
    };
    Drive(1);
    EXPECT_LT(Angle(model->GetTransform().Rotation(), car->GetTransform().Rotation()), 0.01f);
}

TEST_F(VehicleTest, ReinitialiseTakesUpTheEngineStartAndTheAngularDrag) {
    HandlingSettings handling;
    handling.autoStartEngine = false;
    handling.angularDrag = 2;
    vehicle->SetHandlingSettings(handling);
    vehicle->Reinitialise();
    EXPECT_FALSE(vehicle->IsEngineRunning());
    EXPECT_FLOAT_EQ(body->AngularDrag(), 2);
    vehicle->Accelerate();
    EXPECT_FLOAT_EQ(vehicle->SpeedTarget(), 0);

    handling.autoStartEngine = true;
    // A negative drag means leaving the body's value as it is, so the 2 set earlier remains.
    handling.angularDrag = -1;
    vehicle->SetHandlingSettings(handling);
    vehicle->SetMaxSpeed(30);
    vehicle->Reinitialise();
    EXPECT_TRUE(vehicle->IsEngineRunning());
    EXPECT_FLOAT_EQ(body->AngularDrag(), 2);
    vehicle->Accelerate();
    // The new maximum of 30 plus the margin of 6.
    EXPECT_FLOAT_EQ(vehicle->SpeedTarget(), 36);
}

TEST_F(VehicleTest, BoostingIntoAWallStopsAtItsFaceWithoutJitter) {
    GameObject& wall = engine.CreateObject("wall");
    // The wall is 0.5 thick, so its near face is at z 30, and a sphere of radius 1 touching it has
    // its centre at 29.
    wall.GetTransform().SetPosition({0, 1, 30.25f});
    wall.AddComponent<physics::BoxCollider>(physics::BoxColliderDef{.size = {40, 4, 0.5f}});
    driver->commands = [](VehiclePhysics& v) { v.Accelerate(); };
    vehicle->Boost();
    Drive(3);
    const Vec3 rest = car->GetTransform().Position();
    EXPECT_NEAR(rest.z, 29, 1e-4f);
    Drive(1);
    // Compared without a tolerance: the car keeps pushing for another 50 steps and must not move
    // at all.
    EXPECT_EQ(car->GetTransform().Position(), rest);
}

TEST_F(VehicleTest, SwitchedOffCarIgnoresItsCommands) {
    car->SetActive(false);
    vehicle->Accelerate();
    // This step passes while the car is off. The command must not be saved up and take effect in
    // the step after it is switched on again.
    engine.Step(kStep);
    car->SetActive(true);
    engine.Step(kStep);
    EXPECT_FLOAT_EQ(Speed(), 0);
}

}  // namespace
}  // namespace arena::vehicle
