// Car against car and car against trap, the gear pour and explosion, and the player's death
// with its delayed end of the match.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "game/death/death.h"
#include "game/flow/game_state.h"
#include "game/gears/gear_instantiator.h"
#include "game/vehicle/car_fixture.h"
#include "platform/di/container.h"

namespace GameAssets::Scripts::Death {
namespace {

using Car::fixture::CarDef;
using Car::fixture::CarParts;
using GameManagement::GameState;
using GameManagement::States;
using GameManagement::StateTriggers;
using GameManagement::Transition;

// Counts the explosion effects made.
struct ExplosionMark : arena::Component {
    // The count is shared by the whole program and survives a test, so the fixture resets it for
    // each one.
    static inline int made = 0;
    void OnCreate() override { ++made; }
};

// Adds gears, traps, explosions and deaths to the car fixture, which supplies the engine,
// settings, gear pool and player statistics used here. Tests build cars out of reach of each
// other, bring them together with Touch or drop a trap on them, then read the explosion records,
// the statistics and the state of the car objects.
class DeathTest : public Car::fixture::CarTest {
protected:
    DeathTest() {
        // Small round values, so that the expected gears, radii and delays in the tests can be
        // worked out by hand.
        settings->initialGearPourRadius = 2;
        settings->gearPourRadiusMultiplyPerLevel = 0.5f;
        settings->gearSpawnAmountPerLevel = 3;
        settings->deathDelayTime = 2;
        settings->dashTime = 1;
        settings->dashCooldown = 0.1f;
        settings->trapInstantiateFrequency = 0.05f;
        settings->trapTemplate = TrapTemplate();
        gearPool->GetGameObject().SetTag(GearInstantiator::GearPoolTag);
        gears =
            &engine.CreateObject("GearSpawner")
                 .AddComponent<GearInstantiator>(GearInstantiator::Def{gearTemplate, *settings});
        ExplosionMark::made = 0;
        explosion = std::make_shared<arena::Template>(arena::Template{
            .name = "Explosion",
            .build = [](arena::GameObject& root) { root.AddComponent<ExplosionMark>(); }});
    }

    static arena::TemplateRef TrapTemplate() {
        return std::make_shared<arena::Template>(arena::Template{
            .name = "Trap", .build = [](arena::GameObject& root) {
                root.SetTag(std::string(GameManagement::Constants::TrapTag));
                // A trigger reports an overlap without pushing, so a trap can be dropped right
                // inside a car without moving it.
                root.AddComponent<arena::physics::SphereCollider>(
                    arena::physics::SphereColliderDef{.radius = 0.4f, .isTrigger = true});
                root.AddComponent<VehicleControls::TrapOwner>();
            }});
    }

    // A car at `level` with its Death (PlayerDeath on the player's car), named `name`.
    CarParts Car(bool player, int level, arena::Vec3 at, const std::string& name) {
        CarDef def{.position = at};
        CarParts car = player ? MakePlayer(def) : MakeCar(def);
        // The level is set before the death component is added and before the first frame, so the
        // car's first model is already that of its level.
        car.levelManager->SetLevel(level);
        const Death::Def deathDef{.gameSettings = *settings, .explosionFx = explosion};
        if (player) {
            // PlayerDeath takes the place of Death here. DeathOf finds either one, because the
            // tests ask it for the player's car as well.
            car.carObject->AddComponent<PlayerDeath>(deathDef);
        } else {
            car.carObject->AddComponent<Death>(deathDef);
        }
        Frame(4);  // start, model, collision watches
        // Named after the frames have run, so nothing done while the car starts can replace the
        // name that the killer checks compare.
        car.identity->SetName(name);
        return car;
    }

    static Death* DeathOf(const CarParts& car) { return car.carObject->GetComponent<Death>(); }

    // Counts the car's explosions; the count outlives the car.
    static std::shared_ptr<int> Explodes(const CarParts& car) {
        // The handler holds its own share of the counter and ends with the car object, so the
        // caller can still read the number after the car has been removed.
        auto count = std::make_shared<int>(0);
        (DeathOf(car)->ObserveExplode() | arena::rx::Subscribe([count](const Death::Record&) {
             ++*count;
         })).AddTo(*car.carObject);
        return count;
    }

