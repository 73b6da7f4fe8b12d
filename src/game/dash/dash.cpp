#include "game/dash/dash.h"

#include "platform/rx/operators.h"

namespace GameAssets::Scripts::VehicleControls {

arena::rx::Observable<float> Dash::ObservePower() const {
    return arena::rx::Just(1.0f);
}

arena::rx::Observable<arena::rx::Unit> Dash::ObserveStart() const {
    return arena::rx::Never<arena::rx::Unit>();
}

arena::rx::Observable<arena::rx::Unit> Dash::ObserveFinish() const {
    return arena::rx::Never<arena::rx::Unit>();
}

void Dash::StartDash() {}

void TrapOwner::Despawn(arena::rx::Observable<arena::rx::Unit> /*despawnTrigger*/) {}

}  // namespace GameAssets::Scripts::VehicleControls
