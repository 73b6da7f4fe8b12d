// The player's car: its published level, the camera pull-back, the match statistics it resets,
// the time alive, and the camera's target.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "car_fixture.h"

namespace GameAssets::Scripts::Car {
namespace {

using namespace fixture;

// Puts a player's car into the fixture's engine, steps game time and compares what the car leaves
// in the shared statistics, the static level and the camera offset. Settings and leftover values
// go in before MakePlayer, since creation resets the statistics and the gear worth at once. Frames
// then run the start and deliver the level, which reaches its observers a frame late, while the
// camera reacts within the level change itself. The time text and the camera assigner are tested
// without a car.
class PlayerTest : public CarTest {};

TEST_F(PlayerTest, TimeAliveDropsHoursAndRoundsEachReadingToTheMillisecond) {
    struct Case {
        double start;
        double now;
        const char* text;
    };
    // Rounding each reading, not the difference, decides the close cases: 1.0004 becomes 1.000 and
    // leaves a full second up to 2.0, while 1.0006 becomes 1.001 and leaves 0.999 s, shown as 0s.
    // 3725 s is 1 h 2 m 5 s, and the hour is dropped.
    const Case cases[] = {
        {0, 0, "0m 0s"},          {10, 135.4, "2m 5s"},
        {7.25, 67.25, "1m 0s"},   {0, 3725, "2m 5s"},
        {0, 59.9994, "0m 59s"},   {0, 59.9996, "1m 0s"},
        {1.0004, 2.0, "0m 1s"},   {1.0006, 2.0, "0m 0s"},
        {0, 3599.999, "59m 59s"}, {100, 100 + 7200, "0m 0s"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(PlayerStats::FormatTimeAlive(c.now, c.start), c.text);
    }
}

TEST_F(PlayerTest, PlayersCarResetsTheStatsAndTheGearWorthWhenCreated) {
    settings->initialGearLevel = 4;
    playerStats->IncrementCarKilled();
    playerStats->KillerName = "Doom";
    Frame(90);  // 1.5 s before the match
    CarParts car = MakePlayer();
    EXPECT_EQ(playerStats->CarKilled(), 0);
    EXPECT_EQ(playerStats->KillerName, "");
    EXPECT_EQ(playerStats->TimeAlive(), "0m 0s");
    EXPECT_EQ(gearLevelManager->GearExpWorth(), 4);
    // 125 frames are about 2.08 s. Counted from the engine's start, the 215 frames would be 3.58 s
    // and read 3s.
    Frame(125);
    EXPECT_EQ(playerStats->TimeAlive(), "0m 2s");
    EXPECT_EQ(car.player->GetVehicleLevelManager(), car.levelManager);
    EXPECT_EQ(car.player->GetDash(), car.dash);
    EXPECT_TRUE(car.levelManager->IsPlayer());
}

TEST_F(PlayerTest, SecondMatchReusesTheStatsFromZero) {
    CarParts first = MakePlayer();
    Frame(10);
    playerStats->IncrementCarKilled();
    playerStats->KillerName = "Bones";
    engine.Destroy(first.root);
    Frame(60);
    // No frame follows, so the reset must come from creation itself; a clock kept from the first
    // car would be 70 frames old and read 0m 1s.
    MakePlayer();
    EXPECT_EQ(playerStats->CarKilled(), 0);
    EXPECT_EQ(playerStats->KillerName, "");
    EXPECT_EQ(playerStats->TimeAlive(), "0m 0s");
}

TEST_F(PlayerTest, LevelIsPublishedOneFrameAfterItChanges) {
    PlayerVehicle::Level = 7;  // the previous match's last value
    CarParts car = MakePlayer();
    std::vector<int> published;
    auto watch = car.player->observePlayerLevel |
                 arena::rx::Subscribe([&](int l) { published.push_back(l); });
    // A new subscriber gets the car's own 0 at once, not the 7 left in the static Level, which
    // stays until the first delivery.
    EXPECT_EQ(published, std::vector<int>{0});
    Frame();  // start: subscribed to the delayed level
    EXPECT_EQ(PlayerVehicle::Level, 7);
    Frame();
    EXPECT_EQ(PlayerVehicle::Level, 1);
    car.levelManager->SetLevel(2);
    EXPECT_EQ(PlayerVehicle::Level, 1);
    Frame();
    EXPECT_EQ(PlayerVehicle::Level, 2);
    EXPECT_EQ(published, (std::vector<int>{0, 1, 2}));
}

TEST_F(PlayerTest, EachLevelUpWithinTheTablePullsTheCameraBackInEqualSteps) {
    CarParts car = MakePlayer();
    Frame(3);
    EXPECT_EQ(cameraOffset->Offset().z, 0);
    car.levelManager->SetLevel(2);
    // The first step at once, then one every 0.05 s of game time.
    EXPECT_NEAR(cameraOffset->Offset().z, -0.3f, 1e-5f);
    std::vector<float> zs;
    // Steps shorter than a frame separate the eased moves: zs[i] is read after (i + 1) * 0.01 s.
    // Ten moves of -0.3 make -3.0, the last at 0.45 s, inside the 0.5 s covered here.
    for (int i = 0; i < 50; ++i) {
        engine.Step(0.01);
        zs.push_back(cameraOffset->Offset().z);
    }
    EXPECT_NEAR(zs[3], -0.3f, 1e-5f);  // 0.04 s
    EXPECT_NEAR(zs[4], -0.6f, 1e-5f);  // 0.05 s
    EXPECT_NEAR(cameraOffset->Offset().z, -3.0f, 1e-4f);
    Frame(30);
    EXPECT_NEAR(cameraOffset->Offset().z, -3.0f, 1e-4f);
}

TEST_F(PlayerTest, QuickLevelUpsAddUpAndLevelsOutsideTheTableLeaveTheCamera) {
    CarParts car = MakePlayer();
    Frame(3);
    EXPECT_EQ(cameraOffset->Offset().z, 0);  // level 1 at start: no pull-back
    car.levelManager->SetLevel(2);
    // Raised again before the first pull-back has finished: both must run to their end, giving 2 *
    // -3.0 = -6.0.
    car.levelManager->SetLevel(3);
    Frame(60);
    EXPECT_NEAR(cameraOffset->Offset().z, -6.0f, 1e-4f);
    car.levelManager->SetLevel(4);  // above the table of 3
    Frame(60);
    EXPECT_NEAR(cameraOffset->Offset().z, -6.0f, 1e-4f);
}

TEST_F(PlayerTest, NoEaseStepsNoCameraMove) {
    settings->cameraHeightChangeEase = 0;
    CarParts car = MakePlayer();
    Frame(3);
    car.levelManager->SetLevel(2);
    Frame(30);
    // The exact comparison also fails on NaN, so a division by the zero step count cannot slip
    // through.
    EXPECT_EQ(cameraOffset->Offset().z, 0);
}

TEST_F(PlayerTest, CameraAssignerFollowsAndLooksAtItsTarget) {
    arena::GameObject& target = engine.CreateObject("Target");
    arena::GameObject& cam = engine.CreateObject("Cam");
    auto& follow = cam.AddComponent<arena::render::FollowCamera>();
    cam.AddComponent<VCamTargetAssigner>(VCamTargetAssigner::Def{.target = &target.GetTransform()});
    arena::GameObject& other = engine.CreateObject("Other");
    auto& untouched = other.AddComponent<arena::render::FollowCamera>();
    untouched.SetFollow(&target.GetTransform());
    // With no target set, the assigner must keep the Follow given above rather than overwrite it
    // with null.
    other.AddComponent<VCamTargetAssigner>();
    // Adding the component assigns nothing yet; the target arrives with the first frame.
    EXPECT_EQ(follow.Follow(), nullptr);
    Frame();
    EXPECT_EQ(follow.Follow(), &target.GetTransform());
    EXPECT_EQ(follow.LookAt(), &target.GetTransform());
    EXPECT_EQ(untouched.Follow(), &target.GetTransform());
    EXPECT_EQ(untouched.LookAt(), nullptr);
}

}  // namespace
}  // namespace GameAssets::Scripts::Car