    // Moves `car` onto `onto` and runs frames until two physics steps have passed.
    void Touch(const CarParts& car, const CarParts& onto) {
        // Takes over the other root's exact position, so the two bodies fully overlap whatever
        // their size.
        car.root->GetTransform().SetPosition(onto.root->GetTransform().Position());
        Steps(2);
    }

    // Physics advances on its own fixed clock, and a rendered frame may bring no physics step at
    // all. Each round therefore runs frames until that clock moves, and a last frame lets the work
    // that follows a contact finish. One long frame may hold several physics steps but still
    // counts as one round.
    void Steps(int steps) {
        for (int i = 0; i < steps; ++i) {
            const double before = engine.Time().fixedTime;
            while (engine.Time().fixedTime == before) {
                Frame();
            }
        }
        Frame();
    }

    static int Explosions() { return ExplosionMark::made; }

    // A trap dropped by `owner` at `at`.
    arena::GameObject& DropTrap(const CarParts& owner, arena::Vec3 at) {
        // Made directly from the template and not through a pool, so no effect's duration takes it
        // away during a test.
        arena::GameObject& trap = engine.Instantiate(*settings->trapTemplate, at, arena::Quat{});
        // The owner is the car object, not its root, which is what the records name as the killer
        // too.
        trap.GetComponent<VehicleControls::TrapOwner>()->Owner = owner.carObject;
        return trap;
    }

