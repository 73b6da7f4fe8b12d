#pragma once

// The arena's computer cars: at the start of a match the spawner places the player's car at a
// random free spot and creates the initial wave one car at a time, each at a free spot and at a
// level drawn around the player's; with infiniteAISpawn every destroyed car is replaced a second
// later while the match runs.

#include <memory>
#include <vector>

#include "game/tuning/game_settings.h"
#include "platform/core/object.h"
#include "platform/physics/collider.h"
#include "platform/rx/reactive_property.h"
#include "platform/rx/subject.h"

namespace arena::di {
class Container;
}
namespace GameAssets::Scripts::GameManagement {
class GameState;
}

namespace GameAssets::Scripts {

// Marks the object that holds the spawned computer cars.
class SpawnedAIVehicles : public arena::Component {};

}  // namespace GameAssets::Scripts

namespace GameAssets::Scripts::AI {

class AISpawner : public arena::Component {
public:
    // Values the editor assigns.
    struct Def {
        const GameSettingsNamespace::GameSettings& gameSettings;
        // The computer car as this arena builds it; unset: the settings' aiTemplateToSpawn.
        arena::TemplateRef aiTemplateToSpawn;
        arena::GameObject* playerVehicleInScene = nullptr;
        arena::Transform* parentOfAIVehicles = nullptr;
        // Candidates drawn by one free-spot search before it settles for the one with the most
        // room to the nearest car or trap (a search radius that leaves no free spot must not
        // stall the match).
        int maxPositionAttempts = 64;
    };

    // One car created, inside the frame it is created in.
    struct Spawn {
        arena::GameObject* vehicle = nullptr;  // the car's root
        int level = 1;
        bool replacement = false;
        bool freeSpot = true;  // false: the search gave up and took the roomiest spot it saw
    };

    // Seconds between a car's death and its replacement.
    static constexpr double kRespawnDelay = 1.0;

    explicit AISpawner(const Def& def);

    void Inject(const arena::di::Container& container);

    // Cars of the initial wave created so far.
    const arena::rx::ReactiveProperty<int>& CurrentActiveAICount() const {
        return currentActiveAICount_;
    }
    arena::Vec3 SpawnPosition() const { return spawnPosition_; }
    arena::rx::Observable<Spawn> ObserveSpawn() const { return spawned_.AsObservable(); }

    // A random position in the spawn area whose search sphere touches no car and no trap; after
    // maxPositionAttempts candidates the one farthest from the nearest car or trap. Also kept
    // in SpawnPosition.
    arena::Vec3 SpawnPositionGenerator();

protected:
    void OnStart() override;

private:
    const GameSettingsNamespace::GameSettings& gameSettings;
    void StartSpawningAI();
    void PlacePlayerVehicleOnRandomPosition();
    void InstantiateAIVehicle(bool replacement);
    void RespawnOnDeath(arena::GameObject& vehicle);
    // The room from `at` to the nearest car or trap collider that its search sphere reaches
    // (0 inside one); infinite when the sphere reaches none.
    float Clearance(arena::Vec3 at);

    arena::Ref<arena::GameObject> playerVehicleInScene_;
    arena::Ref<arena::Transform> parentOfAIVehicles_;
    int maxPositionAttempts_ = 64;
    arena::TemplateRef aiTemplate_;
    arena::TemplateRef arenaTemplate_;
    arena::Vec3 boundaries_{};
    arena::Vec3 spawnPosition_{};
    bool lastSearchFree_ = true;
    arena::rx::ReactiveProperty<int> currentActiveAICount_{0};
    GameManagement::GameState* gameState_ = nullptr;
    arena::rx::Subject<Spawn> spawned_;
    std::vector<arena::physics::Collider*> overlaps_;
};

}  // namespace GameAssets::Scripts::AI
