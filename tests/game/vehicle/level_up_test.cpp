// Experience into levels: gears picked up through the car's trigger volume, the requirement
// renewed from the level being left, carried-over experience, several levels from one pickup,
// the wait while a dash runs and the top of the level table.

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "car_fixture.h"

namespace GameAssets::Scripts::Car {
namespace {

using namespace fixture;

// Feeds gears to cars and checks the level, the leftover experience and the next requirement that
// result. A test sets the gear worth, lays a gear with FeedGear and reads the car's level manager.
// The chain test also puts NestedLevels, a small model of the same rules, through the same actions
// and compares the two traces entry by entry. The level table sits in the shared settings object,
// so a test that needs another table replaces it before building its car.
class LevelUpTest : public CarTest {
protected:
    // A computer car whose pickup subscription is in place (start, model, re-attach).
    CarParts ReadyCar() {
        CarParts car = MakeCar();
        Frame(3);
        return car;
    }
};

struct PickupCase {
    const char* name;
    std::vector<int> requirements;
    std::vector<int> worths;  // one gear each, in order
    int level;
    int exp;
    int requirement;
};

TEST_F(LevelUpTest, PickupsTurnExperienceIntoLevels) {
    // The levels of one pickup are all paid at the requirement that stood when the gear arrived.
    // So 100 pays 10 ten times, reaches level 11 and ends with the last record's 30. With {0, 5}
    // the start itself gives level 2, as 0 experience meets a requirement of 0; the gear of 3 then
    // gives level 3 and leaves 5 required.
    const PickupCase cases[] = {
        {"one requirement's worth", {10, 20, 30}, {10}, 2, 0, 10},
        {"second level-up still needs the first record", {10, 20, 30}, {10, 10}, 3, 0, 20},
        {"then record N-1 for level N to N+1", {10, 20, 30}, {10, 10, 20, 30}, 5, 0, 30},
        {"below the requirement nothing happens", {10, 20, 30}, {7}, 1, 7, 10},
        {"experience above the requirement carries over", {10, 20, 30}, {12}, 2, 2, 10},
        {"one gear worth two levels", {10, 20, 30}, {25}, 3, 5, 20},
        {"one gear worth ten levels, past the table", {10, 20, 30}, {100}, 11, 0, 30},
        {"above the table the last record holds", {10, 20, 30}, {10, 10, 20, 30, 30}, 6, 0, 30},
        {"a requirement of 0 gives one level per pickup", {0, 5}, {3}, 3, 3, 5},
        {"a negative requirement counts as 0", {-4, 5}, {3}, 3, 3, 5},
    };
    for (const PickupCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The one settings object every part holds, with a new level table.
        *settings = *MakeSettings(c.requirements);
        CarParts car = ReadyCar();
        for (int worth : c.worths) {
            SetGearWorth(worth);
            FeedGear(car);
        }
        EXPECT_EQ(car.levelManager->Level(), c.level);
        EXPECT_EQ(car.levelManager->Exp().Value(), c.exp);
        EXPECT_EQ(car.levelManager->ExpRequiredToNextLevel(), c.requirement);
        engine.Destroy(car.root);
        Frame();
    }
}

// What a subscriber made before the car's start sees: every experience and level value, each
// with the requirement and the other value as they stand at that moment.
std::vector<arena::rx::Subscription> Record(std::vector<std::string>& trace,
                                            const arena::rx::ReactiveProperty<int>& exp,
                                            const arena::rx::ReactiveProperty<int>& level,
                                            std::function<int()> required) {
    // Subscribing delivers the current value, so a trace opens with one exp and one level entry.
    // The lambdas refer to the trace and the properties, which must outlive the returned
    // subscriptions.
    std::vector<arena::rx::Subscription> subscriptions;
    subscriptions.push_back(exp | arena::rx::Subscribe([&trace, &level, required](int e) {
                                trace.push_back("exp " + std::to_string(e) + " at level " +
                                                std::to_string(level.Value()) + ", needs " +
                                                std::to_string(required()));
                            }));
    subscriptions.push_back(level | arena::rx::Subscribe([&trace, &exp, required](int l) {
                                trace.push_back("level " + std::to_string(l) + " with exp " +
                                                std::to_string(exp.Value()) + ", needs " +
                                                std::to_string(required()));
                            }));
    return subscriptions;
}

// The level-up chain written the re-entrant way: each step runs inside the assignment of
// experience that set it off, and a nested step ends before the step it interrupted goes on.
struct NestedLevels {
    explicit NestedLevels(std::vector<int> records) : requirements(std::move(records)) {}

