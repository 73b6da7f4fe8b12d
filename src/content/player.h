#pragma once

// The player's car and the player's match statistics, for content and apps that follow them.
// The car comes and goes with the arena scene: PlayerCarRef looks it up when it starts to follow
// and again after each scene load, and keeps it as a Ref in between (the car is never pooled, so
// the Ref goes stale only when the car is destroyed, with its scene).

#include "game/vehicle/player_stats.h"
#include "game/vehicle/player_vehicle.h"
#include "platform/core/engine.h"
#include "platform/rx/observable.h"

namespace arena::content {

// The player's car in the loaded scenes, shown or not; nullptr when there is none.
GameAssets::Scripts::Car::PlayerVehicle* FindPlayerCar(const Engine& engine);

// The match statistics on the menu scene's game manager; nullptr without one.
GameAssets::Scripts::PlayerStats* FindPlayerStats(const Engine& engine);

class PlayerCarRef {
public:
    PlayerCarRef() = default;
    PlayerCarRef(const PlayerCarRef&) = delete;
    PlayerCarRef& operator=(const PlayerCarRef&) = delete;

    // Looks the car up now and after every scene load, until this is destroyed (destroy it
    // before the engine: a component's or a system's member is).
    void Follow(Engine& engine);

    // The car while it is active in the hierarchy and not being destroyed, as a lookup of the
    // active objects finds it; else nullptr.
    GameAssets::Scripts::Car::PlayerVehicle* Active() const;

private:
    void Find(const Engine& engine);

    Ref<GameAssets::Scripts::Car::PlayerVehicle> car_;
    rx::Subscription loads_;
};

}  // namespace arena::content
