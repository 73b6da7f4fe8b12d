#pragma once

// The player's controls: TouchScreenControls points the player's car where the on-screen
// joystick is pushed (world +z up, +x right) and drives it while the stick is held or always;
// Space starts the dash. VehicleController is the plainer input: drive while held, brake switch.
// DoubleTapHandler starts the dash on two quick taps of its touch area.

#include <memory>

#include "game/tuning/game_settings.h"
#include "platform/core/object.h"
#include "platform/ui/element.h"
#include "platform/vehicle/vehicle_physics.h"

namespace arena::ui {
class Joystick;
}
namespace GameAssets::Scripts::Car {
class PlayerVehicle;
class VehicleLevelManager;
}  // namespace GameAssets::Scripts::Car
namespace GameAssets::Scripts::Death {
class PlayerDeath;
}

namespace GameAssets::Scripts::VehicleControls {

class TouchScreenControls : public arena::Component {
public:
    // Values the editor assigns (playerVehicle by its validation step).
    struct Def {
        arena::vehicle::VehiclePhysics* vehiclePhysics = nullptr;
        const GameSettingsNamespace::GameSettings& gameSettings;
        Car::PlayerVehicle* playerVehicle = nullptr;
    };

    explicit TouchScreenControls(const Def& def);

    float SteeringMultiplier() const { return steeringMultiplier_; }

    // The heading after one physics step of `dt` seconds with the stick at `direction` (y is
    // world +z): part t = dt x multiplier (clamped to 0..1) of the way to the stick's direction;
    // `current` when the stick rests in the centre.
    static arena::Quat SteerTowards(const arena::Quat& current, arena::Vec2 direction, float dt,
                                    float multiplier);

protected:
    // The joystick; the first one in the loaded scenes is found on first use.
    arena::ui::Joystick* Joystick();

    void OnStart() override;
    void OnPhysicsStep() override;

private:
    const GameSettingsNamespace::GameSettings& gameSettings;
    void UpdateSteering();

    arena::Ref<arena::vehicle::VehiclePhysics> vehiclePhysics_;
    arena::Ref<Car::VehicleLevelManager> vehicleLevelManager_;
    arena::Ref<arena::ui::Joystick> joystick_;
    float steeringMultiplier_ = 0;
    arena::Ref<Car::PlayerVehicle> playerVehicle_;
};

class VehicleController : public arena::Component {
public:
    struct Def {
        arena::ui::Joystick* joystick = nullptr;
        arena::vehicle::VehiclePhysics* vehiclePhysics = nullptr;
        bool brake = false;
    };

    VehicleController() = default;
    explicit VehicleController(const Def& def);

    arena::vehicle::VehiclePhysics* VehiclePhysics() const { return vehiclePhysics_.Get(); }
    void SetVehiclePhysics(arena::vehicle::VehiclePhysics* physics) { vehiclePhysics_ = physics; }

protected:
    arena::ui::Joystick* Joystick();
    void OnFrame() override;

private:
    arena::Ref<arena::ui::Joystick> joystick_;
    arena::Ref<arena::vehicle::VehiclePhysics> vehiclePhysics_;
    bool brake_ = false;
};

class DoubleTapHandler : public arena::Component, public arena::ui::PointerHandler {
public:
    struct Def {
        const GameSettingsNamespace::GameSettings& gameSettings;
    };

    explicit DoubleTapHandler(const Def& def) : gameSettings(def.gameSettings) {}

    // A tap on the touch area: the second of two taps closer than doubleTapThreshold starts the
    // player's dash (if the gauge is full) while the player's car lives.
    void OnPointerDown(const arena::ui::PointerEvent& e) override;

    bool IsPlayerAlive() const { return isPlayerAlive_; }

protected:
    void OnCreate() override;
    void OnStart() override;

private:
    const GameSettingsNamespace::GameSettings& gameSettings;
    float doubleTapThreshold_ = 0;
    arena::Ref<Car::PlayerVehicle> playerVehicle_;
    double lastClickTime_ = 0;
    arena::Ref<Death::PlayerDeath> playerDeath_;
    bool isPlayerAlive_ = true;
};

}  // namespace GameAssets::Scripts::VehicleControls
