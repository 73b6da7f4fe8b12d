#include "game/flow/game_scope.h"

#include "game/flow/app_scope.h"
#include "game/flow/spawn_function.h"

namespace GameAssets::Scripts::DI {

GameScope::GameScope() {
    SetParentType<AppScope>();
}

void GameScope::Configure(arena::di::ContainerBuilder& builder) {
    // The arena's components register here as they arrive: PlayerDeath, AISpawner,
    // GearInstantiator (in this order).
    builder.RegisterInstance<SpawnFunction>(PoolSpawnFunction(GetEngine()));
}

}  // namespace GameAssets::Scripts::DI
