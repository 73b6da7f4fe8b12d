#include "game/vehicle/vehicle_level_manager.h"

#include "platform/rx/operators.h"

namespace GameAssets::Scripts::Car {

namespace {
arena::rx::ReactiveCollection<arena::Ref<VehicleLevelManager>>& Registry() {
    static arena::rx::ReactiveCollection<arena::Ref<VehicleLevelManager>> registry;
    return registry;
}
arena::rx::ReactiveProperty<int>& StubExp() {
    static arena::rx::ReactiveProperty<int> p{0};
    return p;
}
arena::rx::ReactiveProperty<int>& StubLevel() {
    static arena::rx::ReactiveProperty<int> p{1};
    return p;
}
}  // namespace

const arena::rx::ReactiveCollection<arena::Ref<VehicleLevelManager>>&
VehicleLevelManager::ObserveLevelManagers() {
    return Registry();
}
const std::vector<arena::Ref<VehicleLevelManager>>& VehicleLevelManager::LevelManagers() {
    return Registry().Items();
}
bool VehicleLevelManager::IsPlayer() const {
    return false;
}
const arena::rx::ReactiveProperty<int>& VehicleLevelManager::Exp() const {
    return StubExp();
}
const arena::rx::ReactiveProperty<int>& VehicleLevelManager::CarLevel() const {
    return StubLevel();
}
int VehicleLevelManager::ExpRequiredToNextLevel() const {
    return 0;
}
arena::Transform& VehicleLevelManager::GetTransform() const {
    return arena::Component::GetTransform();
}
arena::rx::Observable<arena::rx::Unit> VehicleLevelManager::ObserveDisable() const {
    return GetGameObject().ObserveDisable();
}
int VehicleLevelManager::Level() const {
    return 1;
}
void VehicleLevelManager::SetLevel(int /*level*/) {}
arena::rx::Observable<int> VehicleLevelManager::ObserveLevel() const {
    return arena::rx::Never<int>();
}
arena::rx::Observable<arena::Ref<VehicleLevelManager>>
VehicleLevelManager::ObserveLevelForLeaderboard() {
    return arena::rx::Just(arena::Ref<VehicleLevelManager>(this));
}
void VehicleLevelManager::ResetLevel() {}
void VehicleLevelManager::ScaleUpMaxLevelAI() {}

}  // namespace GameAssets::Scripts::Car
