// The level face of a car (its level, the delayed level stream, the disable signal), the
// registry of live cars, scaling with the nameplate, and the computer cars' colours relative
// to the player's level.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "car_fixture.h"

namespace GameAssets::Scripts::Car {
namespace {

using namespace fixture;

class RegistryTest : public CarTest {
protected:
    bool Registered(const VehicleLevelManager* manager) const {
        for (const auto& entry : VehicleLevelManager::LevelManagers()) {
            if (entry.Get() == manager) {
                return true;
            }
        }
        return false;
    }
};

TEST_F(RegistryTest, ObserveLevelDeliversOneFrameLateAndOnlyChanges) {
    CarParts car = MakeCar();
    std::vector<int> now;
    std::vector<int> late;
    auto a = car.levelManager->CarLevel() | arena::rx::Subscribe([&](int l) { now.push_back(l); });
    auto b =
        car.levelManager->ObserveLevel() | arena::rx::Subscribe([&](int l) { late.push_back(l); });
    EXPECT_TRUE(late.empty());
    Frame();
    EXPECT_EQ(late, std::vector<int>{1});
    car.levelManager->SetLevel(1);  // the level it holds: nothing now, nothing later
    car.levelManager->SetLevel(3);
    car.levelManager->SetLevel(4);
    EXPECT_EQ(now, (std::vector<int>{1, 3, 4}));
    EXPECT_EQ(late, std::vector<int>{1});
    Frame();
    EXPECT_EQ(late, (std::vector<int>{1, 3, 4}));
    Frame(3);
    EXPECT_EQ(late, (std::vector<int>{1, 3, 4}));
}

TEST_F(RegistryTest, ObserveLevelEndsWithTheCarDroppingALevelStillOnItsWay) {
    CarParts car = MakeCar();
    Frame(3);
    std::vector<int> late;
    bool completed = false;
    auto watch = car.levelManager->ObserveLevel() |
                 arena::rx::Subscribe([&](int l) { late.push_back(l); }, [&] { completed = true; });
    // A level-up and the car's end in the same frame (a gear, then a crash).
    auto crash = arena::rx::EveryFrame() | arena::rx::Take(1) | arena::rx::Subscribe([&] {
                     car.levelManager->SetLevel(2);
                     engine.Destroy(car.root);
                 });
    Frame(3);
    EXPECT_EQ(late, std::vector<int>{1});
    EXPECT_TRUE(completed);
}

TEST_F(RegistryTest, ObserveDisableSignalsOncePerDisable) {
    CarParts car = MakeCar();
    int disables = 0;
    auto watch = car.levelManager->ObserveDisable() | arena::rx::Subscribe([&] { ++disables; });
    car.carObject->SetActive(false);
    car.carObject->SetActive(false);
    car.carObject->SetActive(true);
    car.carObject->SetActive(false);
    EXPECT_EQ(disables, 2);
    EXPECT_EQ(&car.levelManager->GetTransform(), &car.carObject->GetTransform());
}

TEST_F(RegistryTest, LevelSetBeforeStartIsTakenUpByTheStart) {
    CarParts car = MakeCar();
    car.levelManager->SetLevel(2);  // as the spawner does right after creating a car
    Frame(2);
    EXPECT_EQ(car.Model()->Name(), "Car2");
    // One raise of the nameplate for the start level, not one per level below it.
    const arena::Transform& plate = car.nameplate->GetTransform();
    EXPECT_NEAR(plate.Child(0).Position().y - plate.Position().y, 0.5f, 1e-5f);
    // A car starting at level 2 needs its own record's requirement first.
    EXPECT_EQ(car.levelManager->ExpRequiredToNextLevel(), 20);
}

TEST_F(RegistryTest, CarsAreRegisteredFromCreationUntilTheirObjectIsDestroyed) {
    std::vector<int> counts;
    auto watch = VehicleLevelManager::ObserveLevelManagers().ObserveCountChanged() |
                 arena::rx::Subscribe([&](int n) { counts.push_back(n); });
    CarParts player = MakePlayer();
    CarParts computer = MakeCar();
    EXPECT_TRUE(Registered(player.levelManager));
    EXPECT_TRUE(Registered(computer.levelManager));
    Frame(3);
    player.carObject->SetActive(false);  // the player's car at its death
    engine.Destroy(computer.root);
    EXPECT_TRUE(Registered(computer.levelManager));  // until the end of the frame
    Frame();
    EXPECT_TRUE(Registered(player.levelManager));
    EXPECT_EQ(VehicleLevelManager::LevelManagers().size(), 1u);
    EXPECT_EQ(counts, (std::vector<int>{0, 1, 2, 1}));
}

TEST_F(RegistryTest, RegistryHoldsNoEntryOnceTheEngineIsGone) {
    {
        arena::Engine other;
        arena::GameObject& manager = other.CreateObject("GameManager");
        manager.SetTag(std::string(GameManagement::Constants::GameManager));
        manager.AddComponent<GearLevelManager>(GearLevelManager::Def{.gameSettings = *settings});
        arena::GameObject& root = other.CreateObject("Car");
        BuildCar(root, {.settings = settings});
        other.Step(kFrame);
        EXPECT_EQ(VehicleLevelManager::LevelManagers().size(), 1u);
    }
    EXPECT_TRUE(VehicleLevelManager::LevelManagers().empty());
}

TEST_F(RegistryTest, LeaderboardStreamGivesTheManagerAtOnceAndAtEachLevelChange) {
    CarParts car = MakeCar();
    std::vector<int> levels;
    auto watch = car.levelManager->ObserveLevelForLeaderboard() |
                 arena::rx::Subscribe([&](const arena::Ref<VehicleLevelManager>& m) {
                     levels.push_back(m->Level());
                 });
    car.levelManager->SetLevel(2);
    car.levelManager->SetLevel(5);
    EXPECT_EQ(levels, (std::vector<int>{1, 2, 5}));
}

TEST_F(RegistryTest, ResetLevelPutsLevelAndExperienceBack) {
    CarParts car = MakeCar();
    Frame(3);
    SetGearWorth(15);
    FeedGear(car);
    ASSERT_EQ(car.levelManager->Level(), 2);
    car.levelManager->ResetLevel();
    EXPECT_EQ(car.levelManager->Level(), 1);
    EXPECT_EQ(car.levelManager->Exp().Value(), 0);
}

TEST_F(RegistryTest, LevelChangesScaleTheCarCounterScaleTheNameplateAndRaiseIt) {
    CarParts car = MakeCar();
    arena::Transform& rect = car.nameplate->GetTransform().Child(0);
    // The raise, in world height above the nameplate's own origin.
    auto raise = [&] { return rect.Position().y - car.nameplate->GetTransform().Position().y; };
    Frame();  // start: level 1, scale 1, one raise
    EXPECT_FLOAT_EQ(car.carObject->GetTransform().LocalScale().x, 1.0f);
    EXPECT_FLOAT_EQ(car.nameplate->GetTransform().LocalScale().x, 2.0f);
    EXPECT_NEAR(raise(), 0.5f, 1e-5f);
    car.levelManager->SetLevel(3);
    EXPECT_FLOAT_EQ(car.carObject->GetTransform().LocalScale().y, 1.5f);
    EXPECT_FLOAT_EQ(car.nameplate->GetTransform().LocalScale().y, 2.0f / 1.5f);
    // Shown at m whatever the car's size.
    EXPECT_FLOAT_EQ(car.nameplate->GetTransform().LossyScale().z, 2.0f);
    EXPECT_NEAR(raise(), 1.0f, 1e-5f);
    car.levelManager->SetLevel(4);  // above the table: no scale, no raise
    EXPECT_FLOAT_EQ(car.carObject->GetTransform().LocalScale().y, 1.5f);
    EXPECT_NEAR(raise(), 1.0f, 1e-5f);
}

TEST_F(RegistryTest, CarScaledToNothingKeepsAFiniteNameplate) {
    settings->levels[1].vehicleScale = 0;
    CarParts car = MakeCar();
    Frame();
    car.levelManager->SetLevel(2);
    EXPECT_EQ(car.carObject->GetTransform().LocalScale().x, 0.0f);
    // The nameplate keeps the scale of the level before instead of an infinite one.
    EXPECT_FLOAT_EQ(car.nameplate->GetTransform().LocalScale().x, 2.0f);
    car.levelManager->SetLevel(3);
    EXPECT_FLOAT_EQ(car.nameplate->GetTransform().LocalScale().x, 2.0f / 1.5f);
}

TEST_F(RegistryTest, CarCreatedAboveTheTableGetsOneTallRaiseAndNoModelOfItsOwn) {
    settings = MakeSettings({1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
    CarParts car = MakeCar();
    arena::Transform& rect = car.nameplate->GetTransform().Child(0);
    auto raise = [&] { return rect.Position().y - car.nameplate->GetTransform().Position().y; };
    car.levelManager->SetLevel(12);
    std::vector<int> swaps;
    auto watch =
        car.models->ObserveModelSwap() | arena::rx::Subscribe([&](int l) { swaps.push_back(l); });
    Frame(3);
    EXPECT_TRUE(swaps.empty());
    EXPECT_FLOAT_EQ(car.carObject->GetTransform().LocalScale().x, 1.0f);
    // What the spawner does for such a car.
    car.models->ChangeVehicleModel(12);
    car.levelManager->ScaleUpMaxLevelAI();
    EXPECT_FLOAT_EQ(car.carObject->GetTransform().LocalScale().x, 1.0f + 9.0f / 4.0f);
    EXPECT_NEAR(raise(), 10 * 0.5f, 1e-4f);
    Frame();
    EXPECT_EQ(car.Model()->Name(), "Car10");
}

TEST_F(RegistryTest, ComputerCarsShowTheirLevelRelativeToThePlayers) {
    CarParts player = MakePlayer();
    player.levelManager->SetLevel(2);
    CarParts below = MakeCar();
    CarParts same = MakeCar();
    same.levelManager->SetLevel(2);
    CarParts above = MakeCar();
    above.levelManager->SetLevel(3);
    Frame(3);
    const arena::Color green{0, 1, 0, 1};
    const arena::Color yellow{1, 1, 0, 1};
    const arena::Color red{1, 0, 0, 1};
    EXPECT_EQ(below.minimap->GetColor(), green);
    EXPECT_EQ(below.indicator->GetColor(), (arena::Color{0, 0.5f, 0, 1}));
    EXPECT_EQ(below.levelText->GetColor(), green);
    EXPECT_EQ(below.nameText->GetColor(), green);
    EXPECT_EQ(same.minimap->GetColor(), yellow);
    EXPECT_EQ(same.indicator->GetColor(), (arena::Color{0.5f, 0.5f, 0, 1}));
    EXPECT_EQ(above.minimap->GetColor(), red);
    EXPECT_EQ(above.indicator->GetColor(), (arena::Color{0.5f, 0, 0, 1}));
    EXPECT_EQ(player.levelText->GetColor(), arena::Color::White());  // never recoloured

    // The player passes two of them: their colours change one frame after it is published.
    player.levelManager->SetLevel(4);
    EXPECT_EQ(above.minimap->GetColor(), red);
    Frame();
    EXPECT_EQ(above.minimap->GetColor(), green);
    EXPECT_EQ(same.minimap->GetColor(), green);

    // A car's own level change recolours it one frame later.
    below.levelManager->SetLevel(4);
    EXPECT_EQ(below.minimap->GetColor(), green);
    Frame();
    EXPECT_EQ(below.minimap->GetColor(), yellow);
}

TEST_F(RegistryTest, ComputerCarIsFirstColouredOneFrameAfterItsStart) {
    MakePlayer();
    Frame(3);
    CarParts car = MakeCar();
    const arena::Color unset = car.minimap->GetColor();
    ASSERT_NE(unset, (arena::Color{1, 1, 0, 1}));
    Frame();  // start
    EXPECT_EQ(car.minimap->GetColor(), unset);
    Frame();
    EXPECT_EQ(car.minimap->GetColor(), (arena::Color{1, 1, 0, 1}));  // the player's level
}

TEST_F(RegistryTest, ComputerCarOutlivingThePlayersCarKeepsWorking) {
    CarParts player = MakePlayer();
    CarParts computer = MakeCar();
    Frame(3);
    engine.Destroy(player.root);
    Frame();
    computer.levelManager->SetLevel(2);
    Frame(3);
    EXPECT_EQ(computer.Model()->Name(), "Car2");
}

}  // namespace
}  // namespace GameAssets::Scripts::Car
