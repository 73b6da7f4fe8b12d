#pragma once

// A small car, built the way the level manager, the model controller, the trail positioner
// and the player car look for their collaborators, with a level table of simple models, a
// "GameManager" object and gears from a pool. The hierarchy the lookups expect:
//
//   Car                        root; CarIdentity (computer cars are named from the settings
//   │                          as the AI spawner names them); PlayerVehicle on the player's car
//   ├── CarObject              Rigidbody, SphereCollider (the physics sphere), VehiclePhysics,
//   │   │                      VehicleLevelManager (tag "Vehicle")
//   │   ├── Models             VehicleModelController; its only child is the current model
//   │   ├── Nameplate          VehicleUIManager; first child a UI rectangle
//   │   │   └── Rect           (level label, name label, experience bar below it)
//   │   ├── Trails             (any object)
//   │   │   └── TrailPositioner  TrailPositioner; the four trail renderers below it
//   │   └── Marker             computer cars: MinimapMarker and OffscreenIndicator
//   └── Dash                   Dash: anywhere below the car object's parent
//
// Each model of the level table (the record's VehicleVisual) holds one trigger volume with its
// CarTrigger (a trigger sphere on a child, attached to the car's body through the hierarchy so
// it never reports the car's own sphere) and the four wheel markers.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "game/dash/dash.h"
#include "game/dash/dash_visual.h"
#include "game/flow/constants.h"
#include "game/tuning/game_settings.h"
#include "game/ui/vehicle_ui_manager.h"
#include "game/vehicle/car_identity.h"
#include "game/vehicle/gear_level_manager.h"
#include "game/vehicle/player_stats.h"
#include "game/vehicle/player_vehicle.h"
#include "game/vehicle/trail_positioner.h"
#include "game/vehicle/vcam_target_assigner.h"
#include "game/vehicle/vehicle_level_manager.h"
#include "game/vehicle/vehicle_model_controller.h"
#include "platform/core/engine.h"
#include "platform/physics/physics.h"
#include "platform/pool/object_pool.h"
#include "platform/render/follow_camera.h"
#include "platform/render/particle_system.h"
#include "platform/rx/rx.h"
#include "platform/ui/floating_number.h"
#include "platform/ui/image.h"
#include "platform/ui/indicator.h"
#include "platform/ui/label.h"
#include "platform/ui/minimap.h"
#include "platform/vehicle/vehicle_physics.h"

