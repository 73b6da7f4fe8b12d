#pragma once

#include <memory>

#include "game/tuning/vehicle_handling_settings.h"
#include "platform/core/engine.h"

namespace GameAssets::Scripts::GameSettingsNamespace {

// One record of the level table: the car model, size, experience requirement and handling of a
// car standing at that level. Record 0 of the table belongs to level 1.
struct Level {
    arena::TemplateRef vehicleVisual;  // the car model shown at this level
    float vehicleScale = 0;            // uniform local scale of the whole car
    int expRequirement = 0;            // requirement taken over when renewed at this level
    // Shared: several records may name the same handling settings.
    std::shared_ptr<const VehicleHandlingSettings> vehicleSettings;

    const arena::TemplateRef& VehicleVisual() const { return vehicleVisual; }
    float VehicleScale() const { return vehicleScale; }
    int ExpRequirement() const { return expRequirement; }
    const std::shared_ptr<const VehicleHandlingSettings>& VehicleSettings() const {
        return vehicleSettings;
    }
};

}  // namespace GameAssets::Scripts::GameSettingsNamespace
