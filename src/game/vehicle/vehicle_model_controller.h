#pragma once

// A car's visual model: the controller swaps its first child for the model of a requested
// level, one frame after the request, and announces each new model; the trigger volume that
// every model carries.

#include <memory>

#include "game/tuning/game_settings.h"
#include "platform/core/object.h"
#include "platform/physics/collider.h"
#include "platform/rx/observable.h"
#include "platform/rx/subject.h"
#include "platform/vehicle/vehicle_physics.h"

namespace GameAssets::Scripts::Car {

class VehicleModelController : public arena::Component {
public:
    // Values the editor assigns.
    struct Def {
        const GameSettingsNamespace::GameSettings& gameSettings;
        // The car's physics sphere: models stand at its lowest point.
        arena::physics::SphereCollider* sphereCollider = nullptr;
        arena::vehicle::VehiclePhysics* vehiclePhysics = nullptr;
    };

    explicit VehicleModelController(const Def& def);

    arena::Ref<arena::vehicle::VehiclePhysics> vehiclePhysics;

    // Requests the model of `level`; of several requests in one frame only the last counts,
    // acted on one frame later.
    void ChangeVehicleModel(int level);
    // Signals one rendered frame after each new model was instantiated.
    arena::rx::Observable<arena::rx::Unit> ObserveModelInstantiation() const;
    // The level of each new model, inside the frame it is instantiated in.
    arena::rx::Observable<int> ObserveModelSwap() const { return modelSwap_.AsObservable(); }
    // The controller's world position at the last instantiation.
    arena::Vec3 ModelPos() const { return modelPos_; }

protected:
    void OnCreate() override;

private:
    const GameSettingsNamespace::GameSettings& gameSettings;
    void InstantiateCarVisual(int level);
    void UpdateVehiclePhysics(arena::GameObject& model, int level);

    arena::Ref<arena::physics::SphereCollider> sphereCollider_;
    arena::rx::Subject<arena::rx::Unit> observeModelInstantiation_;
    arena::Vec3 modelPos_{};
    arena::rx::Subject<int> levelChanged_;
    arena::rx::Subject<int> modelSwap_;
};

// Marks a car's trigger volume inside each visual model; lives and dies with its model.
class CarTrigger : public arena::Component {
public:
    // Colliders entering / leaving the volume on this object; complete when it is destroyed.
    arena::rx::Observable<arena::physics::Collider*> ObserveTriggerEnter() const;
    arena::rx::Observable<arena::physics::Collider*> ObserveTriggerExit() const;
};

}  // namespace GameAssets::Scripts::Car
