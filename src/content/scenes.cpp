/*
 * Builds the two scenes object by object in code and registers a builder function for each with
 * the engine. The menu scene carries the application scope, the match statistics and the panels;
 * the arena scene has the walls, gears, camera, player's car and combat setup. One settings object
 * passes from RegisterScenes through the builders into the components. CurrentGameState goes the
 * other way, reaching from the engine into the application scope for the running game flow. Order
 * matters within the arena, because later steps take objects made by earlier ones.
 */
#include "content/scenes.h"

#include <map>
#include <string>

#include "content/arena_meshes.h"
#include "content/combat_content.h"
#include "content/game_templates.h"
#include "content/match_feedback.h"
#include "content/palette.h"
#include "content/ui_content.h"
#include "game/flow/constants.h"
#include "game/flow/game_scene_manager.h"
#include "game/flow/scopes/app_scope.h"
#include "game/flow/scopes/game_scope.h"
#include "game/gears/gear_instantiator.h"
#include "game/vehicle/gear_level_manager.h"
#include "game/vehicle/player_stats.h"
#include "game/vehicle/vcam_target_assigner.h"
#include "platform/di/lifetime_scope.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics_world.h"
#include "platform/pool/object_pool.h"
#include "platform/render/camera.h"
#include "platform/render/follow_camera.h"
#include "platform/render/mesh_renderer.h"

