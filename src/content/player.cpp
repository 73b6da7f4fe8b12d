/*
 * Finds the player's car and statistics by scene lookup, with PlayerCarRef repeating the car
 * lookup on each scene load and leaving the activity check to Active().
 */
#include "content/player.h"

#include "game/flow/constants.h"
#include "platform/rx/operators.h"

namespace arena::content {

namespace gs = GameAssets::Scripts;

gs::Car::PlayerVehicle* FindPlayerCar(const Engine& engine) {
    // Passing `true` takes in inactive cars too, so a car still hidden when its scene loads is
    // already held once it is shown.
    return engine.FindFirstObjectOfType<gs::Car::PlayerVehicle>(true);
}

gs::PlayerStats* FindPlayerStats(const Engine& engine) {
    GameObject* manager = engine.FindWithTag(gs::GameManagement::Constants::GameManager);
    return manager != nullptr ? manager->GetComponent<gs::PlayerStats>() : nullptr;
}

void PlayerCarRef::Follow(Engine& engine) {
    Find(engine);
    loads_ = engine.ObserveSceneLoaded() |
             rx::Subscribe([this, &engine](const SceneLoaded&) { Find(engine); });
}

gs::Car::PlayerVehicle* PlayerCarRef::Active() const {
    gs::Car::PlayerVehicle* car = car_.Get();
    // Checked on each call, because the held car can be hidden or marked for destruction between
    // two scene loads.
    if (car == nullptr || !car->GetGameObject().ActiveInHierarchy() ||
        car->GetGameObject().IsDestroying()) {
        return nullptr;
    }
    return car;
}

void PlayerCarRef::Find(const Engine& engine) {
    car_ = FindPlayerCar(engine);
}

}  // namespace arena::content
