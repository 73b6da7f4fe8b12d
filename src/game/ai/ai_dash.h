#pragma once

// A computer car's dash without input: each time the gauge fills, the car waits its own random
// delay (drawn once) and dashes; its running dashes are counted against a cap.

#include <memory>

#include "game/tuning/game_settings.h"
#include "platform/core/object.h"

namespace GameAssets::Scripts::VehicleControls {

class Dash;

class AIDash : public arena::Component {
public:
    struct Def {
        const GameSettingsNamespace::GameSettings& gameSettings;
    };

    explicit AIDash(const Def& def) : gameSettings(def.gameSettings) {}

    // Dashes of this car started and not yet finished.
    int DashedAiCount() const { return dashedAiCount_; }
    // The wait after each filling of the gauge, seconds of game time.
    float RandomDelay() const { return delay_; }

protected:
    void OnCreate() override;

private:
    const GameSettingsNamespace::GameSettings& gameSettings;
    void StartRandomDash();

    int dashedAiCount_ = 0;
    float delay_ = 0;
    arena::Ref<Dash> dash_;
};

}  // namespace GameAssets::Scripts::VehicleControls