    GearInstantiator* gears = nullptr;
    arena::TemplateRef explosion;
};

// One row of the contact table: the levels of both cars and what must have happened to each of
// them and to the player's statistics after they touch.
struct ContactCase {
    const char* name;
    bool bIsPlayer;  // car A is always a computer car
    int a;
    int b;
    bool aDies;
    bool bDies;
    int kills;
    const char* killer;  // the player's killer name afterwards
};

// The lower car dies, equal cars both die, and a kill is credited only when the player's car is
// the higher one. In the row with computer level 2 against player level 3, A dies, B lives and the
// player gets one kill; with two equal cars at level 2 nobody is credited.
TEST_F(DeathTest, ContactsFollowTheTableOfLevelsForBothSides) {
    const ContactCase cases[] = {
        {"computer cars, lower", false, 2, 3, true, false, 0, ""},
        {"computer cars, equal", false, 2, 2, true, true, 0, ""},
        {"computer cars, higher", false, 3, 2, false, true, 0, ""},
        {"computer below the player", true, 2, 3, true, false, 1, ""},
        {"computer equal to the player", true, 2, 2, true, true, 0, "Bolt"},
        {"computer above the player", true, 3, 2, false, true, 0, "Bolt"},
    };
    float x = 0;
    for (const ContactCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The statistics outlive a case, so kills and the killer's name would otherwise carry over
        // into the next row.
        playerStats->ResetStats();
        CarParts a = Car(false, c.a, {x, 0, 0}, "Bolt");
        // Thirty units away, so the cars do not touch during the frames that Car runs to set them
        // up.
        CarParts b = Car(c.bIsPlayer, c.b, {x, 0, 30}, "Other");
        // A computer car is destroyed when it dies, which leaves the pointers in CarParts
        // dangling. The Refs turn null instead and can be checked at any time.
        arena::Ref<arena::GameObject> aRoot = a.root;
        arena::Ref<arena::GameObject> bRoot = b.root;
        auto aExplodes = Explodes(a);
        auto bExplodes = Explodes(b);
        Touch(b, a);
        // One more frame for the removal of a dead car to take effect before the roots are
        // checked.
        Frame();
        EXPECT_EQ(*aExplodes, c.aDies ? 1 : 0);
        EXPECT_EQ(*bExplodes, c.bDies ? 1 : 0);
        EXPECT_EQ(aRoot.Get() == nullptr, c.aDies) << "a computer car is removed when it dies";
        if (c.bIsPlayer) {
            ASSERT_NE(bRoot.Get(), nullptr) << "the player's car is not removed";
            EXPECT_EQ(b.carObject->ActiveSelf(), !c.bDies) << "the player's car is switched off";
        }
        EXPECT_EQ(playerStats->CarKilled(), c.kills);
        EXPECT_EQ(playerStats->KillerName, c.killer);
        // Clear the arena for the next case.
        for (const arena::Ref<arena::GameObject>& root : {aRoot, bRoot}) {
            // A root that is already gone reads as null and must be skipped; the player's root is
            // still there even after a death.
            if (root.Get() != nullptr) {
                engine.Destroy(*root);
            }
        }
        Frame(2);
        // The next pair is built far from this one, so nothing left over here can reach it.
        x += 100;
    }
}

TEST_F(DeathTest, ThePlayerKilledByACarThatNeverHeardTheContactStillNamesIt) {
    CarParts player = Car(true, 2, {0, 0, 0}, "Me");
    // A computer car whose trigger volumes are too small to reach the player's body.
    auto small = Car::fixture::MakeSettings({10, 20, 30});
    for (auto& level : small->levels) {
        level.vehicleVisual = Car::fixture::MakeModel("Tiny", 1.0f, 0.05f);
    }
    // Built by hand because this car needs its own settings for the tiny model, while its Death
    // still works with the shared ones. At level 3 it must beat the player's level 2.
    CarParts other = MakeCar(CarDef{.settings = small, .position = {0, 0, 30}});
    other.levelManager->SetLevel(3);
    other.carObject->AddComponent<Death>(Death::Def{.gameSettings = *settings});
    Frame(4);
    other.identity->SetName("Quiet");
    // Close enough for the player's own volumes to notice the other car, too far for the tiny ones
    // to notice the player. The killer's name must therefore come from the player's side of the
    // contact alone.
    other.root->GetTransform().SetPosition({1.6f, 0, 0});
    Steps(2);
    EXPECT_FALSE(player.carObject->ActiveSelf());
    EXPECT_EQ(playerStats->KillerName, "Quiet");
}

TEST_F(DeathTest, NoCarDiesOfALowerCarWhateverTheOrderOfArrival) {
    CarParts big = Car(false, 3, {0, 0, 0}, "Big");
    for (int i = 0; i < 3; ++i) {
        // The levels run 1, 2, 1, all below the big car's 3. Every newcomer gets a fresh contact
        // with the same big car, so a verdict left over from an earlier one would show.
        CarParts small = Car(false, 1 + i % 2, {0, 0, 40}, "Small");
        Touch(small, big);
        EXPECT_FALSE(DeathOf(big)->HasExploded());
        Frame();
    }
}

TEST_F(DeathTest, ACarBeforeItsFirstModelSettledIgnoresContacts) {
    CarParts a = Car(false, 2, {0, 0, 0}, "A");
    CarDef def{.position = {0, 0, 0}};
    // Created on top of a car of higher level, so it would lose the contact at once if contacts
    // already counted.
    CarParts fresh = MakeCar(def);
    fresh.levelManager->SetLevel(1);
    auto& death = fresh.carObject->AddComponent<Death>(Death::Def{*settings, explosion});
    Frame();  // started; its model arrives a frame later, its watches one more frame after that
    EXPECT_FALSE(death.HasExploded());
    (void)a;
}

TEST_F(DeathTest, TrapsOfOthersKillAtAnyLevelOwnTrapsDoNothingOnlyTheFirstCounts) {
    // Forty units off, so both trap owners stay clear of the victim and only their traps reach it.
    CarParts player = Car(true, 1, {0, 0, -40}, "Me");
    CarParts other = Car(false, 1, {30, 0, -40}, "Other");
    CarParts victim = Car(false, 3, {0, 0, 0}, "Victim");
    auto explodes = Explodes(victim);

    // Neither this trap's owner nor its level of 3 may lead to a death; the same victim is used
    // again below for the traps of others.
    DropTrap(victim, {0, 0, 0});
    Steps(2);
    EXPECT_EQ(*explodes, 0) << "own trap";

    Death::Record record;
    (DeathOf(victim)->ObserveExplode() | arena::rx::Subscribe([&record](const Death::Record& r) {
         record = r;
     })).AddTo(*victim.carObject);
    DropTrap(other, {0, 0, 0});
    DropTrap(player, {0, 0, 0});
    Steps(2);
    // A level 3 car dies although both trap owners are at level 1: for traps the levels are not
    // compared. The second foreign trap adds no second explosion.
    EXPECT_EQ(*explodes, 1) << "a foreign trap kills a higher car, once";
    EXPECT_EQ(Explosions(), 1);
    // Both traps arrived in one step: the one that counted is the verdict's killer, and the
    // player's kill counts only if that was the player's trap.
    ASSERT_TRUE(record.killer == player.carObject || record.killer == other.carObject);
    EXPECT_EQ(record.cause, Death::Cause::Trap);
    // The expected kills follow from the recorded killer, since either trap may be reported first
    // within one step.
    EXPECT_EQ(playerStats->CarKilled(), record.killer == player.carObject ? 1 : 0);
}

// Drops the two traps one physics step apart within a single frame. The victim is hit by the first
// but is still present when the second arrives, so the second could overwrite the killer or count
// another kill if the first verdict were not final.
TEST_F(DeathTest, OfTwoTrapsReachedOneStepApartTheFirstDecidesTheKillAndTheKiller) {
    struct Case {
        bool playerFirst;
        int kills;
    };
    float x = 0;
    for (Case c : {Case{true, 1}, Case{false, 0}}) {
        SCOPED_TRACE(c.playerFirst ? "the player's trap first" : "the other's trap first");
        playerStats->ResetStats();
        CarParts player = Car(true, 1, {x, 0, -40}, "Me");
        CarParts other = Car(false, 1, {x + 30, 0, -40}, "Other");
        CarParts victim = Car(false, 3, {x, 0, 0}, "Victim");
        auto explodes = Explodes(victim);
        std::vector<arena::GameObject*> killers;
        (DeathOf(victim)->ObserveExplode() |
         arena::rx::Subscribe([&killers](const Death::Record& r) {
             killers.push_back(r.killer);
         })).AddTo(*victim.carObject);
        // References, so the order can be swapped without copying the cars: player first must give
        // 1 kill, the other first must give 0.
        const CarParts& first = c.playerFirst ? player : other;
        const CarParts& second = c.playerFirst ? other : player;
        // The first trap is there for the next physics step; the second is dropped at the step
        // after it, inside the same long frame, while the victim has not yet been removed.
        DropTrap(first, {x, 0, 0});
        int physicsSteps = 0;
        arena::GameObject& dropper = engine.CreateObject("SecondDropper");
        (dropper.ObservePhysicsStep() | arena::rx::Subscribe([&, x](arena::rx::Unit) {
             // Comparing with exactly 2 drops the second trap once, however many physics steps the
             // frame holds.
             if (++physicsSteps == 2) {
                 DropTrap(second, {x, 0, 0});
             }
         })).AddTo(dropper);
        // A frame of 0.1 s covers several physics steps, and the test needs them in one frame so
        // that the victim's removal does not come in between.
        engine.Step(0.1);
        // The second trap is dropped at step 2, so at least a third step is needed for the victim
        // to meet it; otherwise the test would prove nothing.
        EXPECT_GE(physicsSteps, 3);
        Frame(2);
        EXPECT_EQ(*explodes, 1);
        EXPECT_EQ(killers, std::vector<arena::GameObject*>{first.carObject});
        EXPECT_EQ(playerStats->CarKilled(), c.kills);
        EXPECT_TRUE(player.carObject->ActiveSelf());
        // The victim has already been removed by its own death, so only these three are left to
        // clear.
        for (arena::GameObject* root : {player.root, other.root, &dropper}) {
            engine.Destroy(*root);
        }
        Frame(2);
        x += 200;
    }
}

TEST_F(DeathTest, APlayersTrapCountsAKill) {
    CarParts player = Car(true, 1, {0, 0, -40}, "Me");
    // Two levels above the player: by contact this car would win, so the kill can come only from
    // the trap.
    CarParts victim = Car(false, 3, {0, 0, 0}, "Victim");
    auto explodes = Explodes(victim);
    DropTrap(player, {0, 0, 0});
    Steps(2);
    EXPECT_EQ(*explodes, 1);
    EXPECT_EQ(playerStats->CarKilled(), 1);
    EXPECT_TRUE(player.carObject->ActiveSelf());
}

TEST_F(DeathTest, ExplosionPoursGearsForTheLevelAndMakesOneScaledEffect) {
    struct PourCase {
        int level;
        int gears;
    };
    // With 3 gears per level, level 3 is expected to pour (3 - 1) * 3 = 6, while level 1 still
    // pours 1 and not 0.
    for (PourCase c : {PourCase{1, 1}, PourCase{3, 6}}) {
        SCOPED_TRACE(c.level);
        CarParts car = Car(false, c.level, {static_cast<float>(c.level) * 20, 0, 0}, "A");
        // The gears of the earlier case may still be out, so the test compares differences and not
        // totals.
        const int before = gearPool->SpawnedCount(gearTemplate);
        const int fxBefore = Explosions();
        DeathOf(car)->Explode();
        DeathOf(car)->Explode();  // a second call of the same life does nothing
        EXPECT_EQ(gearPool->SpawnedCount(gearTemplate) - before, c.gears);
        EXPECT_EQ(Explosions() - fxBefore, 1);
        Frame(2);
    }
    // For 12 gears the radius is the initial 2 plus three steps of 0.5, which makes 3.5.
    EXPECT_FLOAT_EQ(settings->CalculateGearPourRadius(12), 2 + 0.5f * 3);
}

TEST_F(DeathTest, PlayerKilledByATrapIsSwitchedOffNamesTheKillerAndFinishesAfterTheDelay) {
    auto builder = arena::di::ContainerBuilder();
    builder.RegisterInstance<arena::Engine>(engine);
    builder.RegisterSingleton<GameState>();
    auto container = builder.Build();
    GameState& state = container->Resolve<GameState>();
    // The state machine has to pass through the main menu before the game can start; only from a
    // running game can the death finish it.
    state.Fire(StateTriggers::ToMainMenu);
    state.Fire(StateTriggers::StartGame);
    std::vector<Transition> seen;
    auto watch = state.ObserveStateComplete() |
                 arena::rx::Subscribe([&](const Transition& t) { seen.push_back(t); });

    CarParts player = Car(true, 2, {0, 0, 0}, "Me");
    auto* death = player.carObject->GetComponent<PlayerDeath>();
    // The component was added by hand, so the container has not filled in its services. This has
    // to happen before the fatal trap, because the death reports the end of the match to this
    // GameState.
    death->Inject(*container);
    CarParts other = Car(false, 1, {40, 0, 0}, "Dropper");
    std::vector<bool> disabled;
    auto disableWatch = death->ObservePlayerDisable.AsObservable() |
                        arena::rx::Subscribe([&](bool v) { disabled.push_back(v); });

    DropTrap(player, {0, 0, 0});
    Steps(2);
    EXPECT_FALSE(death->HasExploded()) << "the player's own trap";

    const int gearsBefore = gearPool->SpawnedCount(gearTemplate);
    double diedAt = -1;
    Death::Record record;
    auto diedWatch = death->ObserveExplode() | arena::rx::Subscribe([&](const Death::Record& r) {
                         // The time is taken inside the callback because Steps runs further frames
                         // after the death; reading it later would make the delay look too short.
                         diedAt = engine.Time().time;
                         record = r;
                     });
    DropTrap(other, {0, 0, 0});
    Steps(1);
    ASSERT_TRUE(death->HasExploded());
    EXPECT_EQ(playerStats->KillerName, "Dropper");
    EXPECT_EQ(record.cause, Death::Cause::Trap);
    EXPECT_EQ(record.killer, other.carObject);
    EXPECT_EQ(record.level, 2);
    // The killer is a level below the player, which a trap allows and a contact would not.
    EXPECT_EQ(record.killerLevel, 1);
    EXPECT_EQ(playerStats->CarKilled(), 0);
    // Level 2 pours (2 - 1) * 3 = 3 gears.
    EXPECT_EQ(gearPool->SpawnedCount(gearTemplate) - gearsBefore, 3);
    EXPECT_EQ(Explosions(), 1);
    EXPECT_FALSE(player.carObject->ActiveSelf());
    // Exactly one signal, carrying false, has come for the switching off.
    EXPECT_EQ(disabled, std::vector<bool>{false});

    std::vector<bool> late;
    // A subscriber that comes after the death must hear nothing: the signal is not replayed, and
    // the end of the match does not send it again.
    auto lateWatch = death->ObservePlayerDisable.AsObservable() |
                     arena::rx::Subscribe([&](bool v) { late.push_back(v); });
    // Leaves the loop once the game is no longer running. The limit of 5 s makes a match that
    // never ends fail the checks below instead of hanging the test. The player's car object stays
    // switched off meanwhile, so the delay has to run without it.
    while (seen.back().Destination == States::Ingame && engine.Time().time < diedAt + 5) {
        Frame();
    }
    EXPECT_EQ(seen.back().Trigger, StateTriggers::FinishGame);
    // The match may not end before the 2 s are over, the tiny tolerance covering rounding, and
    // must end less than two frames after them.
    EXPECT_GE(engine.Time().time - diedAt, settings->deathDelayTime - 1e-6);
    EXPECT_LT(engine.Time().time - diedAt, settings->deathDelayTime + 2 * Car::fixture::kFrame);
    EXPECT_TRUE(late.empty());
    EXPECT_NE(arena::Ref<arena::GameObject>(player.root).Get(), nullptr) << "not removed";
}

TEST_F(DeathTest, AStartShieldKeepsThePlayersCarFromEveryDeathUntilItEnds) {
    // Set before the car is made, because the shield already runs during the frames that Car steps
    // through.
    settings->spawnShieldTime = 1.5f;
    CarParts player = Car(true, 2, {0, 0, 0}, "Me");
    auto* death = player.carObject->GetComponent<PlayerDeath>();
    auto playerExplodes = Explodes(player);
    const float full = death->ShieldTimeLeft();
    // Setting up the car has used a few frames of the 1.5 s, so the test checks a range and not an
    // exact value.
    EXPECT_GT(full, 1.0f);
    EXPECT_LE(full, 1.5f);

    // While it lasts: a bigger car, a car of its level (which still explodes, a kill for
    // nobody) and another car's trap all leave the player's car running.
    CarParts big = Car(false, 3, {40, 0, 0}, "Big");
    Touch(big, player);
    EXPECT_EQ(*playerExplodes, 0) << "a bigger car";
    // Takes the bigger car off the player again and lets a step pass, so its contact is over
    // before the next one is tried.
    big.root->GetTransform().SetPosition({40, 0, 0});
    Steps(1);
    CarParts even = Car(false, 2, {-40, 0, 0}, "Even");
    arena::Ref<arena::GameObject> evenRoot = even.root;
    Touch(even, player);
    Frame();
    EXPECT_EQ(*playerExplodes, 0) << "a car of its level";
    // The shield protects the player's car alone: the equal car still dies by the rule for equals,
    // but it is not credited as a kill.
    EXPECT_EQ(evenRoot.Get(), nullptr) << "the other car of its level is destroyed";
    EXPECT_EQ(playerStats->CarKilled(), 0);
    DropTrap(big, {0, 0, 0});
    Steps(2);
    EXPECT_EQ(*playerExplodes, 0) << "a trap";
    EXPECT_TRUE(player.carObject->ActiveSelf());
    EXPECT_LT(death->ShieldTimeLeft(), full);

    // Then the rules as they stand: the next bigger car destroys it.
    while (death->ShieldTimeLeft() > 0) {
        Frame();
    }
    // Starts away from the player and touches it only after the shield has ended, so this is a new
    // contact.
    CarParts late = Car(false, 3, {-80, 0, 0}, "Late");
    Touch(late, player);
    EXPECT_EQ(*playerExplodes, 1);
    EXPECT_FALSE(player.carObject->ActiveSelf());
    // The name shows that this contact decided the death and not the trap dropped earlier, which
    // belonged to Big.
    EXPECT_EQ(playerStats->KillerName, "Late");
    // The time left stops at zero and does not go negative after the end.
    EXPECT_EQ(death->ShieldTimeLeft(), 0.0f);
}

TEST_F(DeathTest, WithoutAStartShieldTheFirstContactCounts) {
    // A time of zero and a negative one both mean no shield, and both must read as exactly 0 s
    // left.
    for (float shield : {0.0f, -3.0f}) {
        SCOPED_TRACE(shield);
        settings->spawnShieldTime = shield;
        CarParts player = Car(true, 2, {0, 0, 0}, "Me");
        auto* death = player.carObject->GetComponent<PlayerDeath>();
        EXPECT_EQ(death->ShieldTimeLeft(), 0.0f);
        CarParts big = Car(false, 3, {40, 0, 0}, "Big");
        Touch(big, player);
        EXPECT_TRUE(death->HasExploded());
        // The player's car is only switched off by its death, so it has to be destroyed here; the
        // next round builds its cars at the same places.
        engine.Destroy(*player.root);
        engine.Destroy(*big.root);
        Frame(2);
    }
}

}  // namespace
}  // namespace GameAssets::Scripts::Death
