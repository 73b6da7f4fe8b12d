#pragma once

// CONTRACT HEADER: the public face other areas build on. The gears engineer owns this file and
// fills in the private part; keep these signatures (or update every caller in the same commit).

#include "game/vehicle/i_targetable.h"
#include "platform/core/object.h"

namespace GameAssets::Scripts {

// A gear pickup: a level-0 target.
class Gear : public arena::Component, public ITargetable {
public:
    arena::Transform& GetTransform() const override;
    arena::rx::Observable<arena::rx::Unit> ObserveDisable() const override;
    int Level() const override { return 0; }
    arena::rx::Observable<int> ObserveLevel() const override;
};

// The arena's gear spawner.
class GearInstantiator : public arena::Component {
public:
    // The spawner created last.
    static GearInstantiator* Instance();
    void InstantiateGear(arena::Vec3 center, float radius, int amount);
    void PourGear(arena::Vec3 center, float radius, int amount, int spawnAmountPerFrame);
};

}  // namespace GameAssets::Scripts
