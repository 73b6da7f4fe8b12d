#pragma once

// CONTRACT HEADER: the public face other areas build on. The vehicle engineer owns this file and
// fills in the private part; keep these signatures (or update every caller in the same commit).

#include <string>

#include "platform/core/object.h"
#include "platform/rx/reactive_property.h"

namespace GameAssets::Scripts::VehicleControls {
class Dash;
}

namespace GameAssets::Scripts::Car {

class VehicleLevelManager;

// Marks the top of the player's car; publishes the player's level one frame after it changes.
class PlayerVehicle : public arena::Component {
public:
    // The player's level as last published (kept from one match to the next).
    static int Level;
    // The same value as a stream; 0 until the first value arrives.
    arena::rx::ReactiveProperty<int> observePlayerLevel{0};

    VehicleControls::Dash* GetDash() const;
    VehicleLevelManager* GetVehicleLevelManager() const;
    // Pulls the follow camera back one step.
    void SetCameraPosition();
};

}  // namespace GameAssets::Scripts::Car
