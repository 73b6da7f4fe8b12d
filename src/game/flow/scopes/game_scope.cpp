/*
 * Collects the arena's scene components and the pooled spawn function for injection.
 */
#include "game/flow/scopes/game_scope.h"

#include "game/ai/ai_spawner.h"
#include "game/death/death.h"
#include "game/flow/scopes/app_scope.h"
#include "game/flow/spawn_function.h"
#include "game/gears/gear_instantiator.h"
#include "game/vehicle/player_vehicle.h"

namespace GameAssets::Scripts::DI {

GameScope::GameScope() {
    // Lets arena components resolve what only the parent registers, such as the GameState that
    // PlayerDeath asks for. Set in the constructor, so it is known before Configure runs.
    SetParentType<AppScope>();
}

void GameScope::Configure(arena::di::ContainerBuilder& builder) {
    builder.RegisterComponentInHierarchy<Death::PlayerDeath>();
    builder.RegisterComponentInHierarchy<AI::AISpawner>();
    builder.RegisterComponentInHierarchy<GearInstantiator>();
    // The player's car takes its name and flag from the profile.
    builder.RegisterComponentInHierarchy<Car::PlayerVehicle>();
    builder.RegisterInstance<SpawnFunction>(PoolSpawnFunction(GetEngine()));
}

}  // namespace GameAssets::Scripts::DI
