#include "game/ai/ai_spawner.h"

#include <algorithm>

#include "game/flow/constants.h"
#include "game/flow/game_state.h"
#include "game/vehicle/player_vehicle.h"
#include "game/vehicle/vehicle_level_manager.h"
#include "game/vehicle/vehicle_model_controller.h"
#include "platform/core/engine.h"
#include "platform/di/container.h"
#include "platform/physics/physics_world.h"
#include "platform/rx/operators.h"
#include "platform/rx/time.h"

namespace GameAssets::Scripts::AI {

using arena::rx::Unit;
using GameManagement::Constants;

AISpawner::AISpawner(const Def& def)
    : gameSettings(def.gameSettings),
      playerVehicleInScene_(def.playerVehicleInScene),
      parentOfAIVehicles_(def.parentOfAIVehicles),
      maxPositionAttempts_(std::max(1, def.maxPositionAttempts)) {}

void AISpawner::Inject(const arena::di::Container& container) {
    gameState_ = &container.Resolve<GameManagement::GameState>();
}

void AISpawner::OnStart() {
    if (!gameSettings) {
        return;
    }
    aiTemplate_ = gameSettings->AITemplateToSpawn();
    const auto b = static_cast<float>(gameSettings->AISpawnBoundary());
    boundaries_ = {b, 0, b};
    StartSpawningAI();
    PlacePlayerVehicleOnRandomPosition();
}

void AISpawner::StartSpawningAI() {
    using namespace arena::rx;
    const int n = gameSettings->AiCountToSpawn();
    (currentActiveAICount_.AsObservable() | TakeWhile([n](int count) { return count < n; }) |
     DelayFrames(1) | Delay(gameSettings->AiSpawnRate()) | Subscribe([this](int) {
         InstantiateAIVehicle(false);
         currentActiveAICount_ = currentActiveAICount_.Value() + 1;
     })).AddTo(GetGameObject());
}

int AISpawner::BlockingColliders(arena::Vec3 at) {
    auto* world = GetEngine().GetSystem<arena::physics::PhysicsWorld>();
    if (world == nullptr) {
        return 0;
    }
    world->OverlapSphere(at, gameSettings->AISpawnEmptyPositionSearchRadius(), overlaps_);
    return static_cast<int>(
        std::count_if(overlaps_.begin(), overlaps_.end(), [](const arena::physics::Collider* c) {
            const arena::GameObject& o = c->GetGameObject();
            return o.CompareTag(Constants::VehicleTag) || o.CompareTag(Constants::TrapTag);
        }));
}

arena::Vec3 AISpawner::SpawnPositionGenerator() {
    arena::Random& random = GetEngine().GetRandom();
    arena::Vec3 best{};
    int bestCount = -1;
    for (int attempt = 0; attempt < maxPositionAttempts_; ++attempt) {
        const float x = random.Range(-boundaries_.x, boundaries_.x);
        const float z = random.Range(-boundaries_.z, boundaries_.z);
        spawnPosition_ = {x, 1.0f, z};
        const int blocking = BlockingColliders(spawnPosition_);
        if (blocking == 0) {
            lastSearchFree_ = true;
            return spawnPosition_;
        }
        if (bestCount < 0 || blocking < bestCount) {
            best = spawnPosition_;
            bestCount = blocking;
        }
    }
    lastSearchFree_ = false;
    spawnPosition_ = best;
    return spawnPosition_;
}

void AISpawner::PlacePlayerVehicleOnRandomPosition() {
    if (arena::GameObject* player = playerVehicleInScene_.Get()) {
        player->GetTransform().SetPosition(SpawnPositionGenerator());
    }
}

void AISpawner::InstantiateAIVehicle(bool replacement) {
    if (!aiTemplate_) {
        return;
    }
    const arena::Vec3 p = SpawnPositionGenerator();
    arena::GameObject& vehicle =
        GetEngine().Instantiate(*aiTemplate_, p, arena::Quat{}, parentOfAIVehicles_.Get());
    const int r = GetEngine().GetRandom().Range(-gameSettings->MINAiLevelRelativeToPlayer(),
                                                gameSettings->MAXAiLevelRelativeToPlayer() + 1);
    const int level = std::max(1, Car::PlayerVehicle::Level + r);
    if (auto* levelManager = vehicle.GetComponentInChildren<Car::VehicleLevelManager>(true)) {
        levelManager->SetLevel(level);
        const int total = gameSettings->TotalModelCount();
        if (level > total) {
            if (auto* models = vehicle.GetComponentInChildren<Car::VehicleModelController>(true)) {
                models->ChangeVehicleModel(total);
            }
            levelManager->ScaleUpMaxLevelAI();
        }
    }
    if (gameSettings->InfiniteAISpawn()) {
        RespawnOnDeath(vehicle);
    }
    spawned_.OnNext(Spawn{.vehicle = &vehicle,
                          .level = level,
                          .replacement = replacement,
                          .freeSpot = lastSearchFree_});
}

void AISpawner::RespawnOnDeath(arena::GameObject& vehicle) {
    using namespace arena::rx;
    auto signals = vehicle.ObserveDisable() | Delay(kRespawnDelay);
    if (gameState_ != nullptr) {
        signals = signals | TakeUntil(gameState_->ObserveStateComplete() |
                                      Filter([](const GameManagement::Transition& t) {
                                          return t.Destination != GameManagement::States::Ingame;
                                      }));
    }
    // Bound to the spawner, which the callback uses; it ends with the arena at the latest.
    (signals | Subscribe([this](Unit) { InstantiateAIVehicle(true); })).AddTo(GetGameObject());
}

}  // namespace GameAssets::Scripts::AI
