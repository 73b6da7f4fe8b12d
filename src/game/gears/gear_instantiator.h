#pragma once

// Gear pickups and the arena's gear spawner: the initial scatter, the batches at a fixed rate
// while the gear pool has room, and the jumping pour out of a destroyed car.

#include <memory>

#include "game/tuning/game_settings.h"
#include "game/vehicle/i_targetable.h"
#include "platform/core/object.h"
#include "platform/pool/object_pool.h"
#include "platform/tween/tween.h"

namespace GameAssets::Scripts {

// A gear pickup: a level-0 target.
class Gear : public arena::Component, public ITargetable {
public:
    arena::Transform& GetTransform() const override;
    arena::rx::Observable<arena::rx::Unit> ObserveDisable() const override;
    int Level() const override { return 0; }
    arena::rx::Observable<int> ObserveLevel() const override;

    // Jumps the gear to `target`. A gear that leaves the play field (back to its pool) stops
    // jumping at once, so it never moves while it waits in the pool or after it is reused.
    void Jump(arena::Vec3 target, float power, int jumps, float duration);
    bool IsJumping() const { return jump_.IsActive(); }

protected:
    void OnDisable() override;

private:
    arena::tween::Handle jump_;
};

// The arena's gear spawner.
class GearInstantiator : public arena::Component {
public:
    // The tag of the object that carries the gear pool.
    static constexpr const char* GearPoolTag = "GearPool";

    // Values the editor assigns.
    struct Def {
        arena::TemplateRef gearTemplate;
        const GameSettingsNamespace::GameSettings& gameSettings;
    };

    explicit GearInstantiator(Def def)
        : gearTemplate(std::move(def.gearTemplate)), gameSettings(def.gameSettings) {}
    ~GearInstantiator() override;

    arena::TemplateRef gearTemplate;

    // The spawner created last.
    static GearInstantiator* Instance();
    void InstantiateGear(arena::Vec3 center, float radius, int amount);
    void PourGear(arena::Vec3 center, float radius, int amount, int spawnAmountPerFrame);

    // The pool found at creation (the one on the object tagged "GearPool").
    arena::pool::ObjectPool* GearPool() const { return gearPool_.Get(); }

protected:
    void OnCreate() override;
    void OnStart() override;
    void OnDestroy() override;

private:
    const GameSettingsNamespace::GameSettings& gameSettings;
    void StartGearInstantiation();
    arena::Quat SpawnRotation();
    arena::Vec3 RandomOffset(float radius);

    arena::Ref<arena::pool::ObjectPool> gearPool_;
};

}  // namespace GameAssets::Scripts
