// The target registry's choice rules, the chase loop and its steering sign, the random dash
// with its count and cap, and the spawner's wave, levels, search and replacements.

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <vector>

#include "game/ai/ai_dash.h"
#include "game/ai/ai_navigation.h"
#include "game/ai/ai_spawner.h"
#include "game/ai/ai_target_manager.h"
#include "game/flow/game_state.h"
#include "game/vehicle/car_fixture.h"
#include "platform/di/container.h"

namespace GameAssets::Scripts::AI {
namespace {

using arena::Vec3;
using Car::fixture::CarDef;
using Car::fixture::CarParts;
using GameManagement::GameState;
using GameManagement::StateTriggers;

// A target of a fixed level with one or two colliders, for the registry.
class FakeTarget : public arena::Component, public ITargetable {
public:
    explicit FakeTarget(int level) : level_(level) {}
    arena::Transform& GetTransform() const override {
        return const_cast<arena::Transform&>(Component::GetTransform());
    }
    // Forwards the object's own disable, so a test makes a target leave by SetActive(false) or a
    // despawn, with no extra call on the target.
    arena::rx::Observable<arena::rx::Unit> ObserveDisable() const override {
        return GetGameObject().ObserveDisable();
    }
    int Level() const override { return level_; }
    // Emits the level held at the moment of the call and nothing later. Tests that need a level
    // change to be pushed to a watcher use a real car's level manager instead.
    arena::rx::Observable<int> ObserveLevel() const override { return arena::rx::Just(level_); }
    void SetLevel(int level) { level_ = level; }

private:
    int level_;
};

// Puts a registry into the car fixture's world. Targets are not handed to it: they enter through
// the physics trigger, so a test places targets, runs Steps() and then asks. Level 0 lands in the
// gear list, and higher levels land in the vehicle list.
class AITest : public Car::fixture::CarTest {
protected:
    AITest() {
        arena::GameObject& o = engine.CreateObject("AITargetManager");
        // The collider goes on first because AITargetManager looks for it on its object at
        // creation. A radius of 500 takes in all positions used below, the farthest of which are a
        // few tens of units out.
        o.AddComponent<arena::physics::SphereCollider>(
            arena::physics::SphereColliderDef{.radius = 500, .isTrigger = true});
        // The registry has to see later changes to *settings: tests switch
        // chanceOfTargetingVehicle between draws and expect the next draw to follow.
        registry = &o.AddComponent<AITargetManager>(AITargetManager::Def{*settings});
    }

    // The new target is unknown to the registry until a physics step has run, so callers follow
    // this with Steps().
    FakeTarget& Target(int level, Vec3 at = {}, int colliders = 1) {
        arena::GameObject& o = engine.CreateObject("Target");
        o.GetTransform().SetPosition(at);
        // Kinematic, so the target stays where it was put while still carrying a body for its
        // child colliders.
        o.AddComponent<arena::physics::Rigidbody>(
            arena::physics::RigidbodyDef{.isKinematic = true});
        // Each collider enters the registry's volume on its own, so a target with two colliders is
        // listed twice and weighs double in a draw.
        for (int i = 0; i < colliders; ++i) {
            arena::GameObject& c = engine.CreateObject("Collider", &o.GetTransform());
            c.AddComponent<arena::physics::SphereCollider>(
                arena::physics::SphereColliderDef{.radius = 0.3f, .isTrigger = true});
        }
        return o.AddComponent<FakeTarget>(level);
    }

    // Runs frames until `steps` physics steps have passed.
    void Steps(int steps = 1) {
        for (int i = 0; i < steps; ++i) {
            // Physics advances in its own fixed steps, so a frame may pass without one. Comparing
            // fixedTime exactly is right here, because the question is whether it changed and not
            // by how much.
            const double before = engine.Time().fixedTime;
            while (engine.Time().fixedTime == before) {
                Frame();
            }
        }
    }

    // How often each target comes out of `draws` requests for `level`.
    std::map<const ITargetable*, int> Draws(int level, int draws) {
        std::map<const ITargetable*, int> seen;
        for (int i = 0; i < draws; ++i) {
            // A null answer is counted under the null key, so comparing the map with a single
            // {target, 50} entry also proves that no draw came back empty.
            ++seen[registry->GetTarget(level)];
        }
        return seen;
    }

