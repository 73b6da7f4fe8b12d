#pragma once

#include <memory>

#include "game/input/car_settings.h"
#include "game/input/movement.h"
#include "platform/core/engine.h"

namespace GameAssets::Scripts::Car {

// Turns its own object about its own up axis every frame while steering is on, at the rate
// the last DriftLeft or DriftRight set (0 before either).
class Drift final : public arena::Component {
public:
    // Values the editor assigns.
    struct Def {
        std::shared_ptr<const CarSettings> carSettings;
        Movement* movement = nullptr;
    };

    explicit Drift(const Def& def) : carSettings(def.carSettings), movement(def.movement) {}

    std::shared_ptr<const CarSettings> carSettings;

    bool IsSteering() const { return isSteering; }
    void SetIsSteering(bool on) { isSteering = on; }
    // Turn rate := +steeringSpeed (right) or -steeringSpeed (left), degrees per second.
    void DriftRight() { steering = carSettings->SteeringSpeed(); }
    void DriftLeft() { steering = -carSettings->SteeringSpeed(); }

protected:
    void OnFrame() override;

private:
    [[maybe_unused]] Movement* movement;
    bool isSteering = false;
    float steering = 0;
};

}  // namespace GameAssets::Scripts::Car