namespace GameAssets::Scripts::Car::fixture {

using GameSettingsNamespace::GameSettings;

constexpr double kFrame = 1.0 / 60.0;

// The marker offsets of every model, in the model's own space.
inline constexpr arena::Vec3 kBackLeft{-0.5f, 0, -0.8f};
inline constexpr arena::Vec3 kBackRight{0.5f, 0, -0.8f};
inline constexpr arena::Vec3 kFrontLeft{-0.5f, 0, 0.8f};
inline constexpr arena::Vec3 kFrontRight{0.5f, 0, 0.8f};

// A model named `name`: one trigger volume, the four wheel markers at the k* offsets times
// `markerSpread`, and the dash marker.
inline arena::TemplateRef MakeModel(std::string name, float markerSpread = 1.0f,
                                    float triggerRadius = 1.0f) {
    auto tmpl = std::make_shared<arena::Template>();
    tmpl->name = name;
    tmpl->build = [markerSpread, triggerRadius](arena::GameObject& root) {
        arena::Engine& engine = root.GetEngine();
        arena::GameObject& trigger = engine.CreateObject("CarTrigger", &root.GetTransform());
        trigger.SetTag(std::string(GameManagement::Constants::VehicleTag));
        trigger.AddComponent<arena::physics::SphereCollider>(
            arena::physics::SphereColliderDef{.radius = triggerRadius, .isTrigger = true});
        trigger.AddComponent<CarTrigger>();
        auto marker = [&](const char* markerName, arena::Vec3 at) -> arena::GameObject& {
            arena::GameObject& o = engine.CreateObject(markerName, &root.GetTransform());
            o.GetTransform().SetLocalPosition(at * markerSpread);
            return o;
        };
        marker("Trail_BL_Position", kBackLeft).AddComponent<Trail_BL_Position>();
        marker("Trail_BR_Position", kBackRight).AddComponent<Trail_BR_Position>();
        marker("Trail_FL_Position", kFrontLeft).AddComponent<Trail_FL_Position>();
        marker("Trail_FR_Position", kFrontRight).AddComponent<Trail_FR_Position>();
        marker("DashVisual", {0, 0, -1}).AddComponent<VehicleControls::DashVisual>();
    };
    return tmpl;
}

// A level table of one model per requirement; record i scales the car to 1 + i / 4 and spreads
// its wheel markers 1 + i / 2 times.
inline std::shared_ptr<GameSettings> MakeSettings(const std::vector<int>& requirements) {
    auto settings = std::make_shared<GameSettings>();
    for (size_t i = 0; i < requirements.size(); ++i) {
        GameSettingsNamespace::Level level;
        level.vehicleVisual =
            MakeModel("Car" + std::to_string(i + 1), 1.0f + static_cast<float>(i) / 2.0f);
        level.vehicleScale = 1.0f + static_cast<float>(i) / 4.0f;
        level.expRequirement = requirements[i];
        level.vehicleSettings = std::make_shared<GameSettingsNamespace::VehicleHandlingSettings>();
        settings->levels.push_back(level);
    }
    settings->defaultSpeed = 20;
    settings->speedDecreasePerLevel = 1;
    settings->minSpeed = 10;
    settings->defaultAISteering = 3;
    settings->aiSteeringDecreasePerLevel = 0.25f;
    settings->minAISteering = 1;
    settings->boostSpeed = 40;
    settings->dashTime = 1;
    settings->dashCooldown = 5;
    settings->vehicleUIScaleMultiplier = 2;
    settings->vehicleUIPositionIncrease = 0.5f;
    settings->increaseCameraHeightOnYAxisOnLevelUp = 3;
    settings->cameraHeightChangeEase = 10;
    settings->minimapBelowPlayerLevelColor = {0, 1, 0, 1};
    settings->minimapSameLevelPlayerColor = {1, 1, 0, 1};
    settings->minimapAbovePlayerLevelColor = {1, 0, 0, 1};
    settings->waypointBelowPlayerLevelColor = {0, 0.5f, 0, 1};
    settings->waypointSamePlayerLevelColor = {0.5f, 0.5f, 0, 1};
    settings->waypointAbovePlayerLevelColor = {0.5f, 0, 0, 1};
    return settings;
}

// The parts of one car, for the tests to look at.
struct CarParts {
    arena::GameObject* root = nullptr;
    arena::GameObject* carObject = nullptr;
    CarIdentity* identity = nullptr;
    VehicleLevelManager* levelManager = nullptr;
    VehicleModelController* models = nullptr;
    arena::vehicle::VehiclePhysics* physics = nullptr;
    arena::physics::SphereCollider* sphere = nullptr;
    VehicleUIManager* nameplate = nullptr;
    arena::ui::Image* xpBar = nullptr;
    arena::ui::Label* levelText = nullptr;
    arena::ui::Label* nameText = nullptr;
    VehicleControls::Dash* dash = nullptr;
    TrailPositioner* trails = nullptr;
    arena::render::TrailRenderer* trailBL = nullptr;
    arena::render::TrailRenderer* trailBR = nullptr;
    arena::render::TrailRenderer* trailFL = nullptr;
    arena::render::TrailRenderer* trailFR = nullptr;
    arena::ui::MinimapMarker* minimap = nullptr;
    arena::ui::OffscreenIndicator* indicator = nullptr;
    PlayerVehicle* player = nullptr;

