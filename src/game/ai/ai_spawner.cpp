/*
 * Places the player's car and creates the computer cars. On start it fixes the template and the
 * spawn area, then a stream driven by its own counter creates the first wave one car at a time. A
 * placement draws random candidates and measures the room around them until one is free or the
 * attempts run out. With infinite spawning, a car's disable leads to a replacement through the
 * same creation path. Inject has to run before cars are created, or replacements do not stop with
 * the match.
 */
#include "game/ai/ai_spawner.h"

#include <algorithm>
#include <limits>

#include "game/flow/constants.h"
#include "game/flow/game_state.h"
#include "game/vehicle/car_identity.h"
#include "game/vehicle/player_vehicle.h"
#include "game/vehicle/vehicle_level_manager.h"
#include "game/vehicle/vehicle_model_controller.h"
#include "platform/core/engine.h"
#include "platform/core/wiring.h"
#include "platform/di/container.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics_world.h"
#include "platform/rx/operators.h"
#include "platform/rx/time.h"

namespace GameAssets::Scripts::AI {

using arena::rx::Unit;
using GameManagement::Constants;

// At least one attempt is kept: with zero, SpawnPositionGenerator would test nothing and return
// its untouched default position.
AISpawner::AISpawner(const Def& def)
    : gameSettings(def.gameSettings),
      playerVehicleInScene_(def.playerVehicleInScene),
      parentOfAIVehicles_(def.parentOfAIVehicles),
      maxPositionAttempts_(std::max(1, def.maxPositionAttempts)),
      arenaTemplate_(def.aiTemplateToSpawn) {}

void AISpawner::Inject(const arena::di::Container& container) {
    gameState_ = &container.Resolve<GameManagement::GameState>();
}

void AISpawner::OnStart() {
    aiTemplate_ = arenaTemplate_ ? arenaTemplate_ : gameSettings.AITemplateToSpawn();
    const auto b = static_cast<float>(gameSettings.AISpawnBoundary());
    // Half extents: a boundary of 50 lets x and z run from -50 to 50. They must be set before the
    // first search.
    boundaries_ = {b, 0, b};
    // The first car comes at least a frame later, so the player's car is placed before this wave
    // begins to appear.
    StartSpawningAI();
    PlacePlayerVehicleOnRandomPosition();
}

void AISpawner::StartSpawningAI() {
    using namespace arena::rx;
    // The counter feeds itself: its current value starts the stream, and each car raises it, which
    // schedules the next. With n = 3 the values 0, 1 and 2 each lead to one creation and 3 ends
    // the stream.
    const int n = gameSettings.AiCountToSpawn();
    (currentActiveAICount_.AsObservable() | TakeWhile([n](int count) { return count < n; }) |
     DelayFrames(1) | Delay(gameSettings.AiSpawnRate()) | Subscribe([this](int) {
         InstantiateAIVehicle(false);
         currentActiveAICount_ = currentActiveAICount_.Value() + 1;
     })).AddTo(GetGameObject());
}

float AISpawner::Clearance(arena::Vec3 at) {
    auto* world = GetEngine().GetSystem<arena::physics::PhysicsWorld>();
    float nearest = std::numeric_limits<float>::infinity();
    if (world == nullptr) {
        return nearest;
    }
    world->OverlapSphere(at, gameSettings.AISpawnEmptyPositionSearchRadius(), overlaps_);
    for (const arena::physics::Collider* c : overlaps_) {
        const arena::GameObject& o = c->GetGameObject();
        if (!o.CompareTag(Constants::VehicleTag) && !o.CompareTag(Constants::TrapTag)) {
            continue;
        }
        float gap = 0;
        if (const auto* sphere = dynamic_cast<const arena::physics::SphereCollider*>(c)) {
            // Distance to the sphere's surface: a centre 5 away with radius 2 leaves 3. Inside the
            // sphere this is negative and is raised to 0 below.
            gap = (sphere->WorldCenter() - at).Length() - sphere->WorldRadius();
        } else {
            const arena::physics::Bounds b = c->WorldBounds();
            // How far `at` lies outside the box on each axis, 0 between its faces. Offsets of 3 in
            // x and 4 in z give a gap of 5.
            const arena::Vec3 outside{std::max({b.min.x - at.x, 0.0f, at.x - b.max.x}),
                                      std::max({b.min.y - at.y, 0.0f, at.y - b.max.y}),
                                      std::max({b.min.z - at.z, 0.0f, at.z - b.max.z})};
            gap = outside.Length();
        }
        nearest = std::min(nearest, std::max(gap, 0.0f));
    }
    return nearest;
}

arena::Vec3 AISpawner::SpawnPositionGenerator() {
    arena::Random& random = GetEngine().GetRandom();
    arena::Vec3 best{};
    // Clearance returns at least 0, so the first candidate is kept even when it lies inside a car.
    float bestClearance = -1;
    for (int attempt = 0; attempt < maxPositionAttempts_; ++attempt) {
        const float x = random.Range(-boundaries_.x, boundaries_.x);
        const float z = random.Range(-boundaries_.z, boundaries_.z);
        spawnPosition_ = {x, 1.0f, z};
        const float clearance = Clearance(spawnPosition_);
        if (clearance == std::numeric_limits<float>::infinity()) {
            lastSearchFree_ = true;
            return spawnPosition_;
        }
        // Every sphere reaches a car or a trap: keep the candidate with the most room to the
        // nearest of them, so the new car does not appear on top of one.
        if (clearance > bestClearance) {
            best = spawnPosition_;
            bestClearance = clearance;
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
    // The car's name and flag, drawn before the car is made (its own creation draws follow).
    const Car::CarIdentity::Draw identity =
        Car::CarIdentity::DrawFrom(GetEngine().GetRandom(), gameSettings);
    arena::GameObject& vehicle =
        GetEngine().Instantiate(*aiTemplate_, p, arena::Quat{}, parentOfAIVehicles_.Get());
    if (auto* carIdentity =
            arena::Wired(vehicle.GetComponent<Car::CarIdentity>(), *this, "AISpawner",
                         "the CarIdentity on the spawned car's root")) {
        carIdentity->Apply(identity);
    }
    // The upper bound is exclusive, hence the + 1: settings of 2 and 3 give offsets from -2 to 3.
    // A player at level 1 with offset -2 would give -1, which is raised to 1.
    const int r = GetEngine().GetRandom().Range(-gameSettings.MINAiLevelRelativeToPlayer(),
                                                gameSettings.MAXAiLevelRelativeToPlayer() + 1);
    const int level = std::max(1, Car::PlayerVehicle::Level + r);
    if (auto* levelManager = vehicle.GetComponentInChildren<Car::VehicleLevelManager>(true)) {
        levelManager->SetLevel(level);
        const int total = gameSettings.TotalModelCount();
        // A level may exceed the number of models: with 10 models, a level 12 car keeps its level
        // but is given model 10.
        if (level > total) {
            if (auto* models = vehicle.GetComponentInChildren<Car::VehicleModelController>(true)) {
                models->ChangeVehicleModel(total);
            }
            levelManager->ScaleUpMaxLevelAI();
        }
    }
    if (gameSettings.InfiniteAISpawn()) {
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
        // The cut comes after the delay, so it also cancels a replacement already waiting: a car
        // lost half a second before the match leaves Ingame is not replaced.
        signals = signals | TakeUntil(gameState_->ObserveStateComplete() |
                                      Filter([](const GameManagement::Transition& t) {
                                          return t.Destination != GameManagement::States::Ingame;
                                      }));
    }
    // Bound to the spawner, which the callback uses; it ends with the arena at the latest.
    (signals | Subscribe([this](Unit) { InstantiateAIVehicle(true); })).AddTo(GetGameObject());
}

}  // namespace GameAssets::Scripts::AI
