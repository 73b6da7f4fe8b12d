// A car's first frames and every model swap after them, frame by frame: the request throttled,
// the model replaced one frame later, the listeners re-attached one frame after that, the old
// model gone, and exactly one pickup subscription alive.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "car_fixture.h"
#include "platform/tween/tween.h"

namespace GameAssets::Scripts::Car {
namespace {

using namespace fixture;

class FirstFramesTest : public CarTest {};

TEST_F(FirstFramesTest, StartRequestsTheFirstModelWhichComesOneFrameLaterAndIsAnnouncedAfterOne) {
    CarParts car = MakeCar();
    std::vector<std::string> seen;  // model names as the listener finds them
    int announcedAtFrame = -1;
    auto listen = car.models->ObserveModelInstantiation() | arena::rx::Subscribe([&] {
                      announcedAtFrame = static_cast<int>(engine.Time().frameCount);
                      seen.push_back(car.Model() != nullptr ? car.Model()->Name() : "none");
                  });
    EXPECT_EQ(car.Model(), nullptr);
    Frame();  // frame 1: start, the level change step requests level 1
    EXPECT_EQ(car.Model(), nullptr);
    Frame();  // frame 2: the throttled request instantiates it
    ASSERT_NE(car.Model(), nullptr);
    EXPECT_EQ(car.Model()->Name(), "Car1");
    EXPECT_TRUE(seen.empty());
    Frame();  // frame 3: announced
    EXPECT_EQ(announcedAtFrame, 3);
    EXPECT_EQ(seen, (std::vector<std::string>{"Car1"}));
}

TEST_F(FirstFramesTest, ListenerSeesEachModelOnceWhenTheReplacedOneIsGone) {
    CarParts car = MakeCar();
    Frame(3);
    std::vector<size_t> childCounts;
    std::vector<std::string> names;
    auto listen = car.models->ObserveModelInstantiation() | arena::rx::Subscribe([&] {
                      childCounts.push_back(car.models->GetTransform().ChildCount());
                      names.push_back(car.Model()->Name());
                  });
    car.levelManager->SetLevel(2);
    Frame();  // Car2 instantiated, Car1 destroyed at the end of this frame
    EXPECT_TRUE(names.empty());
    Frame();
    EXPECT_EQ(names, (std::vector<std::string>{"Car2"}));
    EXPECT_EQ(childCounts, (std::vector<size_t>{1}));
    Frame(3);
    EXPECT_EQ(names.size(), 1u);
}

TEST_F(FirstFramesTest, TwoRequestsInOneFrameInstantiateOnlyTheLastOnce) {
    CarParts car = MakeCar();
    Frame(3);
    std::vector<int> swaps;
    auto watch = car.models->ObserveModelSwap() |
                 arena::rx::Subscribe([&](int level) { swaps.push_back(level); });
    car.models->ChangeVehicleModel(2);
    car.models->ChangeVehicleModel(3);
    Frame();
    EXPECT_EQ(swaps, (std::vector<int>{3}));
    Frame(3);
    EXPECT_EQ(swaps, (std::vector<int>{3}));
    EXPECT_EQ(car.Model()->Name(), "Car3");
}

TEST_F(FirstFramesTest, OnePickupWorthTwoLevelsSwapsTheModelOnce) {
    CarParts car = MakeCar();
    std::vector<int> swaps;
    auto watch = car.models->ObserveModelSwap() |
                 arena::rx::Subscribe([&](int level) { swaps.push_back(level); });
    SetGearWorth(25);
    FeedGear(car);
    Frame(3);
    EXPECT_EQ(swaps, (std::vector<int>{1, 3}));
}

TEST_F(FirstFramesTest, ExactlyOnePickupSubscriptionAfterManySwaps) {
    CarParts car = MakeCar();
    for (int level = 2; level <= 5; ++level) {
        car.levelManager->SetLevel(level);  // each a model swap and a re-attachment
        Frame(3);
    }
    SetGearWorth(1);
    FeedGear(car);
    // One subscription: the gear counted once.
    EXPECT_EQ(car.levelManager->Exp().Value(), 1);
    EXPECT_EQ(car.models->GetTransform().ChildCount(), 1u);
}

TEST_F(FirstFramesTest, FirstModelFacesForwardAndLaterOnesKeepTheOldModelsHeading) {
    CarParts car = MakeCar();
    car.carObject->GetTransform().SetRotation(arena::Quat::Euler(0, 70, 0));
    std::vector<arena::Quat> oldRotations;
    std::vector<arena::Quat> newRotations;
    // Looked at inside the swap, before a physics step leans the new model.
    auto watch =
        car.models->ObserveModelSwap() | arena::rx::Subscribe([&] {
            arena::Transform& t = car.models->GetTransform();
            newRotations.push_back(t.Child(t.ChildCount() - 1).Rotation());
            oldRotations.push_back(t.ChildCount() > 1 ? t.Child(0).Rotation() : arena::Quat{});
        });
    Frame(4);  // the vehicle turns the first model to the body's heading
    car.models->ChangeVehicleModel(2);
    Frame();
    ASSERT_EQ(newRotations.size(), 2u);
    EXPECT_TRUE(newRotations[0] == arena::Quat{});
    EXPECT_FALSE(oldRotations[1] == arena::Quat{});
    EXPECT_TRUE(newRotations[1] == oldRotations[1]);
}

TEST_F(FirstFramesTest, ModelStandsAtTheBottomOfThePhysicsSphere) {
    CarParts car = MakeCar({.position = {3, 0, 4}, .sphereRadius = 0.4f});
    // Controller at (3, 0.8, 4); the sphere (centre 0.4 above the car object) reaches down to 0.
    car.models->GetTransform().SetLocalPosition({0, 0.8f, 0});
    Frame(2);
    const arena::Vec3 at = car.Model()->GetTransform().Position();
    EXPECT_NEAR(at.x, 3, 1e-5f);
    EXPECT_NEAR(at.y, 0, 1e-5f);
    EXPECT_NEAR(at.z, 4, 1e-5f);
    EXPECT_NEAR(car.models->ModelPos().y, 0.8f, 1e-5f);
}

TEST_F(FirstFramesTest, EveryModelPopsTheFirstIncluded) {
    CarParts car = MakeCar();
    auto& tweens = engine.RequireSystem<arena::tween::TweenSystem>();
    Frame(2);
    EXPECT_EQ(tweens.RunningCount(), 1u);
    Frame();
    EXPECT_NE(car.Model()->GetTransform().LocalScale().x, 1.0f);  // mid-pop
    Frame(30);
    EXPECT_EQ(car.Model()->GetTransform().LocalScale().x, 1.0f);
    car.models->ChangeVehicleModel(2);
    Frame();
    EXPECT_EQ(tweens.RunningCount(), 1u);
}

TEST_F(FirstFramesTest, NewModelHandsTheLevelsHandlingToTheVehiclePhysics) {
    settings->levels[2].vehicleSettings =
        std::make_shared<GameSettingsNamespace::VehicleHandlingSettings>(
            GameSettingsNamespace::VehicleHandlingSettings{.acceleration = 11});
    CarParts car = MakeCar();
    Frame(2);
    car.levelManager->SetLevel(3);
    Frame();
    EXPECT_EQ(car.physics->ModelTransform(), &car.Model()->GetTransform());
    EXPECT_EQ(car.physics->Handling().acceleration, 11);
    EXPECT_FLOAT_EQ(car.physics->MaxSpeed(), settings->CalculateSpeedValue(3));
    EXPECT_FLOAT_EQ(car.physics->Steering(), settings->CalculateAISteeringValue(3));
    EXPECT_FLOAT_EQ(car.physics->BoostSpeed(), 40);
}

TEST_F(FirstFramesTest, TrailsMoveToTheNewModelsMarkersOneFrameAfterIt) {
    CarParts car = MakeCar({.position = {2, 0, -1}});
    Frame(2);
    EXPECT_EQ(car.trailBL->GetTransform().Position(), car.trails->GetTransform().Position());
    Frame();
    auto near = [](arena::Vec3 a, arena::Vec3 b) {
        return std::abs(a.x - b.x) < 1e-4f && std::abs(a.y - b.y) < 1e-4f &&
               std::abs(a.z - b.z) < 1e-4f;
    };
    // Placed before the model's pop first scaled it (the tween moves in the late work).
    const arena::Transform& model = car.Model()->GetTransform();
    auto marker = [&](arena::Vec3 local) { return model.Position() + model.Rotation() * local; };
    EXPECT_TRUE(near(car.trailBL->GetTransform().Position(), marker(kBackLeft)));
    EXPECT_TRUE(near(car.trailBR->GetTransform().Position(), marker(kBackRight)));
    EXPECT_TRUE(near(car.trailFL->GetTransform().Position(), marker(kFrontLeft)));
    EXPECT_TRUE(near(car.trailFR->GetTransform().Position(), marker(kFrontRight)));
    // The renderers keep their parent.
    EXPECT_EQ(car.trailBL->GetTransform().Parent(), &car.trails->GetTransform());

    // The model of level 3 has its wheels twice as far out (and the whole car is larger).
    car.levelManager->SetLevel(3);
    Frame();
    const arena::Vec3 before = car.trailFR->GetTransform().Position();
    Frame();
    const arena::Transform& bigger = car.Model()->GetTransform();
    const arena::Vec3 expected =
        bigger.Position() +
        bigger.Rotation() * (kFrontRight * 2.0f * car.carObject->GetTransform().LocalScale().x);
    EXPECT_FALSE(near(before, expected));
    EXPECT_TRUE(near(car.trailFR->GetTransform().Position(), expected));
}

TEST_F(FirstFramesTest, TriggerVolumeNeverReportsItsOwnCar) {
    CarParts car = MakeCar();
    Frame(3);
    int enters = 0;
    auto* trigger = car.Model()->GetComponentInChildren<CarTrigger>();
    ASSERT_NE(trigger, nullptr);
    auto watch = trigger->ObserveTriggerEnter() | arena::rx::Subscribe([&] { ++enters; });
    Frame(10);
    EXPECT_EQ(enters, 0);
}

TEST_F(FirstFramesTest, TriggerStreamsCompleteWhenTheModelIsReplaced) {
    CarParts car = MakeCar();
    Frame(3);
    bool completed = false;
    auto watch = car.Model()->GetComponentInChildren<CarTrigger>()->ObserveTriggerEnter() |
                 arena::rx::Subscribe([](arena::physics::Collider*) {}, [&] { completed = true; });
    car.levelManager->SetLevel(2);
    Frame();
    EXPECT_TRUE(completed);
}

}  // namespace
}  // namespace GameAssets::Scripts::Car