    AITargetManager* registry = nullptr;
};

TEST_F(AITest, RegistryChoiceRules) {
    // The chance is a percentage: at 100 a car is taken whenever one qualifies, so the next
    // answers depend on the level rule alone.
    settings->chanceOfTargetingVehicle = 100;
    EXPECT_EQ(registry->GetTarget(3), nullptr) << "nothing registered: no target";
    FakeTarget& gear = Target(0);
    FakeTarget& car2 = Target(2);
    FakeTarget& car5 = Target(5);
    Steps();
    EXPECT_EQ(registry->GearTargets().size(), 1u);
    EXPECT_EQ(registry->VehicleTargets().size(), 2u);

    // The chance is still 100 here, yet level 1 gets the gear: with no car that qualifies, the
    // draw falls back to the gear list.
    EXPECT_EQ(Draws(1, 50), (std::map<const ITargetable*, int>{{&gear, 50}}))
        << "a level-1 car always gets a gear";
    EXPECT_EQ(Draws(2, 50), (std::map<const ITargetable*, int>{{&gear, 50}}))
        << "no car strictly below 2";
    // "Lower" is strict. For level 5 the level-2 car qualifies and the level-5 car does not, so
    // all 50 draws give the same target.
    EXPECT_EQ(Draws(5, 50), (std::map<const ITargetable*, int>{{&car2, 50}}))
        << "chance 100: the one lower car";
    settings->chanceOfTargetingVehicle = 0;
    // Level 9 is above both cars, so the gear comes from the chance of 0 and not from a lack of
    // cars.
    EXPECT_EQ(Draws(9, 50), (std::map<const ITargetable*, int>{{&gear, 50}}));
    settings->chanceOfTargetingVehicle = 50;
    // At 50 percent, 2000 draws give about 1000 gears with a standard deviation near 22, so the
    // tolerance of 120 is more than five deviations wide and chance alone should not fail the
    // test.
    auto mixed = Draws(9, 2000);
    EXPECT_NEAR(mixed[&gear], 1000, 120);
    EXPECT_NEAR(mixed[&car2] + mixed[&car5], 1000, 120);
    // With both cars below 9, the level-5 car must turn up too: the choice is not fixed on the
    // first or the lowest entry.
    EXPECT_GT(mixed[&car5], 0);
}

TEST_F(AITest, RegistryDuplicatesWeighAndLeaveTogetherGoneTargetsAreDropped) {
    settings->chanceOfTargetingVehicle = 100;
    FakeTarget& single = Target(1);
    FakeTarget& twice = Target(1, {}, 2);
    Target(0);
    Steps();
    // One entry for `single` and two for `twice`. The level-0 target sits in the other list and,
    // at chance 100, takes no share of the draws.
    ASSERT_EQ(registry->VehicleTargets().size(), 3u);
    // `twice` holds two of three entries, so 3000 draws should give it about 2000 and `single`
    // about 1000. The standard deviation is near 26, well inside the tolerance of 150.
    auto draws = Draws(4, 3000);
    EXPECT_NEAR(draws[&twice], 2000, 150);
    EXPECT_NEAR(draws[&single], 1000, 150);

    twice.GetGameObject().SetActive(false);
    // Checked with no step in between: leaving happens inside SetActive, while coming back needs
    // the physics step below.
    EXPECT_EQ(registry->VehicleTargets().size(), 1u) << "both entries leave at the disable";
    twice.GetGameObject().SetActive(true);
    Steps();
    EXPECT_EQ(registry->VehicleTargets().size(), 3u) << "back in the volume: registered again";

    engine.Destroy(single.GetGameObject());
    Frame();
    // A single draw could miss a stale entry by luck; twenty make that very unlikely.
    for (int i = 0; i < 20; ++i) {
        EXPECT_EQ(registry->GetTarget(4), &twice) << "a destroyed target is never handed out";
    }
}

TEST_F(AITest, RegistryForgetsAPooledGearAtItsDespawnAndTakesItAgainAtItsSpawn) {
    arena::GameObject& gear = SpawnGear({3, 0, 3});
    // The pooled gear comes with what it needs to touch the registry's volume. The fake target
    // gives the registry something to list, and level 0 makes it a gear.
    gear.AddComponent<FakeTarget>(0);
    Steps();
    ASSERT_EQ(registry->GearTargets().size(), 1u);
    arena::pool::Despawn(gear);
    // No step or frame runs after the despawn, so the entry must go during the despawn itself.
    EXPECT_TRUE(registry->GearTargets().empty());
    EXPECT_EQ(registry->GetTarget(1), nullptr) << "no gear: no target";
}

TEST_F(AITest, APooledGearSpawnedAndPickedUpAgainAndAgainLeavesNoWatchesBehind) {
    arena::GameObject& gear = SpawnGear({3, 0, 3});
    gear.AddComponent<FakeTarget>(0);
    // The registry object's own bag holds its subscriptions. A watch left behind by a registration
    // would show as growth here.
    arena::rx::DisposeBag& bag = registry->GetGameObject().Disposables();
    std::size_t afterFirstRounds = 0;
    for (int round = 0; round < 60; ++round) {
        // Round 0 uses the gear spawned above. Later rounds must get the same object back, because
        // the fake target was added to that one by hand.
        if (round > 0) {
            ASSERT_EQ(&SpawnGear({3, 0, 3}), &gear) << "the pool hands out the same gear";
        }
        Steps();
        ASSERT_EQ(registry->GearTargets().size(), 1u);
        arena::pool::Despawn(gear);
        ASSERT_TRUE(registry->GearTargets().empty());
        // Swept before measuring, so that ended watches do not count towards the size.
        bag.Sweep();
        // The baseline is taken after three rounds, when one-time subscriptions are in place. The
        // 57 rounds that follow may add nothing; one leaked watch per round would end 57 above it.
        if (round == 2) {
            afterFirstRounds = bag.Size();
        }
    }
    EXPECT_EQ(bag.Size(), afterFirstRounds) << "one watch per registration, ended at its disable";
}

// The answer is 1 for right and -1 for left, with no zero: a target straight ahead or straight
// behind gives 1. Height plays no part.
TEST(AISteering, SignOfTheTurnForTargetsAroundTheCar) {
    struct Case {
        const char* name;
        Vec3 forward;
        Vec3 target;
        int expected;
    };
    // The car stands at the origin with y up, so the right of a heading f is (f.z, 0, -f.x).
    // Heading +x gives a right of (0, 0, -1): a target at z = -5 lies 5 along it and yields 1,
    // while z = 5 lies at -5 and yields -1.
    const Case cases[] = {
        {"ahead", {0, 0, 1}, {0, 0, 5}, 1},
        {"behind", {0, 0, 1}, {0, 0, -5}, 1},
        {"right", {0, 0, 1}, {5, 0, 1}, 1},
        {"left", {0, 0, 1}, {-5, 0, 1}, -1},
        {"ahead, higher up", {0, 0, 1}, {0, 7, 5}, 1},
        {"left, lower down", {0, 0, 1}, {-5, -3, 1}, -1},
        {"heading +x, target at -z is to the right", {1, 0, 0}, {0, 0, -5}, 1},
        {"heading +x, target at +z is to the left", {1, 0, 0}, {0, 0, 5}, -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(AIMovement::SteerDirection({0, 0, 0}, c.forward, c.target), c.expected) << c.name;
    }
}

class ChaseTest : public AITest {
protected:
    // AIWaypoint must be added before AIMovement, which looks for it on the same object at
    // creation. The level is set last, and it decides which targets the registry may offer this
    // car.
    CarParts Chaser(int level, Vec3 at = {}) {
        CarParts car = MakeCar(CarDef{.position = at});
        car.carObject->AddComponent<AIWaypoint>();
        car.carObject->AddComponent<AIMovement>();
        car.levelManager->SetLevel(level);
        return car;
    }
};

TEST_F(ChaseTest, ACarWithoutTargetAsksEachFrameAndGivesNoCommands) {
    CarParts car = Chaser(1);
    auto* waypoint = car.carObject->GetComponent<AIWaypoint>();
    // The car's own level manager may be listed as a vehicle by now, but a level-1 car gets gears
    // alone, so the answer stays null.
    Frame(5);
    EXPECT_EQ(waypoint->Target(), nullptr);
    EXPECT_EQ(car.physics->SpeedTarget(), 0) << "no target: no drive command";
    FakeTarget& gear = Target(0, {20, 0, 20});
    // The physics step registers the gear, and the frame after it gives the waypoint a turn to
    // ask.
    Steps();
    Frame();
    EXPECT_EQ(waypoint->Target(), &gear) << "asked again once a gear was registered";
    Steps(3);
    EXPECT_GT(car.physics->ForwardSpeed(), 0) << "it drives at its target";
    gear.GetGameObject().SetActive(false);
    // Read before another frame runs, so this shows the drop at the disable and not the result of
    // a new request.
    EXPECT_EQ(waypoint->Target(), nullptr) << "dropped at the disable";
}

TEST_F(ChaseTest, AChasedCarThatCatchesUpIsDroppedAndStaleWatchesAreHarmless) {
    // With no gear in the world and a chance of 100, the level-2 car is the one target a level-3
    // hunter can get.
    settings->chanceOfTargetingVehicle = 100;
    CarParts prey = MakeCar(CarDef{.position = {30, 0, 30}});
    prey.levelManager->SetLevel(2);
    CarParts hunter = Chaser(3, {-30, 0, -30});
    Steps(2);
    Frame(2);
    auto* waypoint = hunter.carObject->GetComponent<AIWaypoint>();
    ASSERT_EQ(waypoint->Target(), prey.levelManager);
    // Level 3 equals the hunter's, so the prey is no longer strictly below it. Once dropped, it
    // cannot be picked again at the next request.
    prey.levelManager->SetLevel(3);
    Frame();
    Frame();
    EXPECT_NE(waypoint->Target(), prey.levelManager) << "dropped one frame after catching up";

    // The hunter goes; a later change of what it chased finds no car to clear.
    engine.Destroy(*hunter.root);
    Frame();
    // Both changes hit things the destroyed hunter was watching. Nothing is asserted: the test
    // passes if these calls and the frames after them run without touching the gone car.
    prey.levelManager->SetLevel(4);
    engine.Destroy(*prey.root);
    Frame(3);
}

TEST_F(ChaseTest, ChasingOnePooledGearAgainAndAgainKeepsOneWatchOnIt) {
    CarParts car = Chaser(1, {-30, 0, -30});
    auto* waypoint = car.carObject->GetComponent<AIWaypoint>();
    arena::GameObject& gear = SpawnGear({30, 0, 30});
    gear.AddComponent<FakeTarget>(0);
    // The watch ties two objects together, so both bags are measured: a leftover on either side
    // would show.
    arena::rx::DisposeBag& carBag = car.carObject->Disposables();
    arena::rx::DisposeBag& gearBag = gear.Disposables();
    std::size_t carAfterFirstRounds = 0;
    std::size_t gearAfterFirstRounds = 0;
    for (int round = 0; round < 40; ++round) {
        if (round > 0) {
            ASSERT_EQ(&SpawnGear({30, 0, 30}), &gear) << "the pool hands out the same gear";
        }
        // Order matters: the step registers the respawned gear, then the frame lets the waypoint
        // ask for it.
        Steps();
        Frame();
        ASSERT_EQ(waypoint->Target(), gear.GetComponent<FakeTarget>());
        arena::pool::Despawn(gear);
        // Checked before the next frame, so the null comes from the despawn.
        EXPECT_EQ(waypoint->Target(), nullptr) << "still dropped at the pickup";
        carBag.Sweep();
        gearBag.Sweep();
        // As in the registry test, the baseline comes after three rounds, and the remaining 37
        // must leave both sizes unchanged.
        if (round == 2) {
            carAfterFirstRounds = carBag.Size();
            gearAfterFirstRounds = gearBag.Size();
        }
    }
    EXPECT_EQ(carBag.Size(), carAfterFirstRounds);
    EXPECT_EQ(gearBag.Size(), gearAfterFirstRounds);

    // The one watch stays: a pickup of that gear while the car chases another target clears it.
    FakeTarget& other = Target(0, {-20, 0, 20});
    // The pooled gear is still despawned here, so `other` is the one gear registered and the
    // choice is certain.
    Steps();
    Frame();
    ASSERT_EQ(waypoint->Target(), &other);
    ASSERT_EQ(&SpawnGear({30, 0, 30}), &gear);
    Steps();
    // A car that has a target keeps it: the returning gear is registered but does not replace
    // `other`.
    ASSERT_EQ(waypoint->Target(), &other);
    arena::pool::Despawn(gear);
    // Read at once, since at the next frame the car would ask again and could get `other` back.
    EXPECT_EQ(waypoint->Target(), nullptr);
}

class DashTest : public AITest {
protected:
    // Gives dashing cars a minimal trap template, an object with nothing but a TrapOwner, so that
    // these tests need no trap content.
    DashTest() {
        settings->trapInstantiateFrequency = 0.25f;
        settings->trapTemplate = std::make_shared<arena::Template>(
            arena::Template{.name = "Trap", .build = [](arena::GameObject& root) {
                                root.AddComponent<VehicleControls::TrapOwner>();
                            }});
    }
    // AIDash goes on the dash's own object, since it looks for the Dash there at creation.
    CarParts DashingCar() {
        CarParts car = MakeCar();
        car.dash->GetGameObject().AddComponent<VehicleControls::AIDash>(
            VehicleControls::AIDash::Def{*settings});
        return car;
    }
    // Runs the world for `seconds` and returns the engine times at which this car's dash began in
    // that window. Starts before or after the window are not included, so two calls in a row split
    // the timeline between them.
    std::vector<double> DashStarts(const CarParts& car, double seconds) {
        std::vector<double> starts;
        auto s = car.dash->ObserveStart() | arena::rx::Subscribe([&](arena::rx::Unit) {
                     starts.push_back(engine.Time().time);
                 });
        const double end = engine.Time().time + seconds;
        while (engine.Time().time < end) {
            Frame();
        }
        return starts;
    }
};

TEST_F(DashTest, DashesWhenFullAfterItsOwnDelayAndCountsItsRunningDash) {
    settings->dashCooldown = 1;
    settings->dashTime = 0.5f;
    settings->aiRandomDashInterval = 0;
    CarParts car = DashingCar();
    auto* ai = car.dash->GetGameObject().GetComponent<VehicleControls::AIDash>();
    EXPECT_EQ(ai->RandomDelay(), 0);
    // The engine starts at time zero. The gauge fills at 1.0 and the dash runs until 1.5, so the
    // window ending at 1.2 holds one start and closes while the dash is running, which is why the
    // count is 1.
    auto starts = DashStarts(car, 1.2);
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_NEAR(starts[0], 1.0, 0.05) << "at once when the gauge is full";
    EXPECT_EQ(ai->DashedAiCount(), 1);
    // Moves on to about 1.7, past the end of the dash at 1.5 but before the gauge can be full
    // again, so the count has gone back to 0 with no second dash.
    DashStarts(car, 0.5);
    EXPECT_EQ(ai->DashedAiCount(), 0);

    // Set before the second car is made, so that its delay is drawn from the new interval.
    settings->aiRandomDashInterval = 3;
    CarParts late = DashingCar();
    auto* lateAi = late.dash->GetGameObject().GetComponent<VehicleControls::AIDash>();
    const double born = engine.Time().time;
    // Five seconds cover the one-second fill plus a delay of up to three. The time of birth is
    // subtracted below because the engine has already run for a while.
    auto lateStarts = DashStarts(late, 5);
    ASSERT_FALSE(lateStarts.empty());
    EXPECT_NEAR(lateStarts[0] - born, 1.0 + lateAi->RandomDelay(), 0.05);
}

TEST_F(DashTest, ACapOfZeroStopsComputerDashesAndAnyPositiveCapLetsManyDashTogether) {
    settings->dashCooldown = 0.5f;
    settings->dashTime = 0.5f;
    settings->aiRandomDashInterval = 0;
    settings->maxAiCountThatCanDashSimultaneously = 0;
    CarParts blocked = DashingCar();
    // Two seconds are four times the cooldown, so a full gauge is not what is lacking.
    EXPECT_TRUE(DashStarts(blocked, 2).empty());
    engine.Destroy(*blocked.root);

    // A count shared between cars would let one of these four dash at a time. As each AIDash
    // counts its own dash, a cap of 1 holds none of them back.
    settings->maxAiCountThatCanDashSimultaneously = 1;
    std::vector<CarParts> cars;
    for (int i = 0; i < 4; ++i) {
        cars.push_back(DashingCar());
    }
    int together = 0;
    for (int f = 0; f < 90; ++f) {
        Frame();
        int running = 0;
        for (const CarParts& c : cars) {
            running += c.dash->hasDashed.Value() ? 1 : 0;
        }
        // Keeps the peak over all frames, because the dashes may be over by the last one.
        together = std::max(together, running);
    }
    EXPECT_EQ(together, 4) << "the count is per car";
}

// Adds a computer-car template, a parent for spawned cars and a log of spawns with their times.
// Tests adjust the settings first and then call Spawner(), which creates the player's car and the
// spawner; from there RunUntil moves time on and `spawns` fills up.
class SpawnerTest : public AITest {
protected:
    SpawnerTest() {
        // The template builds a fixture car from the fixture's settings through the captured
        // `this`, so it must not be used after the fixture is gone.
        settings->aiTemplateToSpawn = std::make_shared<arena::Template>(
            arena::Template{.name = "ComputerCar", .build = [this](arena::GameObject& root) {
                                Car::fixture::BuildCar(root, CarDef{.settings = settings});
                            }});
        settings->aiSpawnBoundary = 30;
        settings->aiSpawnEmptyPositionSearchRadius = 2;
        settings->aiSpawnRate = 2;
        // With both offsets at 0, a spawned car gets exactly the player's level.
        settings->minAiLevelRelativeToPlayer = 0;
        settings->maxAiLevelRelativeToPlayer = 0;
        // Level is static and outlives a test, so it is reset here; otherwise a value such as the
        // 5 set below would carry over into the next test.
        Car::PlayerVehicle::Level = 1;
        holder = &engine.CreateObject("SpawnedAIVehicles");
        holder->AddComponent<SpawnedAIVehicles>();
    }

    AISpawner& Spawner(GameState* state = nullptr) {
        player = MakePlayer();
        auto& s = engine.CreateObject("AISpawner")
                      .AddComponent<AISpawner>(
                          AISpawner::Def{.gameSettings = *settings,
                                         .playerVehicleInScene = player.root,
                                         .parentOfAIVehicles = &holder->GetTransform(),
                                         .maxPositionAttempts = 16});
        // A spawner made without a state gets no injection and still spawns its wave. The
        // replacement test passes one, because the end of the match must be visible to the
        // spawner.
        if (state != nullptr) {
            auto builder = arena::di::ContainerBuilder();
            builder.RegisterInstance<GameState>(*state);
            s.Inject(*builder.Build());
        }
        (s.ObserveSpawn() | arena::rx::Subscribe([this](const AISpawner::Spawn& sp) {
             spawns.push_back({engine.Time().time, sp});
         })).AddTo(s.GetGameObject());
        return s;
    }

    void RunUntil(double t) {
        while (engine.Time().time < t) {
            Frame();
        }
    }

    arena::GameObject* holder = nullptr;
    CarParts player;
    std::vector<std::pair<double, AISpawner::Spawn>> spawns;
};

TEST_F(SpawnerTest, WaveComesOneCarAtATimeAtThePlayersLevel) {
    settings->aiCountToSpawn = 3;
    AISpawner& spawner = Spawner();
    player.levelManager->SetLevel(2);  // published as PlayerVehicle::Level a frame later
    const double start = engine.Time().time;
    // Ten seconds leave room for a fourth car, which would be due at about 8, so the size check
    // also proves that the wave stops at three.
    RunUntil(start + 10);
    ASSERT_EQ(spawns.size(), 3u);
    for (size_t i = 0; i < spawns.size(); ++i) {
        // Each wait costs its two seconds plus a frame, on top of one frame at the start: car 0
        // comes at 2 s and 2 frames, car 1 at 4 s and 3 frames, car 2 at 6 s and 4 frames.
        EXPECT_NEAR(
            spawns[i].first - start,
            2.0 * static_cast<double>(i + 1) + Car::fixture::kFrame * static_cast<double>(i + 2),
            Car::fixture::kFrame * 1.5);
        // The static level began at 1, so a 2 shows that the level is read when a car spawns and
        // not when the spawner is made.
        EXPECT_EQ(spawns[i].second.level, 2);
        EXPECT_FALSE(spawns[i].second.replacement);
        EXPECT_EQ(spawns[i].second.vehicle->GetTransform().Parent(), &holder->GetTransform());
    }
    EXPECT_EQ(spawner.CurrentActiveAICount().Value(), 3);
}

TEST_F(SpawnerTest, LevelsAreDrawnAroundThePlayerClampedAtOneAndModelCappedAboveTheTable) {
    settings->aiCountToSpawn = 40;
    settings->aiSpawnRate = 0;
    // The minimum counts downwards. For a level-1 player the offsets run from -2 to 1, giving -1,
    // 0, 1 and 2, which clamp to 1, 1, 1 and 2. About 30 of the 40 cars should be level 1 and
    // about 10 level 2.
    settings->minAiLevelRelativeToPlayer = 2;
    settings->maxAiLevelRelativeToPlayer = 1;
    Spawner();
    RunUntil(engine.Time().time + 2);
    ASSERT_EQ(spawns.size(), 40u);
    std::map<int, int> levels;
    for (const auto& s : spawns) {
        ++levels[s.second.level];
    }
    EXPECT_EQ(levels.size(), 2u);
    EXPECT_GT(levels[1], levels[2]) << "offsets -2, -1 and 0 all give level 1";

    // Drops the first spawner's entries, so that spawns[0] below belongs to the second.
    spawns.clear();
    settings->minAiLevelRelativeToPlayer = 0;
    settings->maxAiLevelRelativeToPlayer = 0;
    Car::PlayerVehicle::Level = 5;  // above the three records
    settings->aiCountToSpawn = 1;
    // Given neither a player's car nor a parent, this spawner still works: the level comes from
    // the static PlayerVehicle::Level.
    AISpawner& second = engine.CreateObject("AISpawner2")
                            .AddComponent<AISpawner>(AISpawner::Def{.gameSettings = *settings});
    (second.ObserveSpawn() | arena::rx::Subscribe([this](const AISpawner::Spawn& sp) {
         spawns.push_back({engine.Time().time, sp});
     })).AddTo(second.GetGameObject());
    RunUntil(engine.Time().time + 1);
    ASSERT_EQ(spawns.size(), 1u);
    auto* lm = spawns[0].second.vehicle->GetComponentInChildren<Car::VehicleLevelManager>(true);
    // The cap is on the model and not on the level: the car stays at 5 while it shows the last
    // record's model, "Car3".
    EXPECT_EQ(lm->Level(), 5);
    Frame(3);
    auto* models =
        spawns[0].second.vehicle->GetComponentInChildren<Car::VehicleModelController>(true);
    // An ASSERT, because Child(0) needs at least one child.
    ASSERT_GT(models->GetTransform().ChildCount(), 0u);
    EXPECT_EQ(models->GetTransform().Child(0).GetGameObject().Name(), "Car3");
}

TEST_F(SpawnerTest, SearchWithNoFreeSpotGivesUpAndStillSpawns) {
    settings->aiCountToSpawn = 2;
    settings->aiSpawnRate = 0;
    settings->aiSpawnEmptyPositionSearchRadius = 1000;  // every spot touches the player's car
    Spawner();
    // The search has to end after its 16 attempts. A search that insisted on a free spot would
    // hang here.
    RunUntil(engine.Time().time + 1);
    ASSERT_EQ(spawns.size(), 2u);
    EXPECT_FALSE(spawns[0].second.freeSpot);
}

TEST_F(SpawnerTest, WithNoFreeSpotTheSearchTakesTheCandidateFarthestFromAnyCar) {
    // Every candidate's search sphere reaches the player's car at the origin; the spot taken
    // is the one with the most room, far out of the car's reach, not merely the first drawn.
    settings->aiCountToSpawn = 0;
    settings->aiSpawnBoundary = 6;
    settings->aiSpawnEmptyPositionSearchRadius = 1000;
    AISpawner& spawner = Spawner();
    Frame(2);
    player.carObject->GetTransform().SetPosition({0, 0, 0});
    // A physics step after the move, so that the search sees the car at the origin and not where
    // it stood before.
    Steps();
    for (int i = 0; i < 50; ++i) {
        const Vec3 p = spawner.SpawnPositionGenerator();
        const float d = std::sqrt(p.x * p.x + p.z * p.z);
        // A circle of radius 4.5 covers about 44 percent of the 12 by 12 square. All sixteen
        // candidates fall inside it about twice in a million calls, whereas taking the first
        // candidate would fail here almost every other time.
        EXPECT_GT(d, 4.5f)
            << "of sixteen candidates in a square of half-width 6, one lies past 4.5";
    }
}

TEST_F(SpawnerTest, AFreeSpotIsOneWithoutCarsOrTraps) {
    settings->aiCountToSpawn = 0;
    AISpawner& spawner = Spawner();
    Frame(2);
    for (int i = 0; i < 50; ++i) {
        const Vec3 p = spawner.SpawnPositionGenerator();
        // Candidates lie at a fixed height of 1, and the boundary is a half-width: x and z run
        // from -30 to 30.
        EXPECT_EQ(p.y, 1.0f);
        EXPECT_LE(std::abs(p.x), 30.0f);
        EXPECT_LE(std::abs(p.z), 30.0f);
        const Vec3 car = player.carObject->GetTransform().Position();
        // The search radius is 2. The test asks for more than 1 from the car's position, which is
        // looser than the search itself.
        EXPECT_GT((p - car).Length(), 2.0f - 1.0f) << "not on the player's car";
    }
}

TEST_F(SpawnerTest, DestroyedCarsAreReplacedASecondLaterButNotAfterTheMatchEnds) {
    // GameState is resolved from a container that also holds the engine, and the test keeps the
    // reference so that it can fire triggers on the same state the spawner is given.
    auto builder = arena::di::ContainerBuilder();
    builder.RegisterInstance<arena::Engine>(engine);
    builder.RegisterSingleton<GameState>();
    auto container = builder.Build();
    GameState& state = container->Resolve<GameState>();
    // The match must be under way before FinishGame can end it, so the state is taken through the
    // menu first, as in the game.
    state.Fire(StateTriggers::ToMainMenu);
    state.Fire(StateTriggers::StartGame);
    settings->aiCountToSpawn = 2;
    settings->aiSpawnRate = 0.1f;
    settings->infiniteAISpawn = true;
    AISpawner& spawner = Spawner(&state);
    // Two cars at 0.1 s apart are out well within the second, so later spawns can be told apart as
    // replacements.
    RunUntil(engine.Time().time + 1);
    ASSERT_EQ(spawns.size(), 2u);

    engine.Destroy(*spawns[0].second.vehicle);
    // The frame lets the destruction take effect before the clock is read, so diedAt is the moment
    // from which the one-second wait counts.
    Frame();
    const double diedAt = engine.Time().time;
    RunUntil(diedAt + 1.2);
    ASSERT_EQ(spawns.size(), 3u);
    EXPECT_TRUE(spawns[2].second.replacement);
    EXPECT_NEAR(spawns[2].first - diedAt, 1.0, 2 * Car::fixture::kFrame);
    EXPECT_EQ(spawner.CurrentActiveAICount().Value(), 2) << "replacements do not count";

    engine.Destroy(*spawns[1].second.vehicle);
    Frame();
    // Fired a frame after the second car's death, while its replacement is still waiting. Two more
    // seconds then pass, twice the wait, and nothing may appear.
    state.Fire(StateTriggers::FinishGame);
    RunUntil(engine.Time().time + 2);
    EXPECT_EQ(spawns.size(), 3u) << "the match ended inside the second";
}

}  // namespace
}  // namespace GameAssets::Scripts::AI