    // The current model: the first child of the model controller.
    arena::GameObject* Model() const {
        arena::Transform& t = models->GetTransform();
        return t.ChildCount() > 0 ? &t.Child(0).GetGameObject() : nullptr;
    }
};

struct CarDef {
    std::shared_ptr<const GameSettings> settings;
    bool player = false;
    arena::render::FollowCamera* followCamera = nullptr;  // the player's
    arena::Vec3 position{};
    float sphereRadius = 0.5f;
    arena::TemplateRef pickupFx;
    arena::TemplateRef xpTextTemplate;
};

// Builds a car under `root` (the car root), inside one creation batch so that every creation
// step sees the whole car.
inline CarParts BuildCar(arena::GameObject& root, const CarDef& def) {
    arena::Engine& engine = root.GetEngine();
    engine.BeginCreationBatch();
    CarParts car;
    car.root = &root;
    root.GetTransform().SetPosition(def.position);
    car.identity = &root.AddComponent<CarIdentity>(CarIdentity::Def{.isPlayer = def.player});
    if (!def.player && def.settings) {
        car.identity->Apply(CarIdentity::DrawFrom(engine.GetRandom(), *def.settings));
    }
    if (def.player) {
        car.player = &root.AddComponent<PlayerVehicle>(
            PlayerVehicle::Def{.followCamera = def.followCamera, .gameSettings = *def.settings});
    }
    arena::GameObject& carObject = engine.CreateObject("CarObject", &root.GetTransform());
    carObject.SetTag(std::string(GameManagement::Constants::VehicleTag));
    car.carObject = &carObject;
    carObject.AddComponent<arena::physics::Rigidbody>();
    car.sphere =
        &carObject.AddComponent<arena::physics::SphereCollider>(arena::physics::SphereColliderDef{
            .center = {0, def.sphereRadius, 0}, .radius = def.sphereRadius});
    car.physics = &carObject.AddComponent<arena::vehicle::VehiclePhysics>();

    arena::Transform& carT = carObject.GetTransform();
    arena::GameObject& models = engine.CreateObject("Models", &carT);
    car.models = &models.AddComponent<VehicleModelController>(
        VehicleModelController::Def{.gameSettings = *def.settings,
                                    .sphereCollider = car.sphere,
                                    .vehiclePhysics = car.physics});

    arena::GameObject& plate = engine.CreateObject("Nameplate", &carT);
    plate.GetTransform().SetLocalPosition({0, 2, 0});
    arena::GameObject& rect = engine.CreateObject("Rect", &plate.GetTransform());
    car.levelText =
        &engine.CreateObject("Level", &rect.GetTransform()).AddComponent<arena::ui::Label>();
    car.nameText =
        &engine.CreateObject("Name", &rect.GetTransform()).AddComponent<arena::ui::Label>();
    car.xpBar = &engine.CreateObject("Xp", &rect.GetTransform()).AddComponent<arena::ui::Image>();
    car.nameplate = &plate.AddComponent<VehicleUIManager>();
    car.nameplate->levelText = car.levelText;
    car.nameplate->nameText = car.nameText;
    car.nameplate->expFillerImage = car.xpBar;

    arena::GameObject& trailsHolder = engine.CreateObject("Trails", &carT);
    arena::GameObject& positioner =
        engine.CreateObject("TrailPositioner", &trailsHolder.GetTransform());
    auto trail = [&](const char* name) {
        return &engine.CreateObject(name, &positioner.GetTransform())
                    .AddComponent<arena::render::TrailRenderer>();
    };
    car.trailBL = trail("Trail_BL");
    car.trailBR = trail("Trail_BR");
    car.trailFL = trail("Trail_FL");
    car.trailFR = trail("Trail_FR");
    car.trails =
        &positioner.AddComponent<TrailPositioner>(TrailPositioner::Def{.Trail_BR = car.trailBR,
                                                                       .Trail_FR = car.trailFR,
                                                                       .Trail_BL = car.trailBL,
                                                                       .Trail_FL = car.trailFL});

    if (!def.player) {
        arena::GameObject& marker = engine.CreateObject("Marker", &carT);
        car.minimap = &marker.AddComponent<arena::ui::MinimapMarker>();
        car.indicator = &marker.AddComponent<arena::ui::OffscreenIndicator>();
    }

    car.levelManager = &carObject.AddComponent<VehicleLevelManager>(
        VehicleLevelManager::Def{.gameSettings = *def.settings,
                                 .pickupFx = def.pickupFx,
                                 .xpTextTemplate = def.xpTextTemplate});
    // The level manager recolours the nameplate's own labels (no labels given in its Def).
    car.dash = &engine.CreateObject("Dash", &root.GetTransform())
                    .AddComponent<VehicleControls::Dash>(VehicleControls::Dash::Def{*def.settings});
    engine.EndCreationBatch();
    return car;
}

// A gear as the pool and the pickup expect it: a rigid body on the pooled root and a trigger sphere
// tagged "Gear" below it.
inline arena::TemplateRef MakeGearTemplate() {
    auto tmpl = std::make_shared<arena::Template>();
    tmpl->name = "Gear";
    tmpl->build = [](arena::GameObject& root) {
        root.AddComponent<arena::physics::Rigidbody>(
            arena::physics::RigidbodyDef{.isKinematic = true});
        arena::GameObject& collider =
            root.GetEngine().CreateObject("Collider", &root.GetTransform());
        collider.SetTag(std::string(GameManagement::Constants::GearTag));
        collider.AddComponent<arena::physics::SphereCollider>(
            arena::physics::SphereColliderDef{.radius = 0.3f, .isTrigger = true});
    };
    return tmpl;
}

// An engine with physics, the menu scene's "GameManager" object and a gear pool.
class CarTest : public ::testing::Test {
protected:
    CarTest() {
        physicsWorld = &engine.RequireSystem<arena::physics::PhysicsWorld>();
        arena::GameObject& manager = engine.CreateObject("GameManager");
        manager.SetTag(std::string(GameManagement::Constants::GameManager));
        gearLevelManager = &manager.AddComponent<GearLevelManager>(
            GearLevelManager::Def{.gameSettings = *settings});
        playerStats = &manager.AddComponent<PlayerStats>();
        gearPool = &engine.CreateObject("GearPool").AddComponent<arena::pool::ObjectPool>();
    }

