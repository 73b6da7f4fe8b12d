#pragma once

// A car's collision rules and explosion: the lower-level car of two that touch explodes (both
// at equal levels), a car that drives into another car's trap explodes; the player's car is
// switched off instead of removed and ends the match after a delay.

#include <memory>

#include "game/tuning/game_settings.h"
#include "platform/core/object.h"
#include "platform/rx/reactive_property.h"
#include "platform/rx/subject.h"

namespace arena::di {
class Container;
}
namespace GameAssets::Scripts {
class PlayerStats;
}
namespace GameAssets::Scripts::GameManagement {
class GameState;
}
namespace GameAssets::Scripts::Car {
class CarTrigger;
class VehicleLevelManager;
}  // namespace GameAssets::Scripts::Car

namespace GameAssets::Scripts::Death {

// A car's collision rules and explosion. Sits on the car object, next to its level manager.
class Death : public arena::Component {
public:
    // Values the editor assigns.
    struct Def {
        const GameSettingsNamespace::GameSettings& gameSettings;
        arena::TemplateRef explosionFx;  // created where the car died, scaled like the car
    };

    explicit Death(const Def& def)
        : gameSettings(def.gameSettings), explosionFx_(def.explosionFx) {}

    // Pours the car's gears, creates the explosion effect and removes the car (Die); only the
    // first call of a car's life counts, and none while the car is shielded.
    void Explode();
    bool HasExploded() const { return exploded; }

    // What a car died of.
    enum class Cause { Car, Trap };
    struct Record {
        Cause cause = Cause::Car;
        int level = 1;  // the car's level when it died
        // The car object (level manager's) of the car that touched it or dropped the trap;
        // null when Explode was called directly.
        arena::GameObject* killer = nullptr;
        int killerLevel = 0;  // 0 without a killer
    };
    // Each explosion, inside the frame it happens in (for logs and tests).
    arena::rx::Observable<Record> ObserveExplode() const { return exploded_.AsObservable(); }

protected:
    void OnCreate() override;

    virtual void ObserveTrapCollision();
    virtual void Die();
    // Whether nothing can destroy the car at the moment.
    virtual bool Shielded() const { return false; }

    void ObserveCollision();
    void ObserveCarCollision();
    void ManageCollisionWithPlayer(int ownerLevel, int playerLevel);
    // Names what the next explosion of this car is caused by (for its Record).
    void SetCause(Cause cause, arena::GameObject* killer);

    const GameSettingsNamespace::GameSettings& gameSettings;
    arena::Ref<PlayerStats> playerStats;
    arena::Ref<Car::CarTrigger> deathTrigger;
    // Set by the first explosion. A car whose other colliders (body and trigger volume) touch
    // this one in the same step is judged once, not once per collider.
    bool exploded = false;

private:
    arena::TemplateRef explosionFx_;
    arena::Ref<Car::VehicleLevelManager> levelManager_;
    arena::rx::Subject<Record> exploded_;
    Cause cause_ = Cause::Car;
    arena::Ref<arena::GameObject> killer_;
};

// The player's car: names its killer, switches itself off and ends the match after a delay.
class PlayerDeath : public Death {
public:
    explicit PlayerDeath(const Def& def) : Death(def) {}

    void Inject(const arena::di::Container& container);

    // Delivers false once, when the player's car dies.
    arena::rx::Subject<bool> ObservePlayerDisable;

    // The owner of the last trap the car touched.
    const arena::Ref<arena::GameObject>& CollidedTrapOwner() const { return collidedTrapOwner_; }

    // Game seconds left of the shield the car starts with (the settings' spawnShieldTime from
    // its creation); 0 once it is over, or without one.
    float ShieldTimeLeft() const;

protected:
    void OnCreate() override;
    void ObserveTrapCollision() override;
    void Die() override;
    bool Shielded() const override { return ShieldTimeLeft() > 0; }

private:
    void DisablePlayer();

    GameManagement::GameState* gameState_ = nullptr;
    arena::rx::ReactiveProperty<arena::rx::Unit> observeDeath_{arena::rx::Unit{}};
    arena::Ref<arena::GameObject> collidedTrapOwner_;
    double createdAt_ = 0;
};

}  // namespace GameAssets::Scripts::Death
