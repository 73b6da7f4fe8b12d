/*
 * Applies the stored turn rate, scaled by frame time, while the steering flag is set.
 */
#include "game/input/drift.h"

namespace GameAssets::Scripts::Car {

void Drift::OnFrame() {
    if (isSteering) {
        GetTransform().Rotate(arena::Vec3::Up(), steering * GetEngine().Time().deltaTime,
                              arena::Space::Self);
    }
}

}  // namespace GameAssets::Scripts::Car
