#pragma once

// The registry of what computer cars can chase: every target that enters its trigger volume
// (a sphere over the arena), sorted into gears and cars, until the target is switched off.

#include <memory>
#include <vector>

#include "game/ai/target_list.h"
#include "game/tuning/game_settings.h"
#include "game/vehicle/i_targetable.h"
#include "platform/core/object.h"
#include "platform/physics/collider.h"

namespace GameAssets::Scripts {

class AITargetManager : public arena::Component {
public:
    struct Def {
        const GameSettingsNamespace::GameSettings& gameSettings;
    };

    explicit AITargetManager(const Def& def) : gameSettings(def.gameSettings) {}
    ~AITargetManager() override;

    // The registry created last; null once it is gone.
    static AITargetManager* Instance();

    // A target for a car of `level`: a registered car of lower level with a chance of
    // chanceOfTargetingVehicle percent when there is one (level 2 and above), else a random
    // gear. Null when no gear is registered: the caller asks again later. Entries whose object
    // is gone are dropped first.
    ITargetable* GetTarget(int level);

    // The registered entries (duplicates included), for tests and diagnostics.
    std::vector<arena::Ref<ITargetable>> GearTargets() const { return gearTargets_.Items(); }
    std::vector<arena::Ref<ITargetable>> VehicleTargets() const { return vehicleTargets_.Items(); }

protected:
    void OnCreate() override;

private:
    const GameSettingsNamespace::GameSettings& gameSettings;
    void AddToTargets();
    void AddTargetToCollection(ITargetable& targetable);
    void RemoveOnDisable(ITargetable& targetable);
    ITargetable* GetRandomGear();
    void DropStaleEntries();

    static AITargetManager* instance_;
    AI::TargetList gearTargets_;
    AI::TargetList vehicleTargets_;
    std::vector<ITargetable*> lower_;  // reused by GetTarget
    // Gears registered while switched off, until they leave or go stale.
    std::vector<arena::Ref<ITargetable>> staleCandidates_;
    arena::Ref<arena::physics::SphereCollider> sphereCollider_;
};

}  // namespace GameAssets::Scripts
