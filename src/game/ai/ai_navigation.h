#pragma once

// A computer car's driving: AIWaypoint holds the car's current target and asks the registry for
// a new one whenever it holds none; AIMovement drives at that target with full turns towards
// its side. Both sit on the car object, next to the level manager and the vehicle physics.

#include <vector>

#include "game/vehicle/i_targetable.h"
#include "platform/core/object.h"
#include "platform/rx/reactive_property.h"
#include "platform/vehicle/vehicle_physics.h"

namespace GameAssets::Scripts {
class AITargetManager;
}
namespace GameAssets::Scripts::Car {
class VehicleLevelManager;
}

namespace GameAssets::Scripts::AI {

class AIWaypoint : public arena::Component {
public:
    // The car's target: the current one at once, then each new one; null while it has none.
    arena::rx::Observable<arena::Ref<ITargetable>> ObserveTargetChange() const {
        return target_.AsObservable();
    }
    ITargetable* Target() const { return target_.Value().Get(); }

protected:
    void OnCreate() override;
    void OnStart() override;

private:
    void FindAndObserveTarget();
    void ObserveTarget(ITargetable& currentTarget);

    arena::rx::ReactiveProperty<arena::Ref<ITargetable>> target_{};
    arena::Ref<Car::VehicleLevelManager> vehicleLevelManager_;
    AITargetManager* aiTargetManager_ = nullptr;
    // The objects this car watches (one watch each, kept until the object is destroyed): a
    // pooled gear chosen again gets no second watch, which would only fire with the first.
    std::vector<const arena::GameObject*> watchedObjects_;
};

class AIMovement : public arena::Component {
public:
    // The turn input towards `target` for a car at `position` heading along `forward`: +1 when
    // the target lies to the right or exactly ahead or behind, -1 to the left (height ignored).
    static int SteerDirection(arena::Vec3 position, arena::Vec3 forward, arena::Vec3 target);

    // The last turn input given.
    int NewDirection() const { return newDirection_; }

protected:
    void OnCreate() override;
    void OnStart() override;

private:
    void GetTarget();
    void MoveToTarget();
    void SteerToWaypoint();
    void SteerVehicle(int direction);

    arena::Ref<AIWaypoint> aiWaypoint_;
    arena::Ref<arena::vehicle::VehiclePhysics> vehiclePhysics_;
    arena::Ref<ITargetable> target_;
    int newDirection_ = 1;
};

}  // namespace GameAssets::Scripts::AI
