#pragma once

#include <functional>
#include <memory>

#include "platform/core/engine.h"

namespace GameAssets::Scripts::DI {

// Spawns an object of a template from the object pool at a world position and rotation, with
// no parent, and returns it.
using SpawnFunction =
    std::function<arena::GameObject&(const arena::TemplateRef&, arena::Vec3, const arena::Quat&)>;

// The engine's one spawn function, made on first use and shared by every arena scope.
const std::shared_ptr<SpawnFunction>& PoolSpawnFunction(arena::Engine& engine);

}  // namespace GameAssets::Scripts::DI
