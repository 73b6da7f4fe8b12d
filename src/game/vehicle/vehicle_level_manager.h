#pragma once

// CONTRACT HEADER: the public face other areas build on. The vehicle engineer owns this file and
// fills in the private part; keep these signatures (or update every caller in the same commit).

#include <memory>
#include <vector>

#include "game/tuning/game_settings.h"
#include "game/vehicle/i_targetable.h"
#include "platform/core/object.h"
#include "platform/rx/reactive_collection.h"
#include "platform/rx/reactive_property.h"

namespace GameAssets::Scripts::Car {

// A car's level and experience, its gear pickups and level-ups, and the registry of live cars.
// One on every car's car object (below the car root).
class VehicleLevelManager : public arena::Component, public ITargetable {
public:
    // Registry of live level managers: from creation until the scene object is destroyed.
    static const arena::rx::ReactiveCollection<arena::Ref<VehicleLevelManager>>&
    ObserveLevelManagers();
    static const std::vector<arena::Ref<VehicleLevelManager>>& LevelManagers();

    bool IsPlayer() const;
    const arena::rx::ReactiveProperty<int>& Exp() const;
    const arena::rx::ReactiveProperty<int>& CarLevel() const;
    int ExpRequiredToNextLevel() const;

    // ITargetable: the car's level face.
    arena::Transform& GetTransform() const override;
    arena::rx::Observable<arena::rx::Unit> ObserveDisable() const override;
    int Level() const override;
    // Assigns CarLevel; after the start step a new value runs the level change step at once.
    void SetLevel(int level);
    // CarLevel delayed by one rendered frame.
    arena::rx::Observable<int> ObserveLevel() const override;

    // This manager, once at subscription and again at each level change (no delay).
    arena::rx::Observable<arena::Ref<VehicleLevelManager>> ObserveLevelForLeaderboard();
    void ResetLevel();
    // Scaling of a computer car created above the level table.
    void ScaleUpMaxLevelAI();
};

}  // namespace GameAssets::Scripts::Car
