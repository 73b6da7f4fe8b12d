#include "game/vehicle/vehicle_model_controller.h"

#include "platform/rx/operators.h"

namespace GameAssets::Scripts::Car {

void VehicleModelController::ChangeVehicleModel(int /*level*/) {}
arena::rx::Observable<arena::rx::Unit> VehicleModelController::ObserveModelInstantiation() const {
    return arena::rx::Never<arena::rx::Unit>();
}

arena::rx::Observable<arena::physics::Collider*> CarTrigger::ObserveTriggerEnter() const {
    return arena::rx::Never<arena::physics::Collider*>();
}
arena::rx::Observable<arena::physics::Collider*> CarTrigger::ObserveTriggerExit() const {
    return arena::rx::Never<arena::physics::Collider*>();
}

}  // namespace GameAssets::Scripts::Car
