#pragma once

// A car's dash: the gauge that charges and drains, the boost, the traps dropped at the dash
// marker while a dash runs, and the trap's record of who dropped it.

#include <cstdint>
#include <memory>
#include <string>

#include "game/tuning/game_settings.h"
#include "game/vehicle/car_parts.h"
#include "platform/core/object.h"
#include "platform/rx/reactive_property.h"
#include "platform/rx/subject.h"
#include "platform/vehicle/vehicle_physics.h"

namespace GameAssets::Scripts::Car {
class VehicleModelController;
}

namespace GameAssets::Scripts::VehicleControls {

class DashVisual;

// A car's dash gauge, boost and trap laying.
class Dash : public arena::Component, public Car::IDashState {
public:
    // Values the editor assigns.
    struct Def {
        const GameSettingsNamespace::GameSettings& gameSettings;
    };

    explicit Dash(Def def) : gameSettings(def.gameSettings) {}

    // True while a dash runs.
    arena::rx::ReactiveProperty<bool> hasDashed{false};
    const arena::rx::ReactiveProperty<bool>& DashRunning() const override { return hasDashed; }

    // The gauge (1 = full): its value at once, then each new value.
    arena::rx::Observable<float> ObservePower() const;
    // hasDashed filtered to true / to false.
    arena::rx::Observable<arena::rx::Unit> ObserveStart() const;
    arena::rx::Observable<arena::rx::Unit> ObserveFinish() const;
    // Starts a dash if the gauge is full, else does nothing.
    void StartDash();

    // The gauge now (not clamped: a little above 1 or below 0 at the ends).
    float Power() const { return power_.Value(); }
    // The marker of the model shown, as last found (null before the first model).
    DashVisual* CurrentDashVisual() const { return dashVisual_.Get(); }
    // Every trap this car dropped (a count, for the event log and tests).
    std::uint64_t TrapsLaid() const { return trapsLaid_; }
    // Each trap as it is dropped, inside the frame it is dropped in.
    arena::rx::Observable<arena::GameObject*> ObserveTrapLaid() const {
        return trapLaid_.AsObservable();
    }

protected:
    void OnCreate() override;

private:
    const GameSettingsNamespace::GameSettings& gameSettings;
    bool CanDash() const { return power_.Value() >= 1.0f; }
    void ManagePower();
    void StopDash();
    void StartCreatingTrap();
    void InstantiateTrap(const arena::Ref<arena::GameObject>& owner);

    arena::Ref<arena::vehicle::VehiclePhysics> vehiclePhysics_;
    arena::Ref<Car::VehicleModelController> vehicleModelController_;
    arena::Ref<DashVisual> dashVisual_;
    arena::rx::ReactiveProperty<float> power_{0.0f};
    std::uint64_t trapsLaid_ = 0;
    arena::rx::Subject<arena::GameObject*> trapLaid_;
};

// On every trap: who dropped it, and its return to the pool.
class TrapOwner : public arena::Component {
public:
    // The scene object of the dropping car's level manager.
    arena::Ref<arena::GameObject> Owner;
    // The dropping car's name as its nameplate showed it when the trap was laid: still known
    // after that car is gone.
    std::string OwnerName;
    // Returns the trap to its pool at the first signal of `despawnTrigger`; replaces an earlier
    // one.
    void Despawn(arena::rx::Observable<arena::rx::Unit> despawnTrigger);

private:
    arena::rx::Subscription despawnTimer_;
};

}  // namespace GameAssets::Scripts::VehicleControls