    // The requirement of a level's record, the lookup clamped to the table, never below 0.
    int Requirement(int l) const {
        // Levels count from 1: with three records, levels -1 and 0 read the first and level 11 the
        // third. The table needs at least one record, or the clamp bounds cross.
        const int last = static_cast<int>(requirements.size());
        return std::max(requirements[static_cast<size_t>(std::clamp(l, 1, last) - 1)], 0);
    }
    void Start() {
        // Set before the subscriptions, because subscribing delivers the current experience at
        // once. Were it still 0, an experience of 0 would pass the filter and give a level.
        required = Requirement(level.Value());
        subscriptions.push_back(exp | arena::rx::Filter([this](int e) { return e >= required; }) |
                                arena::rx::Subscribe([this] { LevelUp(); }));
        // Level 0 can set off a further level-up: with records {0, 3, 5} at level -1, a gear of 3
        // gives level 0, the cleared experience meets the requirement of 0, and level 1 follows.
        subscriptions.push_back(level | arena::rx::Subscribe([this](int l) {
                                    if (l == 0) {
                                        exp.SetValue(0);
                                    }
                                }));
    }
    void LevelUp() {
        // If the remainder still meets the requirement, this assignment runs the next LevelUp to
        // its end first, with the requirement unchanged. For {10, 20, 30}, 25 falls to 15 and 5;
        // then the inner call sets 10 and level 2, the outer one 20 and level 3. Subtracting 0
        // changes nothing and notifies nobody, which keeps a requirement of 0 from recursing
        // forever.
        exp.SetValue(exp.Value() - required);
        required = Requirement(level.Value());
        if (dashing.Value()) {
            // Each level earned in a dash waits on its own and reads the level only when the dash
            // ends, so two waiting steps from level 1 give 2 and then 3. Until then the level
            // stands still, and the lookup above keeps returning the same requirement.
            subscriptions.push_back(
                dashing | arena::rx::First([](bool d) { return !d; }) |
                arena::rx::Subscribe([this] { level.SetValue(level.Value() + 1); }));
        } else {
            level.SetValue(level.Value() + 1);
        }
    }

