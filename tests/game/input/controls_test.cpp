// The player's controls: the joystick's steering step, driving with and without the stick, the
// steering multiplier that follows the level, the space key, and the double tap.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "game/death/death.h"
#include "game/input/touch_screen_controls.h"
#include "game/vehicle/car_fixture.h"
#include "platform/input/input.h"

namespace GameAssets::Scripts::VehicleControls {
namespace {

using arena::Quat;
using arena::Vec2;
using arena::Vec3;
using Car::fixture::CarParts;

// The angle between two headings, in degrees.
float Degrees(const Quat& a, const Quat& b) {
    // Only the forward directions are compared, so a roll about the heading goes unseen.
    const Vec3 fa = a * Vec3::Forward();
    const Vec3 fb = b * Vec3::Forward();
    // Rounding can push the dot product of two unit vectors just past 1, where acos gives NaN; the
    // clamp keeps it in range.
    const float d = std::clamp(fa.x * fb.x + fa.y * fb.y + fa.z * fb.z, -1.0f, 1.0f);
    return std::acos(d) * 180.0f / 3.14159265f;
}

TEST(TouchSteering, TurnsTowardsTheStickInWorldSpaceByThePartOfTheStep) {
    const Quat alongZ{};
    const Quat alongX = Quat::LookRotation({1, 0, 0});
    const Quat alongMinusZ = Quat::LookRotation({0, 0, -1});
    // A multiplier of 50 or more reaches the target in one step of 0.02 s.
    EXPECT_LT(Degrees(TouchScreenControls::SteerTowards(alongZ, {1, 0}, 0.02f, 50), alongX), 0.1f);
    // Multiplier 80 over 0.02 s asks for 1.6 times the remaining turn; the heading must stop at
    // the target and not swing past it.
    EXPECT_LT(Degrees(TouchScreenControls::SteerTowards(alongX, {0, -1}, 0.02f, 80), alongMinusZ),
              0.1f)
        << "whatever the current heading";
    EXPECT_LT(Degrees(TouchScreenControls::SteerTowards(alongZ, {0.5f, 0}, 0.02f, 50), alongX),
              0.1f)
        << "a half push aims the same way";
    // Multiplier 5: a tenth of the remaining 90 degrees.
    EXPECT_NEAR(Degrees(TouchScreenControls::SteerTowards(alongZ, {1, 0}, 0.02f, 5), alongZ), 9.0f,
                0.2f);
    EXPECT_EQ(Degrees(TouchScreenControls::SteerTowards(alongX, {0, 0}, 0.02f, 50), alongX), 0)
        << "a resting stick keeps the heading";
}

class ControlsTest : public Car::fixture::CarTest {
protected:
    // The settings and the car must be in place before the death and control components, which are
    // built from them. Tests change settings later and expect the running controls to follow.
    ControlsTest() {
        settings->defaultSteering = 4;
        settings->steeringDecreasePerLevel = 1;
        settings->minSteering = 1;
        // A short dash and cooldown let the gauge refill within the gaps that the tests leave
        // between attempts.
        settings->dashCooldown = 0.1f;
        settings->dashTime = 0.05f;
        settings->trapInstantiateFrequency = 1;
        settings->trapTemplate = std::make_shared<arena::Template>(arena::Template{
            .name = "Trap",
            .build = [](arena::GameObject& root) { root.AddComponent<TrapOwner>(); }});
        settings->doubleTapThreshold = 0.3f;
        settings->allowDoubleTapDash = true;
        input = &engine.RequireSystem<arena::input::Input>();
        car = MakePlayer();
        death = &car.carObject->AddComponent<Death::PlayerDeath>(
            Death::PlayerDeath::Def{.gameSettings = *settings});
        controls = &engine.CreateObject("Controls")
                        .AddComponent<TouchScreenControls>(
                            TouchScreenControls::Def{.vehiclePhysics = car.physics,
                                                     .gameSettings = *settings,
                                                     .playerVehicle = car.player});
        (car.dash->ObserveStart() | arena::rx::Subscribe([this](arena::rx::Unit) {
             // Counts dash starts, not requests. The callback holds this fixture, and AddTo ties
             // the subscription to the car's root object.
             ++dashes;
         })).AddTo(*car.root);
    }

    void RunUntil(double t) {
        // The clock is a sum of frame times and can end a hair below t; the tolerance keeps that
        // from costing an extra frame. A time already past runs no frame.
        while (engine.Time().time < t - 1e-9) {
            Frame();
        }
    }

