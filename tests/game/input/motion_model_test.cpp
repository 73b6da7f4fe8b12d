/*
 * Steps an engine by hand and checks how a car's velocity, position and heading change.
 * MovementTest builds cars with chosen settings and runs them in steps of 0.02 seconds, while
 * DriftTest builds one car in SetUp and runs it in seconds of 60 steps. Motion comes from the
 * engine's step, so a test first gives its order, such as Accelerate or DriftLeft, then steps, and
 * then reads the component or the transform.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "game/input/car_settings.h"
#include "game/input/drift.h"
#include "game/input/movement.h"
#include "platform/core/engine.h"

namespace GameAssets::Scripts {
namespace {

using arena::Vec3;
using Car::CarSettings;
using Car::Drift;

// Seconds per step. An acceleration of 10 adds 10 * 0.02 = 0.2 to the speed each step, which is
// the 0.2f that the tests below expect.
constexpr float kStep = 0.02f;

class MovementTest : public ::testing::Test {
protected:
    // The component gets the transform of the very object it sits on, so a test that turns or
    // scales the car through GetTransform changes what the movement works with.
    Movement& MakeCar(std::shared_ptr<const CarSettings> s, float extraCarSpeed = 1) {
        arena::GameObject& o = engine.CreateObject("car");
        return o.AddComponent<Movement>(Movement::Def{.carSettings = std::move(s),
                                                      .carTransform = &o.GetTransform(),
                                                      .extraCarSpeed = extraCarSpeed});
    }
    // Returned as non-const so that a test can set more fields before MakeCar takes it as const.
    // Fields not set here keep the defaults of CarSettings.
    static std::shared_ptr<CarSettings> Settings(float accel, float maxSpeed) {
        auto s = std::make_shared<CarSettings>();
        s->accelerationPerSecond = accel;
        s->maxSpeed = maxSpeed;
        return s;
    }
    void Step(int n = 1) {
        for (int i = 0; i < n; ++i) {
            engine.Step(kStep);
        }
    }
    static Vec3 Position(const Movement& m) { return m.GetTransform().Position(); }

    arena::Engine engine;
};

TEST_F(MovementTest, SpeedGrowsByTheAccelerationEachStepUpToTheCapNeverBeyond) {
    Movement& m = MakeCar(Settings(10, 5));
    m.Accelerate();
    for (int i = 1; i <= 40; ++i) {
        Vec3 before = Position(m);
        Step();
        // The cap is reached at step 25, as 25 * 0.2 = 5; the other 15 steps check that the speed
        // stays there.
        float expected = std::min(0.2f * static_cast<float>(i), 5.0f);
        ASSERT_NEAR(m.Velocity().z, expected, 1e-4f) << "step " << i;
        ASSERT_LE(m.Velocity().Length(), 5.0f) << "step " << i;
        // The distance comes from the velocity after this step's gain, so the first step already
        // moves the car by 0.2 * 0.02 = 0.004.
        ASSERT_NEAR(Position(m).z - before.z, m.Velocity().z * kStep, 1e-5f) << "step " << i;
    }
    EXPECT_EQ(m.Velocity().x, 0);
}

TEST_F(MovementTest, DoesNothingBeforeAccelerateAndStopsAtOnceKeepingTheVelocity) {
    Movement& m = MakeCar(Settings(10, 100));
    Step(3);
    EXPECT_EQ(Position(m), Vec3::Zero());
    m.Accelerate();
    Step(5);
    const Vec3 kept = m.Velocity();
    m.Stop();
    // Read with no step in between: Stop clears the acceleration itself rather than leaving it to
    // the next step.
    EXPECT_EQ(m.CurrentAcceleration(), Vec3::Zero());
    const Vec3 stoppedAt = Position(m);
    Step(3);
    EXPECT_EQ(Position(m), stoppedAt);
    EXPECT_EQ(m.Velocity(), kept);
    m.Accelerate();
    Step();
    // The speed goes on from the kept value instead of from rest: 5 * 0.2 = 1.0 before the stop,
    // 1.2 after one more step.
    EXPECT_NEAR(m.Velocity().z, kept.z + 0.2f, 1e-5f);
}

TEST_F(MovementTest, NoFrictionAlongTheHeadingWhateverTheCurve) {
    auto s = Settings(10, 100);
    // The curve gives 5 at whatever point it is read, so only the angle of zero between velocity
    // and heading can keep friction out.
    s->angleFrictionCurve = arena::Curve::Constant(5);
    Movement& m = MakeCar(s);
    m.Accelerate();
    Step(10);
    EXPECT_NEAR(m.Velocity().z, 2.0f, 1e-5f);
    EXPECT_EQ(m.Velocity().x, 0);
}

TEST_F(MovementTest, SidewaysMotionMeetsFrictionOfTheCurveAtOneAgainstIt) {
    struct Case {
        float scale;
        float expectedFriction;
    };
    // Curve 0 at 0 rising to 3 at 1, maxFriction 2: at 90 degrees 3 * 2 * 0.02 = 0.12, then
    // times the car transform's scale.
    for (const Case& c : {Case{1, 0.12f}, Case{2, 0.24f}}) {
        Movement& m = MakeCar(Settings(10, 100));
        m.Accelerate();
        Step(10);  // 2 units per second along +z
        // Acceleration 0 leaves friction as the one thing that can change the velocity in the
        // measured step.
        auto sideways = Settings(0, 100);
        sideways->angleFrictionCurve = arena::Curve::Linear(0, 0, 1, 3);
        sideways->maxFriction = 2;
        m.carSettings = sideways;
        m.GetTransform().SetLocalScale(Vec3(c.scale));
        m.GetTransform().SetRotation(arena::Quat::Euler(0, 90, 0));  // heading +x
        Step();
        EXPECT_NEAR(m.Velocity().x, 0, 1e-5f) << "scale " << c.scale;
        EXPECT_NEAR(m.Velocity().z, 2 - c.expectedFriction, 1e-5f) << "scale " << c.scale;
        engine.Destroy(m.GetGameObject());
    }
}

TEST_F(MovementTest, ExtraCarSpeedScalesTheDistanceNotTheVelocity) {
    Movement& normal = MakeCar(Settings(10, 100));
    Movement& fast = MakeCar(Settings(10, 100), 2);
    normal.Accelerate();
    fast.Accelerate();
    Step(20);
    // Exact equality holds because both cars go through the same arithmetic; the factor enters
    // only where the position moves.
    EXPECT_EQ(fast.Velocity(), normal.Velocity());
    EXPECT_NEAR(Position(fast).z, 2 * Position(normal).z, 1e-4f);
}

class DriftTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto s = std::make_shared<CarSettings>();
        // In degrees per second, so one second of steering is a quarter turn.
        s->steeringSpeed = 90;
        car = &engine.CreateObject("car");
        drift = &car->AddComponent<Drift>(Drift::Def{.carSettings = s});
        engine.Step(1.0 / 60.0);  // start
    }
    void RunOneSecond() {
        for (int i = 0; i < 60; ++i) {
            engine.Step(1.0 / 60.0);
        }
    }
    // Degrees from +z towards +x: a forward of +x gives 90, of -x gives -90, so a left turn counts
    // as negative.
    float Heading() const {
        Vec3 f = car->GetTransform().Forward();
        return std::atan2(f.x, f.z) * arena::kRadToDeg;
    }

    arena::Engine engine;
    arena::GameObject* car = nullptr;
    Drift* drift = nullptr;
};

TEST_F(DriftTest, TurnsAtTheSteeringSpeedOnlyWhileSteering) {
    drift->SetIsSteering(true);
    RunOneSecond();
    EXPECT_FLOAT_EQ(Heading(), 0) << "no rate before DriftLeft or DriftRight";
    drift->DriftLeft();
    RunOneSecond();
    EXPECT_NEAR(Heading(), -90, 0.01f);
    drift->SetIsSteering(false);
    RunOneSecond();
    EXPECT_NEAR(Heading(), -90, 0.01f);
    drift->SetIsSteering(true);
    drift->DriftRight();
    RunOneSecond();
    // The right turn starts from the kept -90 and adds 90, which brings the car back to its first
    // heading.
    EXPECT_NEAR(Heading(), 0, 0.01f);
}

}  // namespace
}  // namespace GameAssets::Scripts
