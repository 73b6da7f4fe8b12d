#include "game/gears/gear_instantiator.h"

#include "platform/rx/operators.h"

namespace GameAssets::Scripts {

arena::Transform& Gear::GetTransform() const {
    return arena::Component::GetTransform();
}

arena::rx::Observable<arena::rx::Unit> Gear::ObserveDisable() const {
    return GetGameObject().ObserveDisable();
}

arena::rx::Observable<int> Gear::ObserveLevel() const {
    return arena::rx::Just(0);
}

namespace {
GearInstantiator* instance = nullptr;
}  // namespace

GearInstantiator* GearInstantiator::Instance() {
    return instance;
}

void GearInstantiator::InstantiateGear(arena::Vec3 /*center*/, float /*radius*/, int /*amount*/) {}

void GearInstantiator::PourGear(arena::Vec3 /*center*/, float /*radius*/, int /*amount*/,
                                int /*spawnAmountPerFrame*/) {}

}  // namespace GameAssets::Scripts
