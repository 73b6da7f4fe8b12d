/*
 * Assembles the fighting side of a match from game components, passing the same settings to each
 * part that takes them. AddCarDeath and AddComputerCarParts work on one car at a time, while
 * BuildCombatArena creates the scene-wide objects once. The arena step takes pointers to the
 * player's finished car, so that car has to exist first.
 */
#include "content/combat_content.h"

#include "content/game_templates.h"
#include "content/spawn_shield.h"
#include "game/ai/ai_dash.h"
#include "game/ai/ai_navigation.h"
#include "game/ai/ai_spawner.h"
#include "game/ai/ai_target_manager.h"
#include "game/dash/dash.h"
#include "game/death/death.h"
#include "game/input/touch_screen_controls.h"
#include "game/vehicle/player_vehicle.h"
#include "platform/physics/collider.h"
#include "platform/ui/canvas.h"
#include "platform/ui/element.h"
#include "platform/vehicle/vehicle_physics.h"

namespace arena::content {
namespace {

namespace gs = GameAssets::Scripts;

// The registry's sphere reaches past the corners of the square.
constexpr float kRegistryReach = 1.5f;
// Candidates of one free-spot search before it takes the least crowded one.
constexpr int kSpawnSearchAttempts = 64;
// The double-tap area's canvas draws under the menu scene's panels (sort order 10), so the
// joystick, the dash button and the leaderboard take their pointers first.
constexpr int kTouchCanvasSortOrder = 5;

}  // namespace

void AddCarDeath(GameObject& carObject, bool isPlayer,
                 const gs::GameSettingsNamespace::GameSettings& settings) {
    const gs::Death::Death::Def def{.gameSettings = settings, .explosionFx = ExplosionFxTemplate()};
    if (isPlayer) {
        carObject.AddComponent<gs::Death::PlayerDeath>(def);
        // Only the player's car is given the shield; computer cars can be destroyed from the
        // moment they spawn as far as this function goes.
        AddSpawnShield(carObject, settings);
    } else {
        carObject.AddComponent<gs::Death::Death>(def);
    }
}

void AddComputerCarParts(GameObject& root, GameObject& carObject,
                         const gs::GameSettingsNamespace::GameSettings& settings) {
    carObject.AddComponent<gs::AI::AIWaypoint>();
    carObject.AddComponent<gs::AI::AIMovement>();
    // AIDash goes on the object that holds the Dash, which may be a child of the root and may be
    // inactive while the car is being built. A car without a Dash simply gets no AIDash.
    if (auto* dash = root.GetComponentInChildren<gs::VehicleControls::Dash>(true)) {
        dash->GetGameObject().AddComponent<gs::VehicleControls::AIDash>(
            gs::VehicleControls::AIDash::Def{settings});
    }
}

void BuildCombatArena(Scene& scene, const CombatArenaDef& def,
                      const gs::GameSettingsNamespace::GameSettings& settings) {
    GameObject& registry = scene.CreateObject("AITargetManager");
    // With a half size of 40 the radius is 60, while a corner lies about 56.6 from the centre. A
    // radius of 40 would leave cars in the corners outside the registry. As a trigger it detects
    // the cars without blocking them.
    registry.AddComponent<physics::SphereCollider>(physics::SphereColliderDef{
        .radius = def.arenaHalfSize * kRegistryReach, .isTrigger = true});
    registry.AddComponent<gs::AITargetManager>(gs::AITargetManager::Def{settings});

    // Created before the spawner, which needs the holder's transform as the parent of the cars it
    // makes.
    GameObject& holder = scene.CreateObject("SpawnedAIVehicles");
    holder.AddComponent<gs::SpawnedAIVehicles>();
    scene.CreateObject("AISpawner")
        .AddComponent<gs::AI::AISpawner>(
            gs::AI::AISpawner::Def{.gameSettings = settings,
                                   .aiTemplateToSpawn = ComputerCarTemplateFor(settings),
                                   .playerVehicleInScene = def.playerRoot,
                                   .parentOfAIVehicles = &holder.GetTransform(),
                                   .maxPositionAttempts = kSpawnSearchAttempts});

    // Without a player car there is nothing to steer, so the touch controls are left out. The
    // physics is looked up on playerCar itself, not its children, and a missing playerRoot only
    // leaves playerVehicle null.
    if (def.playerCar != nullptr) {
        scene.CreateObject("TouchScreenControls")
            .AddComponent<gs::VehicleControls::TouchScreenControls>(
                gs::VehicleControls::TouchScreenControls::Def{
                    .vehiclePhysics = def.playerCar->GetComponent<vehicle::VehiclePhysics>(),
                    .gameSettings = settings,
                    .playerVehicle = def.playerRoot != nullptr
                                         ? def.playerRoot->GetComponent<gs::Car::PlayerVehicle>()
                                         : nullptr});
    }

    GameObject& canvas = scene.CreateObject("TouchCanvas");
    canvas.AddComponent<ui::Canvas>(ui::CanvasDef{.sortOrder = kTouchCanvasSortOrder});
    GameObject& area = scene.CreateObject("DoubleTapArea", &canvas.GetTransform());
    // Stretched over the whole canvas and made a raycast target, so a tap anywhere that no higher
    // canvas takes lands here.
    area.AddComponent<ui::RectTransform>(ui::RectDef::Stretch()).SetRaycastTarget(true);
    area.AddComponent<gs::VehicleControls::DoubleTapHandler>(
        gs::VehicleControls::DoubleTapHandler::Def{settings});
}

}  // namespace arena::content
