#pragma once

// CONTRACT HEADER: the public face other areas build on. The vehicle engineer owns this file and
// fills in the private part; keep these signatures (or update every caller in the same commit).

#include "platform/core/object.h"
#include "platform/physics/collider.h"
#include "platform/rx/observable.h"

namespace GameAssets::Scripts::Car {

// Swaps a car's visual model (its first child) for the model of a level.
class VehicleModelController : public arena::Component {
public:
    // Requests the model of `level`; of several requests in one frame only the last counts,
    // acted on one frame later.
    void ChangeVehicleModel(int level);
    // Signals one rendered frame after each new model was instantiated.
    arena::rx::Observable<arena::rx::Unit> ObserveModelInstantiation() const;
};

// Marks a car's trigger volume inside each visual model; lives and dies with its model.
class CarTrigger : public arena::Component {
public:
    // Colliders entering / leaving the volume on this object; complete when it is destroyed.
    arena::rx::Observable<arena::physics::Collider*> ObserveTriggerEnter() const;
    arena::rx::Observable<arena::physics::Collider*> ObserveTriggerExit() const;
};

}  // namespace GameAssets::Scripts::Car
