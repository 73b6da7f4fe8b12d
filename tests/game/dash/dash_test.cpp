/*
 * Runs dashes frame by frame on a small engine and checks the gauge, the boost, the traps laid
 * behind the car and the effect that follows its tail. DashArena owns the engine, the templates
 * and the settings, and MakeCar builds on them a car whose parts a TestCar points to. To dash, a
 * test lets the model settle and the gauge fill before it calls StartDash, since a dash asked for
 * too early is ignored. Traps are counted by their template, so a count covers the traps of every
 * car in the arena. The TrapOwner test does without the arena and drives a trap's return to its
 * pool by hand.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "game/dash/dash.h"
#include "game/dash/dash_visual.h"
#include "game/vehicle/vehicle_level_manager.h"
#include "game/vehicle/vehicle_model_controller.h"
#include "platform/base/assert_throws.h"
#include "platform/core/engine.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigidbody.h"
#include "platform/pool/object_pool.h"
#include "platform/render/particle_system.h"
#include "platform/rx/operators.h"
#include "platform/rx/subject.h"

namespace GameAssets::Scripts::VehicleControls {
namespace {

using arena::Engine;
using arena::GameObject;
using arena::Vec3;
using GameSettingsNamespace::GameSettings;

constexpr double kFrame = 1.0 / 60.0;
constexpr float kTrapLife = 0.8f;  // the trap effect's duration

// The pieces of a car that the dash reaches: level manager, physics and model controller on
// the car object, the dash and the trap effect beside it under the root, and models that carry
// a dash marker at their tail.
struct TestCar {
    // These pointers own nothing. Once the engine has destroyed the car they dangle, so a test
    // must not follow them after that.
    GameObject* root = nullptr;
    GameObject* body = nullptr;
    Dash* dash = nullptr;
    TrapFXPositioner* effect = nullptr;
    GameAssets::Scripts::Car::VehicleModelController* models = nullptr;
    GameAssets::Scripts::Car::VehicleLevelManager* level = nullptr;
    arena::vehicle::VehiclePhysics* physics = nullptr;
};

// Cars made in one arena share its settings and its trap template, which is what lets a trap of
// one car be reused by another. Members are destroyed in reverse order, so the assert handler,
// declared first, outlives the engine.
struct DashArena {
    DashArena() {
        engine.RequireSystem<arena::physics::PhysicsWorld>();
        model = std::make_shared<arena::Template>(arena::Template{
            .name = "Model", .build = [](GameObject& root) {
                // The marker is a child of the model, so it takes on the car's position and scale
                // and goes away when the model is replaced.
                GameObject& marker =
                    root.GetEngine().CreateObject("DashVisual", &root.GetTransform());
                marker.GetTransform().SetLocalPosition({0, 0.3f, -1});
                marker.AddComponent<DashVisual>();
            }});
        trap = std::make_shared<arena::Template>(arena::Template{
            .name = "Trap", .build = [](GameObject& root) { root.AddComponent<TrapOwner>(); }});
        GameSettings s;
        // The gauge needs 2 s to fill. A dash lasts 1 s with a trap every 0.25 s, which makes four
        // traps: 1 / 0.25.
        s.dashCooldown = 2;
        s.dashTime = 1;
        s.trapInstantiateFrequency = 0.25f;
        s.trapTemplate = trap;
        s.boostSpeed = 30;
        // Both levels use the same model and differ in scale, so a change of level shows up as a
        // factor of exactly 2.
        s.levels = {{.vehicleVisual = model, .vehicleScale = 1, .expRequirement = 10},
                    {.vehicleVisual = model, .vehicleScale = 2, .expRequirement = 10}};
        settings = std::make_shared<GameSettings>(std::move(s));
    }

    TestCar MakeCar(Vec3 at) {
        TestCar c;
        engine.BeginCreationBatch();
        c.root = &engine.CreateObject("CarRoot");
        c.root->GetTransform().SetPosition(at);
        // The body, the dash and the effect are siblings under the root. Switching off or
        // destroying the root therefore reaches them all, while the dash can also be destroyed on
        // its own.
        c.body = &engine.CreateObject("Car", &c.root->GetTransform());
        auto& sphere = c.body->AddComponent<arena::physics::SphereCollider>(
            arena::physics::SphereColliderDef{.center = {0, 0.6f, 0}, .radius = 0.6f});
        c.body->AddComponent<arena::physics::Rigidbody>();
        c.physics = &c.body->AddComponent<arena::vehicle::VehiclePhysics>();
        c.level = &c.body->AddComponent<GameAssets::Scripts::Car::VehicleLevelManager>(
            GameAssets::Scripts::Car::VehicleLevelManager::Def{.gameSettings = *settings});
        GameObject& controller = engine.CreateObject("Models", &c.body->GetTransform());
        c.models = &controller.AddComponent<GameAssets::Scripts::Car::VehicleModelController>(
            GameAssets::Scripts::Car::VehicleModelController::Def{*settings, &sphere, c.physics});
        GameObject& dashObject = engine.CreateObject("Dash", &c.root->GetTransform());
        c.dash = &dashObject.AddComponent<Dash>(Dash::Def{*settings});
        GameObject& fx = engine.CreateObject("TrapFx", &c.root->GetTransform());
        // The effect's duration is the life that the trap tests expect, so a change of kTrapLife
        // moves their expected counts as well.
        fx.AddComponent<arena::render::ParticleSystem>(
            arena::render::ParticleSystemDef{.duration = kTrapLife});
        c.effect = &fx.AddComponent<TrapFXPositioner>();
        engine.EndCreationBatch();
        return c;
    }

    // Frames until the first model is in place and announced: start, model, announcement.
    void Settle() {
        for (int i = 0; i < 4; ++i) {
            engine.Step(kFrame);
        }
    }
    // The extra 0.1 s takes the gauge past full whatever the rounding of the frames.
    void ChargeFully() { engine.Run(settings->dashCooldown + 0.1); }
    arena::pool::ObjectPool* TrapPool() const {
        return arena::pool::FindPoolFor(const_cast<Engine&>(engine), trap);
    }
    int TrapsOut() const {
        // No pool for the template counts as no trap out, so the helper can be asked before the
        // first dash.
        arena::pool::ObjectPool* pool = TrapPool();
        return pool != nullptr ? pool->SpawnedCount(trap) : 0;
    }

    arena::testing::AssertThrows asserts;
    Engine engine;
    arena::TemplateRef model;
    arena::TemplateRef trap;
    std::shared_ptr<GameSettings> settings;
};

TEST(DashTest, TheGaugeFillsOverTheCooldownAndDashesOnlyWhenFull) {
    using namespace arena::rx;
    DashArena a;
    TestCar car = a.MakeCar({});
    EXPECT_FLOAT_EQ(car.dash->Power(), 0.0f);
    int starts = 0;
    auto startSub = car.dash->ObserveStart() | Subscribe([&] { ++starts; });
    a.Settle();
    // Runs up to 1.9 s on the engine's clock, whatever Settle used. The gauge should then stand
    // near 1.9 / 2 = 0.95, just short of full.
    a.engine.Run(1.9 - a.engine.Time().time);
    EXPECT_LT(car.dash->Power(), 1.0f);
    EXPECT_GT(car.dash->Power(), 0.9f);
    car.dash->StartDash();
    EXPECT_EQ(starts, 0);
    EXPECT_FALSE(car.dash->hasDashed.Value());
    a.engine.Run(0.2);
    EXPECT_GE(car.dash->Power(), 1.0f);
    a.engine.Run(1.0);
    // By now 3.1 s have passed, so a gauge that went on filling would stand near 1.55. The 0.02
    // leaves room for the last frame's overshoot, about 0.008.
    EXPECT_LT(car.dash->Power(), 1.02f);  // holds once full
    car.dash->StartDash();
    EXPECT_EQ(starts, 1);
}

TEST(DashTest, ADashBoostsLaysTrapsAtTheMarkerAndDrainsTheGauge) {
    using namespace arena::rx;
    DashArena a;
    TestCar car = a.MakeCar({3, 0, 4});
    a.Settle();
    a.ChargeFully();
    int starts = 0, finishes = 0;
    auto s1 = car.dash->ObserveStart() | Subscribe([&] { ++starts; });
    auto s2 = car.dash->ObserveFinish() | Subscribe([&] { ++finishes; });
    ASSERT_EQ(finishes, 1);  // no dash running: one signal at once
    std::vector<GameObject*> traps;
    auto s3 = car.dash->ObserveTrapLaid() | Subscribe([&](GameObject* t) { traps.push_back(t); });

    car.dash->StartDash();
    EXPECT_EQ(starts, 1);
    EXPECT_TRUE(car.physics->IsBoosting());
    arena::render::ParticleSystem& fx = *car.effect->Particles();
    EXPECT_TRUE(fx.Emission().enabled);
    ASSERT_EQ(traps.size(), 1u);  // the first trap at once
    DashVisual* marker = car.dash->CurrentDashVisual();
    ASSERT_NE(marker, nullptr);
    // The trap takes the marker's place and rotation in the world, not those of the car's root.
    EXPECT_TRUE(
        arena::ApproxEqual(traps[0]->GetTransform().Position(), marker->GetTransform().Position()));
    EXPECT_TRUE(
        arena::ApproxEqual(traps[0]->GetTransform().Rotation(), marker->GetTransform().Rotation()));
    // Without a parent the trap stays where it was laid while the car drives on.
    EXPECT_EQ(traps[0]->GetTransform().Parent(), nullptr);
    // The owner is the object that carries the level manager, not the car's root.
    EXPECT_EQ(traps[0]->GetComponent<TrapOwner>()->Owner.Get(), &car.level->GetGameObject());

    a.engine.Run(0.5);
    car.dash->StartDash();  // the gauge has fallen: nothing happens
    EXPECT_EQ(starts, 1);
    // Together with the half second before, this passes the full dash time of 1 s; the extra frame
    // makes sure the end has been handled.
    a.engine.Run(0.5 + kFrame);
    // One signal came on subscribing, the second is the end of this dash.
    EXPECT_EQ(finishes, 2);
    EXPECT_FALSE(car.physics->IsBoosting());
    EXPECT_FALSE(fx.Emission().enabled);
    // Ticks at 0, 0.25, 0.5 and 0.75 s; the one due as the run ends lays nothing.
    EXPECT_EQ(traps.size(), 4u);
    EXPECT_EQ(car.dash->TrapsLaid(), 4u);
    EXPECT_NEAR(car.dash->Power(), 0.0f, 0.05f);
    const float drained = car.dash->Power();
    // The gauge starts to refill in the very next frame after the dash.
    a.engine.Step(kFrame);
    EXPECT_GT(car.dash->Power(), drained);
}

TEST(DashTest, TrapsLiveForTheTrapEffectsDuration) {
    DashArena a;
    TestCar car = a.MakeCar({});
    a.Settle();
    a.ChargeFully();
    car.dash->StartDash();
    EXPECT_EQ(a.TrapsOut(), 1);
    // At 0.75 s the ticks of 0, 0.25, 0.5 and 0.75 s have come, and the first trap still has 0.05
    // s to live.
    a.engine.Run(kTrapLife - 0.05);
    EXPECT_EQ(a.TrapsOut(), 4);
    // At 0.85 s the first trap's 0.8 s are over; the second stays out until 1.05 s.
    a.engine.Run(0.1);
    EXPECT_EQ(a.TrapsOut(), 3);  // the first is back
    a.engine.Run(1.0);
    EXPECT_EQ(a.TrapsOut(), 0);
}

TEST(DashTest, ACarSwitchedOffOrDestroyedMidDashTakesEveryTrapOfItsBackAtOnce) {
    for (bool destroy : {false, true}) {
        DashArena a;
        TestCar car = a.MakeCar({});
        TestCar other = a.MakeCar({10, 0, 0});
        a.Settle();
        a.ChargeFully();
        car.dash->StartDash();
        other.dash->StartDash();
        // Both cars have laid at 0 and 0.25 s, which makes two traps each.
        a.engine.Run(0.3);
        ASSERT_EQ(a.TrapsOut(), 4);
        if (destroy) {
            a.engine.Destroy(*car.root);
            // Destroying needs a frame to take effect, whereas switching off must return the traps
            // without any step.
            a.engine.Step(kFrame);
        } else {
            car.root->SetActive(false);
        }
        EXPECT_EQ(a.TrapsOut(), 2) << (destroy ? "destroyed" : "switched off");
        // At 0.6 s the other car has added its tick of 0.5 s, and its first trap lives until 0.8
        // s, so three are out.
        a.engine.Run(0.3);
        EXPECT_EQ(a.TrapsOut(), 3) << "the other car's run goes on";
    }
}

TEST(DashTest, ATrapRunEndsWithItsDashEvenWhenTheCarLivesOn) {
    // The run reads the dash's marker and settings: removing the dash alone must end it (under
    // the address sanitizer a tick after the dash was freed would be a use after free).
    DashArena a;
    TestCar car = a.MakeCar({});
    a.Settle();
    a.ChargeFully();
    car.dash->StartDash();
    a.engine.Run(0.3);
    const int laid = a.TrapsOut();
    ASSERT_GT(laid, 0);
    a.engine.Destroy(car.dash->GetGameObject());
    // This ends at 0.9 s. A run that went on would have laid at 0.5 and 0.75 s with only the first
    // trap back, leaving three out against the two counted before.
    a.engine.Run(0.6);
    EXPECT_LE(a.TrapsOut(), laid) << "no trap after the dash is gone";
}

TEST(DashTest, ATrapReusedFromThePoolCarriesItsNewOwner) {
    DashArena a;
    TestCar first = a.MakeCar({});
    TestCar second = a.MakeCar({10, 0, 0});
    a.Settle();
    a.ChargeFully();
    std::vector<GameObject*> laid;
    auto sub = first.dash->ObserveTrapLaid() |
               arena::rx::Subscribe([&](GameObject* t) { laid.push_back(t); });
    first.dash->StartDash();
    // Short of the second tick at 0.25 s, so the first car has laid exactly one trap.
    a.engine.Run(0.1);
    first.root->SetActive(false);  // its trap goes back
    GameObject* reused = laid.front();
    second.dash->StartDash();
    EXPECT_EQ(a.TrapsOut(), 1);
    // One trap out and none idle shows that the pool handed out the returned trap instead of
    // building a second one.
    EXPECT_EQ(a.TrapPool()->IdleCount(a.trap), 0);
    EXPECT_EQ(reused->GetComponent<TrapOwner>()->Owner.Get(), &second.level->GetGameObject());
}

TEST(TrapOwnerTest, OnlyTheLatestTriggerReturnsTheTrapAndStaleOnesNeverReachAReusedTrap) {
    using arena::rx::Subject;
    using arena::rx::Unit;
    arena::testing::AssertThrows asserts;
    Engine engine;
    auto tmpl = std::make_shared<arena::Template>(arena::Template{
        .name = "Trap", .build = [](GameObject& root) { root.AddComponent<TrapOwner>(); }});
    GameObject& poolObject = engine.CreateObject("Traps");
    auto& pool = poolObject.AddComponent<arena::pool::ObjectPool>();
    GameObject& trap = pool.Spawn(tmpl, {}, {});
    auto& owner = *trap.GetComponent<TrapOwner>();

    // Twice on a live trap: the first trigger is disposed.
    Subject<Unit> first, second;
    owner.Despawn(first.AsObservable());
    // The second call replaces the first trigger, so firing the first must leave the trap out.
    owner.Despawn(second.AsObservable());
    first.OnNext({});
    EXPECT_EQ(pool.SpawnedCount(tmpl), 1);
    second.OnNext({});
    EXPECT_EQ(pool.SpawnedCount(tmpl), 0);

    // Emptied with the pool at the end of a match, then handed out for another dash: the old
    // lifetime has no effect on it any more.
    GameObject& again = pool.Spawn(tmpl, {}, {});
    // The steps below go on using the owner taken from the first spawn, so the pool has to hand
    // out the same object.
    ASSERT_EQ(&again, &trap);
    Subject<Unit> oldLife, newLife;
    owner.Despawn(oldLife.AsObservable());
    arena::pool::DespawnAllPools(engine);
    pool.Spawn(tmpl, {}, {});
    // The trap now belongs to a new life. Had the old subscription survived the emptying of the
    // pools, the next signal would return the trap too early.
    owner.Despawn(newLife.AsObservable());
    oldLife.OnNext({});
    EXPECT_EQ(pool.SpawnedCount(tmpl), 1);
    newLife.OnNext({});
    EXPECT_EQ(pool.SpawnedCount(tmpl), 0);
}

TEST(TrapFXPositionerTest, TheEffectRidesTheMarkerAndEmitsByTheScaleItLastCopied) {
    DashArena a;
    TestCar car = a.MakeCar({2, 0, 2});
    arena::render::ParticleSystem& fx = *car.effect->Particles();
    a.Settle();
    EXPECT_FALSE(fx.Emission().enabled);  // the first marker switched it off
    EXPECT_FLOAT_EQ(fx.Emission().rateOverDistance, 1.0f);
    a.engine.Run(0.5);  // the model's pop is over
    DashVisual* marker = car.dash->CurrentDashVisual();
    ASSERT_NE(marker, nullptr);
    EXPECT_TRUE(arena::ApproxEqual(car.effect->GetTransform().Position(),
                                   marker->GetTransform().Position()));

    // Level 2 scales the car by 2 at once; the old marker, scaled with it, is copied until the
    // new model comes, so the new model's effect emits half a particle per unit. Meanwhile the
    // effect keeps to the old marker.
    arena::Ref<DashVisual> oldMarker = marker;
    car.level->SetLevel(2);
    a.engine.Step(kFrame);
    EXPECT_TRUE(arena::ApproxEqual(car.effect->GetTransform().LocalScale(), {2, 2, 2}));
    const Vec3 oldSpot = car.effect->GetTransform().Position();
    // In this frame the old marker is gone and no new one has been announced, so the effect must
    // hold its last position.
    a.engine.Step(kFrame);
    EXPECT_EQ(oldMarker.Get(), nullptr);
    EXPECT_TRUE(arena::ApproxEqual(car.effect->GetTransform().Position(), oldSpot));
    for (int i = 0; i < 2; ++i) {
        a.engine.Step(kFrame);
    }
    // One particle per unit divided by the copied scale: 1 / 2 = 0.5, against 1 / 1 at level 1.
    EXPECT_FLOAT_EQ(fx.Emission().rateOverDistance, 0.5f);
    DashVisual* newMarker = car.dash->CurrentDashVisual();
    ASSERT_NE(newMarker, nullptr);
    a.engine.Run(0.5);
    EXPECT_TRUE(arena::ApproxEqual(car.effect->GetTransform().Position(),
                                   newMarker->GetTransform().Position()));
}

}  // namespace
}  // namespace GameAssets::Scripts::VehicleControls
