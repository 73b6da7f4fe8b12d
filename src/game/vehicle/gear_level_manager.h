#pragma once

// The experience one gear gives at this moment of the match, raised at a fixed interval of game
// time; on the "GameManager" object of the menu scene, restarted by the player's car.

#include <memory>

#include "game/tuning/game_settings.h"
#include "platform/core/object.h"
#include "platform/rx/observable.h"
#include "platform/rx/subject.h"

namespace GameAssets::Scripts {

class GearLevelManager : public arena::Component {
public:
    // Values the editor assigns.
    struct Def {
        const GameSettingsNamespace::GameSettings& gameSettings;
    };

    explicit GearLevelManager(const Def& def) : gameSettings(def.gameSettings) {}

    // Experience one gear gives now: 0 until the first reset.
    int GearExpWorth() const;
    // Ends the running interval, puts the worth back to `initialGearLevel` and starts a new
    // interval of `secondsRequiredToIncreaseGearLevel`.
    void ResetGearLevel();
    // The new worth at each interval tick (changed or not), inside the tick.
    arena::rx::Observable<int> ObserveWorthTick() const { return worthTick_.AsObservable(); }

    // One tick of the growth: (worth + increase) x multiplier rounded down, the product in
    // single precision; saturates at the ends of the int range instead of wrapping, and a
    // product that is not a number keeps the worth.
    static int NextWorth(int worth, int increase, float multiplier);

private:
    const GameSettingsNamespace::GameSettings& gameSettings;
    void IncreaseGearLevelByTime();

    int gearExpWorth_ = 0;
    // The running interval; ends with the component (nothing reads a destroyed one's worth).
    arena::rx::Subscription disposableInterval_;
    arena::rx::Subject<int> worthTick_;
};

}  // namespace GameAssets::Scripts
