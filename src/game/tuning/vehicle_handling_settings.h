#pragma once

// The handling values a level hands to a car's vehicle physics. The game only stores and passes
// them: they are the vehicle physics' own record (fields, defaults and editing ranges there).

#include "platform/vehicle/handling_settings.h"

namespace GameAssets::Scripts::GameSettingsNamespace {

using VehicleHandlingSettings = arena::vehicle::HandlingSettings;

}  // namespace GameAssets::Scripts::GameSettingsNamespace
