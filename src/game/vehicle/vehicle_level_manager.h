#pragma once

// A car's level and experience: its gear pickups and level-ups, the visible consequences of a
// level change (model, scale, nameplate, camera, colours), and the registry of live cars. One
// on every car's car object (below the car root).

#include <cstdint>
#include <memory>
#include <vector>

#include "game/tuning/game_settings.h"
#include "game/vehicle/car_parts.h"
#include "game/vehicle/i_targetable.h"
#include "platform/core/object.h"
#include "platform/rx/reactive_collection.h"
#include "platform/rx/reactive_property.h"
#include "platform/rx/subject.h"

namespace arena::ui {
class Label;
class MinimapMarker;
class OffscreenIndicator;
}  // namespace arena::ui
namespace arena::physics {
class Rigidbody;
}
namespace GameAssets::Scripts {
class GearLevelManager;
}  // namespace GameAssets::Scripts

namespace GameAssets::Scripts::Car {

class VehicleModelController;
class PlayerVehicle;

class VehicleLevelManager : public arena::Component, public ITargetable {
public:
    // Values the editor assigns.
    struct Def {
        const GameSettingsNamespace::GameSettings& gameSettings;
        arena::TemplateRef pickupFx;        // placed where a gear was picked up; removes itself
        arena::TemplateRef xpTextTemplate;  // floating number at the player's pickups
        // The nameplate's labels, recoloured on computer cars; unset: those of the car's
        // nameplate (VehicleUIManager).
        arena::ui::Label* levelText = nullptr;
        arena::ui::Label* nameText = nullptr;
    };

    explicit VehicleLevelManager(const Def& def);
    ~VehicleLevelManager() override;

    // Registry of live level managers: from creation until the scene object is destroyed.
    static const arena::rx::ReactiveCollection<arena::Ref<VehicleLevelManager>>&
    ObserveLevelManagers();
    // The same registry as a plain list.
    static const std::vector<arena::Ref<VehicleLevelManager>>& LevelManagers();

    // True on the player's car (a PlayerVehicle on this object or above it).
    bool IsPlayer() const;
    // Experience gathered toward the next level.
    const arena::rx::ReactiveProperty<int>& Exp() const;
    // The car's level, from 1.
    const arena::rx::ReactiveProperty<int>& CarLevel() const;
    // Experience at which the next level-up happens (never below 0).
    int ExpRequiredToNextLevel() const;

    // The transform of the car object.
    arena::Transform& GetTransform() const override;
    // Signals each time the car object is disabled.
    arena::rx::Observable<arena::rx::Unit> ObserveDisable() const override;
    // The current value of CarLevel.
    int Level() const override;
    // Assigns CarLevel; after the start step a new value runs the level change step at once.
    void SetLevel(int level);
    // CarLevel delayed by one rendered frame; ends when the scene object is destroyed.
    arena::rx::Observable<int> ObserveLevel() const override;

    // This manager, once at subscription and again at each level change (no delay).
    arena::rx::Observable<arena::Ref<VehicleLevelManager>> ObserveLevelForLeaderboard();
    // Level 1, then no experience.
    void ResetLevel();
    // Scaling of a computer car created above the level table.
    void ScaleUpMaxLevelAI();

    // The worth of each gear this car picked up, after the pickup's experience was added.
    arena::rx::Observable<int> ObserveGearPickup() const { return gearPickup_.AsObservable(); }

protected:
    void OnCreate() override;
    void OnStart() override;

private:
    const GameSettingsNamespace::GameSettings& gameSettings;
    void IncreaseExperience(int amount);
    void ScaleUp();
    void ChangeAIColors();
    void StartObserving();
    void ObserveExperience();
    void ObserveLevelUp();
    void SetUpPickup();
    void PickUp(arena::physics::Rigidbody& gear);
    void LevelUpStep();
    void RaiseLevel();
    void LevelChangeStep(int level);
    void Recolour();
    void RaiseNameplate(float height);
    // The requirement of a level's record, never below 0.
    int RequirementAt(int level) const;
    int GearWorth() const;

    bool isPlayer_ = false;
    arena::rx::ReactiveProperty<int> exp_{0};
    arena::rx::ReactiveProperty<int> carLevel_{1};
    arena::TemplateRef pickupFx_;
    arena::TemplateRef xpTextTemplate_;
    arena::Ref<arena::ui::Label> levelText_;
    arena::Ref<arena::ui::Label> nameText_;
    arena::Ref<INameplate> vehicleUIManager_;
    arena::Ref<VehicleModelController> vehicleModelController_;
    arena::Ref<PlayerVehicle> playerVehicle_;
    arena::Ref<arena::ui::MinimapMarker> minimapSpriteRenderer_;
    arena::Ref<arena::ui::OffscreenIndicator> waypointIndicator_;
    arena::Ref<GearLevelManager> gearLevelManager_;
    arena::Ref<IDashState> dash_;
    int expRequiredToNextLevel_ = 0;

    // Level-up steps: while one subtracts, the steps its assignment re-enters are counted
    // instead of nested, so a pickup worth many levels needs no deep call stack. Subscribers
    // of Exp made before the start step see each remainder as nested steps would show it;
    // later ones also see the remainders that nested steps would have superseded.
    bool subtracting_ = false;
    bool reentered_ = false;

    // Keeps the registry entry until the destroy signal; not bound to the object's bag.
    arena::rx::Subscription registration_;
    uint64_t registrationOrder_ = 0;  // ascending with each registration
    bool registered_ = false;
    arena::rx::Subject<int> gearPickup_;
};

}  // namespace GameAssets::Scripts::Car
