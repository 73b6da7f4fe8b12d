#pragma once

// The smoke scene's screen: a joystick over the lower part of the screen that steers the car,
// a dash button with a radial cooldown ring, a title card with a gear counter, a minimap, and
// a nameplate (level, name, flag, experience bar) over the car.

#include "platform/core/engine.h"

namespace arena::content {

void BuildSmokeHud(Scene& scene, GameObject& car);

}  // namespace arena::content
