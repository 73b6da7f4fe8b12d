#pragma once

// Puts the UI toolkit on screen: made once per engine (RequireSystem<UiOverlay>()), it adds a
// renderer overlay that hands the main camera's view-projection to the UI system and draws
// the UI over the 3D scene, every drawn frame.

#include "platform/core/engine.h"

namespace arena::content {

class UiOverlay : public System {
public:
    explicit UiOverlay(Engine& engine);
};

}  // namespace arena::content