    // Gives every gear `worth` experience from now on.
    void SetGearWorth(int worth) {
        settings->initialGearLevel = worth;
        gearLevelManager->ResetGearLevel();
    }

    CarParts MakeCar(CarDef def = {}) {
        if (!def.settings) {
            def.settings = settings;
        }
        arena::GameObject& root = engine.CreateObject(def.player ? "PlayerCar" : "Car");
        return BuildCar(root, def);
    }

    CarParts MakePlayer(CarDef def = {}) {
        arena::GameObject& cam = engine.CreateObject("FollowCamera");
        followCamera = &cam.AddComponent<arena::render::FollowCamera>();
        cameraOffset = &cam.AddComponent<arena::render::CameraOffset>(arena::Vec3{0, 0, 0});
        def.player = true;
        def.followCamera = followCamera;
        return MakeCar(def);
    }

    // A gear from the pool at a world position.
    arena::GameObject& SpawnGear(arena::Vec3 at) {
        return gearPool->Spawn(gearTemplate, at, arena::Quat{});
    }

    // Lets a model swap and the pickup's re-attachment settle (a new trigger volume hears
    // nothing in the frames between), spawns a gear on the car and runs frames until the
    // physics has stepped once.
    void FeedGear(const CarParts& car) {
        Frame(3);
        SpawnGear(car.carObject->GetTransform().Position());
        const double physicsBefore = engine.Time().fixedTime;
        while (engine.Time().fixedTime == physicsBefore) {
            Frame();
        }
    }

    void Frame(int frames = 1) {
        for (int i = 0; i < frames; ++i) {
            engine.Step(kFrame);
        }
    }

    arena::Engine engine;
    arena::physics::PhysicsWorld* physicsWorld = nullptr;
    std::shared_ptr<GameSettings> settings = MakeSettings({10, 20, 30});
    GearLevelManager* gearLevelManager = nullptr;
    PlayerStats* playerStats = nullptr;
    arena::pool::ObjectPool* gearPool = nullptr;
    arena::TemplateRef gearTemplate = MakeGearTemplate();
    arena::render::FollowCamera* followCamera = nullptr;
    arena::render::CameraOffset* cameraOffset = nullptr;
};

}  // namespace GameAssets::Scripts::Car::fixture
