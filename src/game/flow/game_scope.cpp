#include "game/flow/game_scope.h"

#include "game/flow/app_scope.h"
#include "game/flow/spawn_function.h"
#include "game/gears/gear_instantiator.h"

namespace GameAssets::Scripts::DI {

GameScope::GameScope() {
    SetParentType<AppScope>();
}

void GameScope::Configure(arena::di::ContainerBuilder& builder) {
    // PlayerDeath and AISpawner register here, before the gear spawner.
    builder.RegisterComponentInHierarchy<GearInstantiator>();
    builder.RegisterInstance<SpawnFunction>(PoolSpawnFunction(GetEngine()));
}

}  // namespace GameAssets::Scripts::DI
