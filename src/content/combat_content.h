#pragma once

// The fighting parts of a match as an editor would have authored them: each car's Death (the
// player's PlayerDeath), the computer car's driving and dashing, and the arena's target
// registry, computer-car spawner, the player's touch controls and the double-tap area.

#include "game/tuning/game_settings.h"
#include "platform/core/engine.h"

namespace arena::content {

// Adds Death (PlayerDeath on the player's car, with its start shield when the settings give one)
// with the explosion effect to the car object.
void AddCarDeath(GameObject& carObject, bool isPlayer,
                 const GameAssets::Scripts::GameSettingsNamespace::GameSettings& settings);
// Adds AIWaypoint and AIMovement to a computer car's car object and AIDash next to its Dash.
void AddComputerCarParts(GameObject& root, GameObject& carObject,
                         const GameAssets::Scripts::GameSettingsNamespace::GameSettings& settings);

struct CombatArenaDef {
    GameObject* playerRoot = nullptr;
    GameObject* playerCar = nullptr;  // the object of the player's level manager
    float arenaHalfSize = 40;         // the registry's volume covers the whole square
};
// The target registry over the arena, the spawner with its "SpawnedAIVehicles" holder, the
// player's touch controls and a screen canvas with the double-tap area. Call after the
// player's car was built.
void BuildCombatArena(Scene& scene, const CombatArenaDef& def,
                      const GameAssets::Scripts::GameSettingsNamespace::GameSettings& settings);

}  // namespace arena::content
