// The real scenes, headless: the templates the settings name, the car hierarchy the lookups
// expect, and a whole match in which the player's car grows from gears alone.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "content/arena_meshes.h"
#include "content/game_templates.h"
#include "content/player_bot.h"
#include "content/scenes.h"
#include "content/shipped_settings.h"
#include "game/dash/dash.h"
#include "game/dash/dash_visual.h"
#include "game/death/death.h"
#include "game/flow/game_scene_manager.h"
#include "game/flow/game_state.h"
#include "game/flow/scopes/app_scope.h"
#include "game/gears/gear_instantiator.h"
#include "game/tuning/settings_file.h"
#include "game/ui/vehicle_ui_manager.h"
#include "game/vehicle/player_vehicle.h"
#include "game/vehicle/trail_positioner.h"
#include "game/vehicle/vehicle_level_manager.h"
#include "game/vehicle/vehicle_model_controller.h"
#include "platform/di/lifetime_scope.h"
#include "platform/physics/collider.h"
#include "platform/physics/rigidbody.h"
#include "platform/pool/object_pool.h"
#include "platform/render/camera.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/renderer.h"
#include "platform/rx/operators.h"
#include "platform/ui/minimap.h"

namespace arena::content {
namespace {

namespace gs = GameAssets::Scripts;
using gs::Car::VehicleLevelManager;
using gs::GameSettingsNamespace::GameSettings;

// All stepping by hand here uses this length, so 60 steps make one second of game time and the
// five steps that settle a new car take about 0.08 s.
constexpr double kFrame = 1.0 / 60.0;

// Works on a copy, so one test's changes stay out of the settings another test gets. A negative
// shield means "keep the shipped time"; zero is a real request for no shield, which is why the
// default is -1.
std::shared_ptr<const GameSettings> ShippedSettings(bool withComputerCars, float shield = -1) {
    auto copy = ShippedSettingsCopy();
    if (!withComputerCars) {
        copy->aiCountToSpawn = 0;
        copy->infiniteAISpawn = false;
    }
    if (shield >= 0) {
        copy->spawnShieldTime = shield;
    }
    return copy;
}

// The menu scene, then a match started as the main menu would.
struct Match {
    // The order matters: the surface gets its size before a scene is built, the scenes are
    // registered before one is loaded, and the frame at the end lets the menu come up so that
    // Start() can find the app scope.
    explicit Match(bool withComputerCars = false, float shield = -1) {
        renderer = &engine.RequireSystem<render::Renderer>();
        renderer->SetSurface({540, 960, 540, 960});
        settings = ShippedSettings(withComputerCars, shield);
        RegisterScenes(engine, settings);
        engine.LoadScene(gs::GameManagement::GameSceneManager::MenuScene);
        engine.Step(kFrame);
    }
    // Separate from the constructor because the ASSERT macros return from the function they stand
    // in, which a constructor does not allow. Call it once the menu has run its frame; the player
    // pointer is null until it has finished.
    void Start() {
        auto* scope = di::FindScope<gs::DI::AppScope>(engine);
        ASSERT_NE(scope, nullptr);
        scope->GetContainer().Resolve<gs::GameManagement::GameState>().Fire(
            gs::GameManagement::StateTriggers::StartGame);
        // The trigger is fired first and the player looked up a frame later, since the car belongs
        // to the match that this frame brings up.
        engine.Step(kFrame);
        player = engine.FindFirstObjectOfType<gs::Car::PlayerVehicle>();
        ASSERT_NE(player, nullptr);
    }