    arena::input::Input* input = nullptr;
    CarParts car;
    Death::PlayerDeath* death = nullptr;
    TouchScreenControls* controls = nullptr;
    int dashes = 0;
};

TEST_F(ControlsTest, DrivesAlwaysOnlyWhenTheSettingsSaySoWithoutAStick) {
    settings->alwaysAccelerate = false;
    Frame(10);
    EXPECT_EQ(car.physics->ForwardSpeed(), 0);
    settings->alwaysAccelerate = true;
    const Quat heading = car.carObject->GetTransform().Rotation();
    Frame(10);
    EXPECT_GT(car.physics->ForwardSpeed(), 0);
    EXPECT_EQ(Degrees(car.carObject->GetTransform().Rotation(), heading), 0);
}

TEST_F(ControlsTest, SteeringMultiplierFollowsTheLevelOneFrameLate) {
    Frame(3);
    EXPECT_FLOAT_EQ(controls->SteeringMultiplier(), settings->CalculateSteeringValue(1));
    car.levelManager->SetLevel(2);
    // Still level 1's value right after SetLevel: the controls take up the new level in their next
    // frame.
    EXPECT_FLOAT_EQ(controls->SteeringMultiplier(), settings->CalculateSteeringValue(1));
    Frame();
    EXPECT_FLOAT_EQ(controls->SteeringMultiplier(), settings->CalculateSteeringValue(2));
}

TEST_F(ControlsTest, SpaceStartsTheDashOnlyWhenTheGaugeIsFull) {
    Frame();
    input->FeedKeyDown(arena::input::Key::Space);
    Frame();
    EXPECT_EQ(dashes, 0) << "gauge not full yet";
    // The key is released before the second press, so that press is a new one. The wait of 0.3 s
    // is three times the cooldown of 0.1 s.
    input->FeedKeyUp(arena::input::Key::Space);
    RunUntil(engine.Time().time + 0.3);
    input->FeedKeyDown(arena::input::Key::Space);
    Frame();
    EXPECT_EQ(dashes, 1);
}

class DoubleTapTest : public ControlsTest {
protected:
    DoubleTapHandler& Handler() {
        // Tests that change the double tap settings do so before this call, and one frame runs
        // before the handler gets its first tap.
        auto& h = engine.CreateObject("DoubleTapArea")
                      .AddComponent<DoubleTapHandler>(DoubleTapHandler::Def{*settings});
        Frame();
        return h;
    }
    void TapAt(DoubleTapHandler& h, double t) {
        // The time is an absolute clock reading, not a gap: taps at 2.0 and 2.1 are 0.1 s apart.
        RunUntil(t);
        h.OnPointerDown({});
    }
};

TEST_F(DoubleTapTest, TwoTapsCloserThanTheThresholdDash) {
    // Frames of a quarter second keep every clock reading exact, so "exactly the threshold"
    // is exact.
    settings->doubleTapThreshold = 0.5f;
    DoubleTapHandler& h = Handler();
    struct Case {
        int quarterGap;
        int dashes;
    };
    // Counted in quarter seconds: the pairs start at the first frames from 2, 5 and 8 s on, so a
    // pair's first tap is far more than 0.5 s after the tap before it.
    int quarter = 8;
    // With a threshold of 0.5 s, a gap of 0.25 s dashes, while 0.5 s and 0.75 s do not: the gap
    // must be strictly smaller.
    for (Case c : {Case{1, 1}, Case{2, 0}, Case{3, 0}}) {
        SCOPED_TRACE(c.quarterGap);
        while (engine.Time().time < quarter * 0.25) {
            engine.Step(0.25);
        }
        dashes = 0;
        h.OnPointerDown({});
        for (int i = 0; i < c.quarterGap; ++i) {
            engine.Step(0.25);
        }
        h.OnPointerDown({});
        EXPECT_EQ(dashes, c.dashes);
        quarter += 12;
    }
}

TEST_F(DoubleTapTest, TapsExactlyTheThresholdApartAtSixtyFramesASecondDoNotDash) {
    // 0.3 s is 18 frames of 1/60 s; the clock's sum of frames lands a hair below or above
    // 0.3 while the threshold is the float nearest 0.3, a hair above it.
    DoubleTapHandler& h = Handler();
    struct Case {
        int frameGap;
        int dashes;
    };
    // In seconds the gaps are 0.2, about 0.283, 0.3 and about 0.317.
    for (Case c : {Case{12, 1}, Case{17, 1}, Case{18, 0}, Case{19, 0}}) {
        SCOPED_TRACE(c.frameGap);
        // Several starting times, each well after the last dash, so the gauge is full.
        for (int round = 0; round < 20; ++round) {
            // About 0.617 s, longer than the threshold, so the last tap of one round cannot pair
            // with the first tap of the next.
            Frame(37);
            dashes = 0;
            h.OnPointerDown({});
            Frame(c.frameGap);
            h.OnPointerDown({});
            EXPECT_EQ(dashes, c.dashes) << "at " << engine.Time().time;
        }
    }
}

TEST_F(DoubleTapTest, EveryTapStartsTheNextPairTheFirstCountsFromZeroAndDeathEndsIt) {
    DoubleTapHandler& h = Handler();
    // A tap at 0.2 s lies within 0.3 s of time 0, so it dashes alone.
    RunUntil(0.2);
    h.OnPointerDown({});
    EXPECT_EQ(dashes, 1) << "the first tap is measured against a previous tap at time 0";
    RunUntil(2);
    dashes = 0;
    TapAt(h, 2.0);
    TapAt(h, 2.1);
    TapAt(h, 2.2);
    EXPECT_EQ(dashes, 1) << "second and third both ask; the drained gauge lets only one dash";

    // Death is announced by hand here. The count is not reset, so the 1 expected below is still
    // the dash from the taps around 2.1 s.
    death->ObservePlayerDisable.OnNext(false);
    RunUntil(4);
    TapAt(h, 4.0);
    TapAt(h, 4.1);
    EXPECT_EQ(dashes, 1);
    EXPECT_FALSE(h.IsPlayerAlive());
}

TEST_F(DoubleTapTest, NoDashWhenTheSettingsForbidIt) {
    settings->allowDoubleTapDash = false;
    DoubleTapHandler& h = Handler();
    RunUntil(2);
    TapAt(h, 2.0);
    // 0.05 s is well inside the threshold, so only the setting can hold the dash back.
    TapAt(h, 2.05);
    EXPECT_EQ(dashes, 0);
}

}  // namespace
}  // namespace GameAssets::Scripts::VehicleControls
