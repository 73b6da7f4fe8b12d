#pragma once

// The templates of a match as an editor would have authored them: the car models with the
// game's markers, a car's whole hierarchy (the player's and the computer-car template), the
// gear and trap objects, the pickup and explosion effects and the floating number.
//
// A car:
//
//   <root>                     CarIdentity (name, flag, player or not); PlayerVehicle on the
//                              player's car
//     "Car"                    VehicleLevelManager, VehiclePhysics, physics sphere and body,
//                              tag "Vehicle"; Death / PlayerDeath go here
//       "Models"               VehicleModelController; its first child is the current model
//       "Trails"
//         "TrailPositioner"    TrailPositioner (two levels below "Car")
//         "Trail_BL" ...       the four wheel trails
//       "Nameplate"            the car's nameplate (VehicleUIManager)
//       "MinimapMarker"        computer cars: the minimap marker
//       "Indicator"            computer cars: the off-screen indicator
//     "Dash"                   Dash (and AIDash on computer cars)
//     "TrapFx"                 TrapFXPositioner and the trap effect's particle system
//
// The settings reach every component through its definition: the scene builders receive them
// once (RegisterScenes) and hand them down; a computer car is built for the settings of the
// arena that spawns it (ComputerCarTemplateFor).

#include <memory>
#include <string_view>

#include "game/tuning/game_settings.h"
#include "platform/core/engine.h"
#include "platform/render/follow_camera.h"

namespace arena::content {

using GameSettings = GameAssets::Scripts::GameSettingsNamespace::GameSettings;

inline constexpr const char* kComputerCarTemplateName = "ComputerCar";
inline constexpr const char* kGearTemplateName = "Gear";
inline constexpr const char* kTrapTemplateName = "Trap";
inline constexpr const char* kPickupFxTemplateName = "PickupFx";
inline constexpr const char* kExplosionFxTemplateName = "ExplosionFx";
inline constexpr const char* kXpTextTemplateName = "XpText";
inline constexpr const char* kCarObjectName = "Car";
inline constexpr const char* kPlayerCarName = "PlayerCar";
// The trap effect's cycle: the lifetime of every trap.
inline constexpr float kTrapEffectDuration = 4.0f;

// Model `index` of the car family with its trigger volume (CarTrigger, tagged "Vehicle"), its
// DashVisual and its four trail markers.
TemplateRef GameCarModel(int index);
// The gear pickup: Gear and a kinematic rigid body on the pooled root, a trigger collider
// tagged "Gear" on the child "Collider", the spinning gear.
TemplateRef GearPickupTemplate();
// The trap: a trigger collider tagged "Trap" with its TrapOwner on the root, and the trap mesh.
TemplateRef TrapObjectTemplate();
// The computer car as the settings file names it ("ComputerCar"). Its parts need the settings,
// so it is not built as it stands: ComputerCarTemplateFor gives the one to instantiate.
TemplateRef ComputerCarTemplate();
// The computer car built with `settings` (which must outlive it), when the settings name the
// computer car as their aiTemplateToSpawn; otherwise nullptr (the settings' own template).
TemplateRef ComputerCarTemplateFor(const GameSettings& settings);
TemplateRef PickupFxTemplate();
TemplateRef ExplosionFxTemplate();
TemplateRef XpTextTemplate();

// The template of a name (the settings file's names), or nullptr.
TemplateRef FindGameTemplate(std::string_view name);

struct CarObjects {
    GameObject* root = nullptr;
    GameObject* car = nullptr;  // the object of the level manager
};
// Builds a car's hierarchy under `root`. The player's car gets PlayerVehicle (pulling back
// `followCamera`) on `root`; a computer car its marker and indicator.
CarObjects BuildCar(GameObject& root, bool isPlayer, const GameSettings& settings,
                    render::FollowCamera* followCamera = nullptr);

}  // namespace arena::content