    // Members are destroyed in reverse order, so the engine goes before this handle to the
    // settings its scenes were registered with.
    std::shared_ptr<const gs::GameSettingsNamespace::GameSettings> settings;
    Engine engine;
    // Owned by the engine, like the player below; neither pointer may be used after the engine is
    // gone.
    render::Renderer* renderer = nullptr;
    gs::Car::PlayerVehicle* player = nullptr;
};

TEST(GameTemplatesTest, TheSettingsNamesResolveToRealTemplates) {
    auto settings = ShippedSettings(true);
    ASSERT_NE(settings->AITemplateToSpawn(), nullptr);
    EXPECT_EQ(settings->AITemplateToSpawn()->name, kComputerCarTemplateName);
    ASSERT_NE(settings->GetTrapTemplate(), nullptr);
    EXPECT_EQ(settings->GetTrapTemplate(), TrapObjectTemplate());
    // Levels count from 1 and models from 0, so level 1 must show model 0 and the last level model
    // TotalModelCount() - 1.
    for (int level = 1; level <= settings->TotalModelCount(); ++level) {
        EXPECT_EQ(settings->GetLevel(level).VehicleVisual(), GameCarModel(level - 1));
    }
}

TEST(GameTemplatesTest, GearAndTrapCarryWhatThePickupAndTheCollisionsLookFor) {
    Engine engine;
    GameObject& gear = engine.Instantiate(*GearPickupTemplate(), {}, Quat::Identity());
    EXPECT_NE(gear.GetComponent<gs::Gear>(), nullptr);
    auto* body = gear.GetComponent<physics::Rigidbody>();
    ASSERT_NE(body, nullptr);
    // The collider may sit on a child, so the tag is checked on the collider's own object rather
    // than on the gear's root, while the body it reports must still be the one on the root.
    auto* collider = gear.GetComponentInChildren<physics::Collider>();
    ASSERT_NE(collider, nullptr);
    EXPECT_TRUE(collider->GetGameObject().CompareTag("Gear"));
    EXPECT_TRUE(collider->IsTrigger());
    EXPECT_EQ(collider->AttachedRigidbody(), body);

    GameObject& trap = engine.Instantiate(*TrapObjectTemplate(), {}, Quat::Identity());
    // Unlike the gear, the trap needs its tag, collider and owner component together on the root
    // object.
    EXPECT_TRUE(trap.CompareTag("Trap"));
    ASSERT_NE(trap.GetComponent<physics::Collider>(), nullptr);
    EXPECT_TRUE(trap.GetComponent<physics::Collider>()->IsTrigger());
    EXPECT_NE(trap.GetComponent<gs::VehicleControls::TrapOwner>(), nullptr);
}

TEST(ArenaSceneTest, ACarsHierarchyIsWhereItsPartsLookAndItsTriggerNeverReportsItself) {
    Match m(true);
    m.Start();
    // Made by hand, so there is a computer car to inspect whatever the spawner has done by now. It
    // goes through the same checks as the player's car in the loop below.
    GameObject& computer =
        m.engine.Instantiate(*ComputerCarTemplateFor(*m.settings), {8, 0, 8}, Quat::Identity());
    // The visual model is put in over the first frames rather than by Instantiate, so the checks
    // on the model's children need these steps.
    for (int i = 0; i < 5; ++i) {
        m.engine.Step(kFrame);
    }
    for (GameObject* root : {&m.player->GetGameObject(), &computer}) {
        auto* level = root->GetComponentInChildren<VehicleLevelManager>();
        ASSERT_NE(level, nullptr);
        GameObject& car = level->GetGameObject();
        // The level manager's object is the car itself and hangs directly under the root; the
        // lookups below start from the root, the car or the model depending on where a part
        // belongs.
        EXPECT_EQ(car.GetTransform().Parent(), &root->GetTransform());
        EXPECT_NE(car.GetComponent<vehicle::VehiclePhysics>(), nullptr);
        EXPECT_TRUE(car.CompareTag("Vehicle"));
        EXPECT_NE(root->GetComponentInChildren<gs::VehicleControls::Dash>(), nullptr);
        EXPECT_NE(root->GetComponentInChildren<gs::VehicleControls::TrapFXPositioner>(), nullptr);
        EXPECT_NE(car.GetComponentInChildren<gs::VehicleUIManager>(), nullptr);
        auto* models = car.GetComponentInChildren<gs::Car::VehicleModelController>();
        ASSERT_NE(models, nullptr);
        // Exactly one child: a leftover from an earlier model would make the lookups inside the
        // model ambiguous.
        ASSERT_EQ(models->GetTransform().ChildCount(), 1u);
        GameObject& model = models->GetTransform().Child(0).GetGameObject();
        std::vector<gs::Car::CarTrigger*> triggers;
        model.GetComponentsInChildren(triggers);
        EXPECT_EQ(triggers.size(), 1u);
        EXPECT_NE(model.GetComponentInChildren<gs::VehicleControls::DashVisual>(), nullptr);
        EXPECT_NE(model.GetComponentInChildren<gs::Car::Trail_BL_Position>(), nullptr);
        EXPECT_NE(model.GetComponentInChildren<gs::Car::Trail_BR_Position>(), nullptr);
        EXPECT_NE(model.GetComponentInChildren<gs::Car::Trail_FL_Position>(), nullptr);
        EXPECT_NE(model.GetComponentInChildren<gs::Car::Trail_FR_Position>(), nullptr);
        // Compares two truths: the computer car must have a minimap marker and the player's car
        // must not.
        EXPECT_EQ(root->GetComponentInChildren<ui::MinimapMarker>() != nullptr,
                  root != &m.player->GetGameObject());
    }
    // Drive the player's car a while: its trigger hears gears, never its own body.
    auto* level = m.player->GetVehicleLevelManager();
    auto* trigger = level->GetGameObject().GetComponentInChildren<gs::Car::CarTrigger>();
    auto* ownBody = level->GetComponent<physics::Rigidbody>();
    int own = 0;
    // Subscribed before the bot is added, so contacts from its first driven frame on are counted.
    auto watch = trigger->ObserveTriggerEnter() | rx::Subscribe([&](physics::Collider* other) {
                     own += other->AttachedRigidbody() == ownBody ? 1 : 0;
                 });
    m.player->GetGameObject().AddComponent<PlayerBot>(BotMode::Gears);
    m.engine.Run(3.0);
    EXPECT_EQ(own, 0);
}

TEST(ArenaSceneTest, GearsAreScatteredFromThePoolAndDrawnAsOneBatch) {
    Match m;
    m.Start();
    m.engine.Step(kFrame);
    GameObject* poolObject = m.engine.FindWithTag(gs::GearInstantiator::GearPoolTag);
    ASSERT_NE(poolObject, nullptr);
    auto* pool = poolObject->GetComponent<pool::ObjectPool>();
    ASSERT_NE(pool, nullptr);
    EXPECT_EQ(pool->Capacity(), kGearPoolCapacity);
    const auto& settings = *m.settings;
    const int spawned = pool->SpawnedCount(GearPickupTemplate());
    // Counted two frames into the match: the initial scatter plus one continuous helping. Computer
    // cars are off, so they cannot pick up gears and upset the sum.
    EXPECT_EQ(spawned, settings.InitialGearAmount() + settings.ContinuousGearSpawnAmount());
    // Assigned, not summed, so that a split batch shows: if 50 gears were drawn as 30 and then 20,
    // this would end at 20 and the comparison would fail. It stays 0 when no batch uses the gear
    // mesh.
    size_t gearRenderers = 0;
    for (const render::MeshBatchInfo& b : m.renderer->MeshBatches()) {
        if (b.mesh == GearMesh().get()) {
            gearRenderers = b.renderers;
        }
    }
    EXPECT_EQ(gearRenderers, static_cast<size_t>(spawned));
}

TEST(ArenaMatchTest, ThePlayersCarReachesLevelThreeFromGearsAlone) {
    Match m;
    m.Start();
    VehicleLevelManager& level = *m.player->GetVehicleLevelManager();
    int pickups = 0;
    std::vector<int> levels;
    // The worth of the gears picked up (the worth rises with the match's time).
    auto pickupWatch =
        level.ObserveGearPickup() | rx::Subscribe([&](int worth) { pickups += worth; });
    // The expected list below begins with 1, so the subscription must deliver the current level at
    // once and then each change.
    auto levelWatch =
        level.CarLevel().AsObservable() | rx::Subscribe([&](int l) { levels.push_back(l); });
    PlayerBot::Def neverDashes = PlayerBot::DefFor(BotMode::Gears);
    // A wait far longer than the 60 seconds the loop allows keeps the bot from dashing, so the
    // growth comes from driving over gears.
    neverDashes.dashWaitMin = neverDashes.dashWaitMax = 1e9f;
    m.player->GetGameObject().AddComponent<PlayerBot>(neverDashes);
    // The spawner places the car at a random free spot: count the way it drove from there.
    Vec3 last = level.GetTransform().Position();
    float driven = 0;
    // The time limit ends the loop if the car stops growing; the check of the levels then reports
    // how far it got.
    while (level.Level() < 3 && m.engine.Time().time < 60) {
        m.engine.Step(kFrame);
        const Vec3 now = level.GetTransform().Position();
        // Adds up the path frame by frame with height left out: driving 2 units out and 2 back
        // counts as 4, though the car ends where it began.
        driven += Vec3{now.x - last.x, 0, now.z - last.z}.Length();
        last = now;
    }
    // The whole list is compared, so a skipped, repeated or lowered level fails as well as one not
    // reached.
    EXPECT_EQ(levels, (std::vector<int>{1, 2, 3}));
    const auto& settings = *m.settings;
    // Record 1's requirement twice: from level 1 to 2 and from 2 to 3.
    EXPECT_GE(pickups, 2 * settings.GetLevel(1).ExpRequirement());
    EXPECT_GT(driven, 3.0f);
    // One frame to request, one to swap: the third model, scaled to its record.
    m.engine.Step(kFrame);
    m.engine.Step(kFrame);
    auto* models = level.GetGameObject().GetComponentInChildren<gs::Car::VehicleModelController>();
    // One child again: the third model has replaced the earlier one instead of joining it.
    ASSERT_EQ(models->GetTransform().ChildCount(), 1u);
    EXPECT_EQ(models->GetTransform().Child(0).GetGameObject().Name(),
              settings.GetLevel(3).VehicleVisual()->name);
    EXPECT_FLOAT_EQ(level.GetTransform().LocalScale().x, settings.GetLevel(3).VehicleScale());
    // The camera keeps the car in view.
    ASSERT_NE(m.renderer->MainCamera(), nullptr);
    Vec3 screen = m.renderer->MainCamera()->WorldToScreenPoint(level.GetTransform().Position());
    // The limits are the 540 by 960 surface set in the Match constructor and must change with it.
    EXPECT_GT(screen.x, 0);
    EXPECT_LT(screen.x, 540);
    EXPECT_GT(screen.y, 0);
    EXPECT_LT(screen.y, 960);
}

TEST(ArenaMatchTest, TheStartShieldIsShownWhileItLastsBlinksAtItsEndAndIsGone) {
    struct Case {
        float shield;
        bool shown;
    };
    // Zero must give no disc at all. With 1.5 the disc is steady for about half a second, while
    // 1.5 to 1.0 is left, and blinks during the last second, so both branches of the loop below
    // are reached.
    for (const Case& c : {Case{0.0f, false}, Case{1.5f, true}}) {
        SCOPED_TRACE(c.shield);
        Match m(false, c.shield);
        m.Start();
        VehicleLevelManager& car = *m.player->GetVehicleLevelManager();
        GameObject* disc = nullptr;
        // Looks at direct children of the car object only; a disc placed deeper in the hierarchy
        // would count as absent.
        for (size_t i = 0; i < car.GetTransform().ChildCount(); ++i) {
            GameObject& child = car.GetTransform().Child(i).GetGameObject();
            if (child.Name() == "SpawnShield") {
                disc = &child;
            }
        }
        ASSERT_EQ(disc != nullptr, c.shown) << "a disc on the player's car object";
        if (disc == nullptr) {
            continue;
        }
        auto* sprite = disc->GetComponent<render::SpriteRenderer>();
        ASSERT_NE(sprite, nullptr);
        auto* death = car.GetComponent<gs::Death::PlayerDeath>();
        ASSERT_NE(death, nullptr);
        // The alpha right after the start is the reference, so it has to be read before the
        // blinking begins.
        const float full = sprite->GetColor().a;
        bool dimmedEarly = false;
        bool dimmedLate = false;
        // Time left and colour are read together before the step, so both belong to the same
        // frame. The flags latch: a single dim frame early fails the test, and a single one late
        // is enough to pass.
        while (death->ShieldTimeLeft() > 0) {
            EXPECT_TRUE(disc->ActiveInHierarchy());
            const bool dim = sprite->GetColor().a < full;
            if (death->ShieldTimeLeft() < 1.0f) {
                dimmedLate = dimmedLate || dim;
            } else {
                dimmedEarly = dimmedEarly || dim;
            }
            m.engine.Step(kFrame);
        }
        // One more frame after the time has run out, so the disc has had an update in which to
        // switch itself off.
        m.engine.Step(kFrame);
        EXPECT_FALSE(dimmedEarly) << "steady until its last second";
        EXPECT_TRUE(dimmedLate) << "blinks through its last second";
        // Asks for the disc's own flag, so an inactive parent would not pass for a hidden disc.
        EXPECT_FALSE(disc->ActiveSelf()) << "gone with the shield";
    }
}

}  // namespace
}  // namespace arena::content