    std::vector<int> requirements;
    arena::rx::ReactiveProperty<int> exp{0};
    arena::rx::ReactiveProperty<int> level{1};
    arena::rx::ReactiveProperty<bool> dashing{false};
    int required = 0;
    // The last member, so it is destroyed first and no callback outlives the properties. The
    // callbacks hold this object's address: it must not be moved or copied after Start.
    std::vector<arena::rx::Subscription> subscriptions;
};

// A gear of some worth, or the dash switched on (kDashOn) or off (kDashOff).
constexpr int kDashOn = INT_MIN;
constexpr int kDashOff = INT_MIN + 1;

struct ChainCase {
    const char* name;
    std::vector<int> requirements;
    int startLevel;
    std::vector<int> actions;
};

TEST_F(LevelUpTest, LevelUpChainsMatchTheNestedStepsValueByValue) {
    const ChainCase cases[] = {
        {"one gear worth two levels", {10, 20, 30}, 1, {25}},
        {"one gear worth many levels, past the table", {3, 5, 7, 9}, 1, {100, 6}},
        {"a car starting higher reads its own record first", {4, 6, 8, 10}, 3, {50, 11}},
        {"levels earned in a dash wait, then fire in order",
         {3, 5, 7, 9},
         1,
         {kDashOn, 20, 9, kDashOff, 4, kDashOn, 30, kDashOff}},
        {"through level 0 inside a chain", {2, 4, 6}, -1, {5, 9}},
        {"level 0 clears experience, which starts a new chain", {0, 3, 5}, -2, {3, 4, 8}},
        {"a negative requirement counts as 0", {-4, 5, 2}, 1, {3, 11, kDashOn, 9, kDashOff}},
    };
    for (const ChainCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> expected;
        NestedLevels model(c.requirements);
        // Recording begins before the level is set and before Start, so the trace includes level 1
        // with a requirement still 0. The car below goes through the same order, or the first
        // entries would differ.
        auto modelWatch = Record(expected, model.exp, model.level, [&] { return model.required; });
        model.level.SetValue(c.startLevel);
        model.Start();

        // The one settings object every part holds, with a new level table.
        *settings = *MakeSettings(c.requirements);
        CarParts car = MakeCar();
        std::vector<std::string> seen;
        VehicleLevelManager& manager = *car.levelManager;
        auto carWatch = Record(seen, manager.Exp(), manager.CarLevel(),
                               [&] { return manager.ExpRequiredToNextLevel(); });
        manager.SetLevel(c.startLevel);
        Frame(3);

        for (int action : c.actions) {
            if (action == kDashOn || action == kDashOff) {
                model.dashing.SetValue(action == kDashOn);
                car.dash->hasDashed.SetValue(action == kDashOn);
            } else {
                model.exp.SetValue(model.exp.Value() + action);
                SetGearWorth(action);
                FeedGear(car);
            }
            // The marker ties values to their action: a step that came one action late would land
            // behind it and break the comparison.
            expected.push_back("after the action");
            seen.push_back("after the action");
        }
        EXPECT_EQ(seen, expected);
        // The recorders read the manager's properties, so they go before the car does.
        carWatch.clear();
        engine.Destroy(car.root);
        Frame();
    }
}

TEST_F(LevelUpTest, BarShowsTheExperienceAfterEveryLevelUpOfThePickup) {
    CarParts car = ReadyCar();
    SetGearWorth(25);
    FeedGear(car);
    // 25 pays 10 twice and leaves 5, against the 20 of level 2's record.
    EXPECT_FLOAT_EQ(car.xpBar->FillAmount(), 5.0f / 20.0f);
}

TEST_F(LevelUpTest, RequirementOfZeroLeavesAnEmptyBarNotANumberlessOne) {
    // The one settings object every part holds, with a new level table.
    *settings = *MakeSettings({0, 0});
    CarParts car = ReadyCar();
    SetGearWorth(4);
    FeedGear(car);
    // 0 / 0 gives NaN, which equals nothing, itself included, so the check uses isnan and not a
    // comparison.
    EXPECT_FALSE(std::isnan(car.xpBar->FillAmount()));
    EXPECT_EQ(car.levelManager->ExpRequiredToNextLevel(), 0);
}

TEST_F(LevelUpTest, LevelUpsEarnedDuringADashWaitForItsEnd) {
    CarParts car = ReadyCar();
    std::vector<int> levels;
    auto watch =
        car.levelManager->CarLevel() | arena::rx::Subscribe([&](int l) { levels.push_back(l); });
    car.dash->hasDashed.SetValue(true);
    SetGearWorth(25);
    FeedGear(car);
    EXPECT_EQ(car.levelManager->Exp().Value(), 5);
    EXPECT_EQ(car.levelManager->Level(), 1);
    // Both requirements were read while the car stood at level 1.
    EXPECT_EQ(car.levelManager->ExpRequiredToNextLevel(), 10);
    // Frames alone release nothing; the end of the dash does, within the assignment itself.
    Frame(5);
    EXPECT_EQ(car.levelManager->Level(), 1);

    car.dash->hasDashed.SetValue(false);
    // The 1 came on subscribing; the two earned levels arrive one by one, not as a jump to 3.
    EXPECT_EQ(levels, (std::vector<int>{1, 2, 3}));
}

TEST_F(LevelUpTest, ExperienceSaturatesInsteadOfWrapping) {
    // The one settings object every part holds, with a new level table.
    *settings = *MakeSettings({INT_MAX});
    CarParts car = ReadyCar();
    // One short of the requirement, so no level yet. The second gear would pass INT_MAX; the sum
    // stops there, meets the requirement and is spent in full.
    SetGearWorth(INT_MAX - 1);
    FeedGear(car);
    SetGearWorth(INT_MAX - 1);
    FeedGear(car);
    // INT_MAX reached the requirement once: one level, and no negative experience anywhere.
    EXPECT_EQ(car.levelManager->Level(), 2);
    EXPECT_GE(car.levelManager->Exp().Value(), 0);
}

TEST_F(LevelUpTest, LevelZeroClearsExperienceAndShowsTheFirstModel) {
    CarParts car = ReadyCar();
    // 7 stays below the first requirement of 10, so no level-up spends it before level 0 clears
    // it.
    SetGearWorth(7);
    FeedGear(car);
    car.levelManager->SetLevel(3);
    Frame(2);
    car.levelManager->SetLevel(0);
    EXPECT_EQ(car.levelManager->Exp().Value(), 0);
    Frame(2);
    EXPECT_EQ(car.Model()->Name(), "Car1");
}

TEST_F(LevelUpTest, PickupGivesEffectAndReturnsTheGearButNoNumberOnAComputerCar) {
    auto fx = std::make_shared<arena::Template>(
        arena::Template{.name = "PickupFx", .build = [](arena::GameObject&) {}});
    auto number = std::make_shared<arena::Template>(arena::ui::MakeFloatingNumberTemplate());
    CarParts car = MakeCar({.pickupFx = fx, .xpTextTemplate = number});
    Frame(3);
    SetGearWorth(3);
    arena::GameObject& gear = SpawnGear(car.carObject->GetTransform().Position());
    // Copied before the pickup, which returns the gear to its pool.
    const arena::Vec3 gearAt = gear.GetTransform().Position();
    std::vector<int> pickups;
    auto watch = car.levelManager->ObserveGearPickup() |
                 arena::rx::Subscribe([&](int worth) { pickups.push_back(worth); });
    FeedGear(car);
    EXPECT_EQ(pickups, (std::vector<int>{3, 3}));  // the gear above and the one FeedGear laid
    EXPECT_EQ(gearPool->SpawnedCount(gearTemplate), 0);
    EXPECT_EQ(engine.FindFirstObjectOfType<arena::ui::FloatingNumber>(), nullptr);
    int effects = 0;
    for (const auto& root : engine.ActiveScene()->Roots()) {
        if (root->Name() == "PickupFx") {
            ++effects;
            EXPECT_EQ(root->GetTransform().Position(), gearAt);
            // Without a parent the effect stays where the gear was when the car moves on.
            EXPECT_EQ(root->GetTransform().Parent(), nullptr);
        }
    }
    EXPECT_EQ(effects, 2);
}

TEST_F(LevelUpTest, PlayersPickupShowsTheWorthAsAFloatingNumber) {
    auto number = std::make_shared<arena::Template>(arena::ui::MakeFloatingNumberTemplate());
    CarParts car = MakePlayer({.xpTextTemplate = number});
    Frame(3);
    SetGearWorth(6);
    FeedGear(car);
    auto* popup = engine.FindFirstObjectOfType<arena::ui::FloatingNumber>();
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->Number(), 6);
}

TEST_F(LevelUpTest, GearUnderTwoCarsIsWorthItsExperienceOnce) {
    CarParts first = MakeCar();
    CarParts second = MakeCar({.position = {0.5f, 0, 0}});
    Frame(3);
    SetGearWorth(4);
    SpawnGear({0.25f, 0.5f, 0});
    Frame(3);
    // The sum is checked because the test leaves open which car gets the gear; 8 would mean both
    // did.
    EXPECT_EQ(first.levelManager->Exp().Value() + second.levelManager->Exp().Value(), 4);
    EXPECT_EQ(gearPool->SpawnedCount(gearTemplate), 0);
}

TEST_F(LevelUpTest, ColliderTaggedGearWithoutABodyIsIgnored) {
    CarParts car = ReadyCar();
    SetGearWorth(5);
    arena::GameObject& loose = engine.CreateObject("LooseGear");
    loose.SetTag(std::string(GameManagement::Constants::GearTag));
    loose.GetTransform().SetPosition(car.carObject->GetTransform().Position());
    loose.AddComponent<arena::physics::SphereCollider>(
        arena::physics::SphereColliderDef{.radius = 0.3f, .isTrigger = true});
    Frame(3);
    EXPECT_EQ(car.levelManager->Exp().Value(), 0);
}

}  // namespace
}  // namespace GameAssets::Scripts::Car
