/*
 * Makes one pool-backed spawn function per engine and hands the same shared pointer to every
 * caller.
 */
#include "game/flow/spawn_function.h"

#include "platform/pool/object_pool.h"

namespace GameAssets::Scripts::DI {
namespace {

// Keeps the spawn function for as long as the engine lives.
class SpawnFunctionHolder : public arena::System {
public:
    // The lambda keeps a reference to the engine, not a copy. Whoever holds the shared pointer can
    // outlive the engine, but must not call the function after that.
    explicit SpawnFunctionHolder(arena::Engine& engine)
        : function(std::make_shared<SpawnFunction>(
              [&engine](const arena::TemplateRef& tmpl, arena::Vec3 position,
                        const arena::Quat& rotation) -> arena::GameObject& {
                  return arena::pool::Spawn(engine, tmpl, position, rotation, nullptr);
              })) {}

    std::shared_ptr<SpawnFunction> function;
};

}  // namespace

const std::shared_ptr<SpawnFunction>& PoolSpawnFunction(arena::Engine& engine) {
    return engine.RequireSystem<SpawnFunctionHolder>().function;
}

}  // namespace GameAssets::Scripts::DI