namespace arena::content {
namespace {

using GameAssets::Scripts::DI::AppScope;
using GameAssets::Scripts::DI::GameScope;
using GameAssets::Scripts::GameManagement::Constants;
using GameAssets::Scripts::GameManagement::GameSceneManager;
using GameAssets::Scripts::GameSettingsNamespace::GameSettings;
namespace gs = GameAssets::Scripts;

// The menu scene: the application scope, the object with the match statistics and the three
// full-screen panels (all hidden until the navigator shows the one of the current state).
void BuildMenuScene(Scene& scene, const GameSettings& settings) {
    GameObject& scopeObject = scene.CreateObject("AppScope");
    scopeObject.AddComponent<AppScope>();

    GameObject& gameManager = scene.CreateObject(std::string(Constants::GameManager));
    gameManager.SetTag(std::string(Constants::GameManager));
    gameManager.AddComponent<gs::PlayerStats>();
    gameManager.AddComponent<gs::GearLevelManager>(gs::GearLevelManager::Def{settings});

    BuildMenuPanels(scene);
}

// The floor, the walls and their colliders, and the sun.
void BuildWalledArena(Scene& scene, const ArenaDef& def) {
    GameObject& sun = scene.CreateObject("Sun");
    sun.GetTransform().SetRotation(Quat::LookRotation(Vec3{0.45f, -1.0f, 0.6f}));
    sun.AddComponent<render::DirectionalLight>();

    GameObject& floor = scene.CreateObject("Floor");
    floor.AddComponent<render::MeshRenderer>(MakeFloorMesh(def));
    GameObject& walls = scene.CreateObject("Walls");
    walls.AddComponent<render::MeshRenderer>(MakeWallMesh(def));
    const float half = def.halfSize;
    const float t = def.wallThickness;
    const float span = 2 * (half + t);
    // Each centre lies half a thickness outside the arena's edge, which puts the inner faces
    // exactly at halfSize. With a half size of 10 and a thickness of 1 the centres are at 10.5 and
    // the span is 22, from -11 to 11, so the walls overlap at the corners and leave no gap.
    const Vec3 wallCentres[4] = {{0, 1, -(half + t / 2)},
                                 {0, 1, half + t / 2},
                                 {-(half + t / 2), 1, 0},
                                 {half + t / 2, 1, 0}};
    for (int i = 0; i < 4; ++i) {
        GameObject& w = scene.CreateObject("WallCollider", &walls.GetTransform());
        w.GetTransform().SetPosition(wallCentres[i]);
        // The first two walls run along x, the other two along z. A height of 2 around a centre at
        // y = 1 stands them on the ground plane.
        Vec3 size = i < 2 ? Vec3{span, 2, t} : Vec3{t, 2, span};
        w.AddComponent<physics::BoxCollider>(physics::BoxColliderDef{.size = size});
    }
}

// The arena: its scope (a child of the menu scene's), the walled floor, the gear pool and
// spawner, and the player's car with its follow camera.
void BuildArenaScene(Scene& scene, const GameSettings& settings) {
    Engine& engine = scene.GetEngine();
    engine.RequireSystem<physics::PhysicsWorld>();
    GameObject& scopeObject = scene.CreateObject("GameScope");
    scopeObject.AddComponent<GameScope>();

    BuildWalledArena(scene, ArenaDef{});

    GameObject& gearPool = scene.CreateObject("GearPool");
    // The tag is the spawner's own constant and the only link made here between the two: the
    // spawner's Def carries a template and the settings, but no pool.
    gearPool.SetTag(gs::GearInstantiator::GearPoolTag);
    gearPool.AddComponent<pool::ObjectPool>(pool::PoolDef{.capacity = kGearPoolCapacity});
    scene.CreateObject("GearSpawner")
        .AddComponent<gs::GearInstantiator>(
            gs::GearInstantiator::Def{GearPickupTemplate(), settings});

    GameObject& cameraObject = scene.CreateObject("Camera");
    cameraObject.AddComponent<render::Camera>(render::CameraDef{.clearColor = palette::kSky});
    cameraObject.AddComponent<render::CameraOffset>();
    // The rig comes before the car because BuildCar takes a pointer to it, while the target
    // assigner below has to wait, since it needs the finished car's transform.
    auto& rig = cameraObject.AddComponent<render::FollowCamera>();

    GameObject& playerRoot = scene.CreateObject(kPlayerCarName);
    playerRoot.GetTransform().SetPosition(kPlayerStart);
    CarObjects player = BuildCar(playerRoot, true, settings, &rig);
    cameraObject.AddComponent<gs::VCamTargetAssigner>(
        gs::VCamTargetAssigner::Def{.target = &player.car->GetTransform()});
    AddStartPose(*player.car);
    AddLookAhead(cameraObject, *player.car);
    AddDeathReport(*player.car);
    // The half size comes from a default ArenaDef, as the walls above do; if one of them is given
    // other dimensions the other must follow, or the two would disagree about the arena's bounds.
    BuildCombatArena(scene,
                     CombatArenaDef{.playerRoot = player.root,
                                    .playerCar = player.car,
                                    .arenaHalfSize = ArenaDef{}.halfSize},
                     settings);
}

}  // namespace

void RegisterScenes(Engine& engine, std::shared_ptr<const GameSettings> settings) {
    // The one door of the settings: the scene builders hold them for as long as the engine
    // may load a scene, and hand them to each component's definition.
    ARENA_ASSERT(settings != nullptr, "RegisterScenes: no settings to build the scenes with");
    // Each function captures its own copy of the shared pointer, so the reference it passes on is
    // still valid when the scene is built after the caller has let go.
    engine.RegisterScene(std::string(GameSceneManager::MenuScene),
                         [settings](Scene& scene) { BuildMenuScene(scene, *settings); });
    engine.RegisterScene(std::string(GameSceneManager::ArenaScene),
                         [settings](Scene& scene) { BuildArenaScene(scene, *settings); });
}

TemplateRef FindTemplate(std::string_view name) {
    return FindGameTemplate(name);
}

gs::GameManagement::GameState* CurrentGameState(Engine& engine) {
    auto* scope = di::FindScope<gs::DI::AppScope>(engine);
    // A scope can be found before its container is built, so both are checked before the container
    // is asked.
    if (scope == nullptr || !scope->IsBuilt()) {
        return nullptr;
    }
    return scope->GetContainer().TryResolve<gs::GameManagement::GameState>();
}

}  // namespace arena::content
