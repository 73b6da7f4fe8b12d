#pragma once

#include "platform/core/object.h"
#include "platform/rx/observable.h"

namespace GameAssets::Scripts {

// What a computer car can chase: a car (level 1 or more) or a gear (level 0). A level below 1
// marks a gear.
class ITargetable {
public:
    virtual ~ITargetable() = default;

    // The target's transform.
    virtual arena::Transform& GetTransform() const = 0;
    // Signals each time the target's scene object is disabled (destroying an active object
    // disables it first).
    virtual arena::rx::Observable<arena::rx::Unit> ObserveDisable() const = 0;
    // The current level.
    virtual int Level() const = 0;
    // The level as a stream (a car: one frame late; a gear: 0 once).
    virtual arena::rx::Observable<int> ObserveLevel() const = 0;
};

}  // namespace GameAssets::Scripts
