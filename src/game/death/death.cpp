/*
 * Decides when a car dies and what follows from it. Each instantiated model brings a new
 * CarTrigger, whose enter events feed one stream for touched cars and one for traps; both record a
 * cause and end in Explode, which pours gears, shows the effect, publishes a Record and calls Die.
 * Two touching cars each judge the contact in their own Death, so a rule here speaks only for the
 * car it runs on. PlayerDeath changes the trap rule, adds the spawn shield and replaces removal
 * with switching off and a delayed FinishGame.
 */
#include "game/death/death.h"

#include <string>

#include "game/dash/dash.h"
#include "game/flow/constants.h"
#include "game/flow/game_state.h"
#include "game/gears/gear_instantiator.h"
#include "game/vehicle/car_identity.h"
#include "game/vehicle/player_stats.h"
#include "game/vehicle/player_vehicle.h"
#include "game/vehicle/vehicle_level_manager.h"
#include "game/vehicle/vehicle_model_controller.h"
#include "platform/core/engine.h"
#include "platform/core/wiring.h"
#include "platform/di/container.h"
#include "platform/physics/collider.h"
#include "platform/rx/operators.h"
#include "platform/rx/time.h"

namespace GameAssets::Scripts::Death {

using arena::rx::Unit;
using GameManagement::Constants;

namespace {
// The name of the car that `object` belongs to, or empty.
std::string CarName(const arena::GameObject* object) {
    const Car::CarIdentity* identity = Car::IdentityOf(object);
    return identity != nullptr ? identity->Name() : std::string();
}

// Whether `object` or one of its parents is the player's car.
bool IsPlayerCar(const arena::GameObject& object) {
    return object.GetComponentInParent<Car::PlayerVehicle>() != nullptr;
}

// Error handler of the collision streams: an error that reaches it ends there without further
// action.
void Ignore(std::exception_ptr) {}
}  // namespace

void Death::OnCreate() {
    using namespace arena::rx;
    arena::GameObject* manager = GetEngine().FindWithTag(Constants::GameManager);
    playerStats = arena::Wired(manager != nullptr ? manager->GetComponent<PlayerStats>() : nullptr,
                               *this, "Death", "the PlayerStats of the \"GameManager\" object");
    levelManager_ = arena::Wired(GetComponent<Car::VehicleLevelManager>(), *this, "Death",
                                 "the VehicleLevelManager on its object");
    auto* models =
        arena::Wired(GetGameObject().GetComponentInChildren<Car::VehicleModelController>(true),
                     *this, "Death", "the car's VehicleModelController");
    (models->ObserveModelInstantiation() | Subscribe([this](Unit) {
         // The trigger volume belongs to the model, so it is looked up and subscribed to again for
         // each new one.
         ObserveCollision();
     })).AddTo(GetGameObject());
}

void Death::ObserveCollision() {
    deathTrigger = arena::Wired(GetGameObject().GetComponentInChildren<Car::CarTrigger>(true),
                                *this, "Death", "the CarTrigger of the new model");
    ObserveCarCollision();
    ObserveTrapCollision();
}

void Death::ObserveCarCollision() {
    using namespace arena::rx;
    (deathTrigger->ObserveTriggerEnter() | Filter([](arena::physics::Collider* c) {
         return c->GetGameObject().CompareTag(Constants::VehicleTag);
     }) |
     Map([](arena::physics::Collider* c) {
         // Any collider of a car leads up to the same level manager, which stands for the car from
         // here on. A tagged collider without one is dropped by the next filter.
         return c->GetGameObject().GetComponentInParent<Car::VehicleLevelManager>();
     }) |
     Filter([](Car::VehicleLevelManager* other) { return other != nullptr; }) |
     Subscribe(
         [this](Car::VehicleLevelManager* other) {
             if (exploded) {
                 return;
             }
             // Set before Explode, which copies the cause and killer into the Record.
             SetCause(Cause::Car, &other->GetGameObject());
             const bool otherIsPlayer = IsPlayerCar(other->GetGameObject());
             const int own = levelManager_->Level();
             const int otherLevel = other->Level();
             if (otherIsPlayer) {
                 // This car is not the player's, so it also keeps the player's statistics for the
                 // contact. Otherwise only the levels count: at level 3 against 5 this car
                 // explodes, while the other car, comparing 3 with its own 5, stays.
                 ManageCollisionWithPlayer(own, otherLevel);
             } else if (otherLevel >= own) {
                 // The player's car names its killer too: when only its own trigger volume
                 // reaches the other car (a bigger model's volume), the other side never hears
                 // the contact and would leave the end screen without a name.
                 if (IsPlayerCar(GetGameObject())) {
                     playerStats->KillerName = CarName(&other->GetGameObject());
                 }
                 Explode();
             }
         },
         Ignore))
        .AddTo(GetGameObject());
}

void Death::ObserveTrapCollision() {
    using namespace arena::rx;
    arena::GameObject* self = &GetGameObject();
    (deathTrigger->ObserveTriggerEnter() | Filter([self](arena::physics::Collider* c) {
         if (!c->GetGameObject().CompareTag(Constants::TrapTag)) {
             return false;
         }
         const auto& owner =
             Require(c->GetGameObject().GetComponent<VehicleControls::TrapOwner>(), "TrapOwner")
                 .Owner;
         // A car passes over its own traps unharmed. If the owner has been destroyed, Get()
         // returns null, which differs from this car, so the trap still works.
         return owner.Get() != self;
     }) |
     First() |
     Subscribe(
         [this](arena::physics::Collider* c) {
             if (exploded) {
                 return;
             }
             const auto* trapOwner = c->GetGameObject().GetComponent<VehicleControls::TrapOwner>();
             arena::GameObject* owner = trapOwner->Owner.Get();
             SetCause(Cause::Trap, owner);
             // The kill counts for the player only while the owner's object still exists and is
             // the player's car.
             if (owner != nullptr && IsPlayerCar(*owner)) {
                 playerStats->IncrementCarKilled();
             }
             Explode();
         },
         Ignore))
        .AddTo(GetGameObject());
}

// Settles a contact with the player's car from the other car's side. Levels 2 against 4: the
// player gets a kill and this car explodes. Levels 4 against 4: this car is named as killer and
// explodes, with no kill counted. Levels 5 against 2: it is only named, because the player's own
// Death handles the player's explosion.
void Death::ManageCollisionWithPlayer(int ownerLevel, int playerLevel) {
    PlayerStats& stats = *playerStats;
    if (ownerLevel < playerLevel) {
        stats.IncrementCarKilled();
        Explode();
        return;
    }
    stats.KillerName = CarName(&GetGameObject());
    if (ownerLevel == playerLevel) {
        Explode();
    }
}

void Death::Explode() {
    if (exploded || Shielded()) {
        return;
    }
    // Set before gears, effect and subscribers run, so a nested call to Explode returns at once.
    exploded = true;
    const arena::Vec3 center = GetTransform().Position();
    const int level = levelManager_->Level();
    const float radius = gameSettings.CalculateGearPourRadius(level);
    const int amount = gameSettings.CalculateGearAmountToPour(level);
    // Without a spawner the car explodes with no gears poured.
    if (GearInstantiator* gears = GearInstantiator::Instance()) {
        gears->PourGear(center, radius, amount, 0);
    }
    if (explosionFx_) {
        arena::Template fx = *explosionFx_;
        const arena::Vec3 scale = GetTransform().LocalScale();
        arena::GameObject& effect = GetEngine().Instantiate(fx, center, arena::Quat{});
        effect.GetTransform().SetLocalScale(scale);
    }
    Record record{.cause = cause_, .level = level};
    if (arena::GameObject* killer = killer_.Get()) {
        record.killer = killer;
        // Read at the moment of the explosion; a killer without a level manager leaves killerLevel
        // at 0.
        if (const auto* killerLevel = killer->GetComponent<Car::VehicleLevelManager>()) {
            record.killerLevel = killerLevel->Level();
        }
    }
    // Published before Die, so subscribers still find the car in place and active.
    exploded_.OnNext(record);
    Die();
}

void Death::SetCause(Cause cause, arena::GameObject* killer) {
    cause_ = cause;
    killer_ = killer;
}

void Death::Die() {
    if (arena::Transform* parent = GetTransform().Parent()) {
        // Destroys the parent, and with it the car object and everything else beneath that parent.
        GetEngine().Destroy(parent->GetGameObject());
    }
}

void PlayerDeath::Inject(const arena::di::Container& container) {
    gameState_ = &container.Resolve<GameManagement::GameState>();
}

void PlayerDeath::OnCreate() {
    // The base version wires the statistics, level manager and model stream that the overrides
    // here rely on.
    Death::OnCreate();
    createdAt_ = GetEngine().Time().time;
}

float PlayerDeath::ShieldTimeLeft() const {
    if (exploded) {
        return 0;
    }
    // Created at second 10 with a 3 second shield, the car has 1.5 left at 11.5; at 14 the result
    // is -1 and is returned as 0.
    const double left = createdAt_ + gameSettings.SpawnShieldTime() - GetEngine().Time().time;
    return left > 0 ? static_cast<float>(left) : 0.0f;
}

// Unlike the base rule this has no First(): a trap touched under the shield must not use up the
// subscription, since a later one can still destroy the car.
void PlayerDeath::ObserveTrapCollision() {
    using namespace arena::rx;
    arena::GameObject* self = &GetGameObject();
    (deathTrigger->ObserveTriggerEnter() | Filter([](arena::physics::Collider* c) {
         return c->GetGameObject().CompareTag(Constants::TrapTag);
     }) |
     Do([this](arena::physics::Collider* c) {
         // Stored ahead of the filter, so CollidedTrapOwner also reports the player's own traps.
         collidedTrapOwner_ =
             Require(c->GetGameObject().GetComponent<VehicleControls::TrapOwner>(), "TrapOwner")
                 .Owner;
     }) |
     Filter([this, self](arena::physics::Collider*) { return collidedTrapOwner_.Get() != self; }) |
     Subscribe([this](arena::physics::Collider* c) {
         if (exploded) {
             return;
         }
         SetCause(Cause::Trap, collidedTrapOwner_.Get());
         // A car destroyed since it laid the trap is gone: the trap kept its name.
         PlayerStats& stats = *playerStats;
         stats.KillerName = CarName(collidedTrapOwner_.Get());
         if (stats.KillerName.empty()) {
             stats.KillerName =
                 c->GetGameObject().GetComponent<VehicleControls::TrapOwner>()->OwnerName;
         }
         Explode();
     })).AddTo(GetGameObject());
}

void PlayerDeath::Die() {
    using namespace arena::rx;
    const double delay = gameSettings.DeathDelayTime();
    (observeDeath_.AsObservable() | Delay(delay) | Subscribe([this](Unit) {
         // A match that already left Ingame (ended otherwise) has nothing to finish.
         if (gameState_ != nullptr &&
             gameState_->CanFire(GameManagement::StateTriggers::FinishGame)) {
             gameState_->Fire(GameManagement::StateTriggers::FinishGame);
         }
     })).AddTo(GetGameObject());
    DisablePlayer();
}

void PlayerDeath::DisablePlayer() {
    // Switched off before the signal, so subscribers see the car already inactive.
    GetGameObject().SetActive(false);
    ObservePlayerDisable.OnNext(false);
}

}  // namespace GameAssets::Scripts::Death
