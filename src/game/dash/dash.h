#pragma once

// CONTRACT HEADER: the public face other areas build on. The dash engineer owns this file and
// fills in the private part; keep these signatures (or update every caller in the same commit).

#include "platform/core/object.h"
#include "platform/rx/reactive_property.h"

namespace GameAssets::Scripts::VehicleControls {

// A car's dash gauge, boost and trap laying.
class Dash : public arena::Component {
public:
    // True while a dash runs.
    arena::rx::ReactiveProperty<bool> hasDashed{false};

    // The gauge (1 = full): its value at once, then each new value.
    arena::rx::Observable<float> ObservePower() const;
    // hasDashed filtered to true / to false.
    arena::rx::Observable<arena::rx::Unit> ObserveStart() const;
    arena::rx::Observable<arena::rx::Unit> ObserveFinish() const;
    // Starts a dash if the gauge is full, else does nothing.
    void StartDash();
};

// On every trap: who dropped it, and its return to the pool.
class TrapOwner : public arena::Component {
public:
    // The scene object of the dropping car's level manager.
    arena::Ref<arena::GameObject> Owner;
    // Returns the trap to its pool at the first signal of `despawnTrigger`; replaces an earlier
    // one.
    void Despawn(arena::rx::Observable<arena::rx::Unit> despawnTrigger);
};

}  // namespace GameAssets::Scripts::VehicleControls
