#pragma once

// Marks the top of the player's car: publishes the player's level one frame after it changes,
// exposes the player's dash, restarts the match statistics and the gear worth when the car is
// created, and pulls the follow camera back on level-ups.

#include <memory>
#include <string>

#include "game/tuning/game_settings.h"
#include "game/vehicle/car_parts.h"
#include "platform/core/object.h"
#include "platform/rx/reactive_property.h"

namespace arena::di {
class Container;
}
namespace arena::render {
class FollowCamera;
class CameraOffset;
}  // namespace arena::render
namespace GameAssets::Scripts {
class PlayerStats;
class GearLevelManager;
}  // namespace GameAssets::Scripts
namespace GameAssets::Scripts::VehicleControls {
class Dash;
}

namespace GameAssets::Scripts::Car {

class VehicleLevelManager;

class PlayerVehicle : public arena::Component {
public:
    // Values the editor assigns.
    struct Def {
        arena::render::FollowCamera* followCamera = nullptr;  // carries the CameraOffset
        const GameSettingsNamespace::GameSettings& gameSettings;
    };

    explicit PlayerVehicle(const Def& def);

    // Names the car after the player's profile (the car's CarIdentity).
    void Inject(const arena::di::Container& container);

    // The player's level as last published (kept from one match to the next).
    static int Level;
    // The same value as a stream; 0 until the first value arrives.
    arena::rx::ReactiveProperty<int> observePlayerLevel{0};

    // The player car's dash, found at creation. This area knows the dash only by its IDashState
    // face; the callers, above the dash, name its type (the default) and include its header.
    template <class DashType = VehicleControls::Dash>
    DashType* GetDash() const {
        return dynamic_cast<DashType*>(dash_.Get());
    }
    // The player car's level manager, found at creation.
    VehicleLevelManager* GetVehicleLevelManager() const;
    // Pulls the follow camera back by `increaseCameraHeightOnYAxisOnLevelUp` along its view, in
    // `cameraHeightChangeEase` equal steps 0.05 s of game time apart, the first at once.
    void SetCameraPosition();

protected:
    void OnCreate() override;
    void OnStart() override;

private:
    const GameSettingsNamespace::GameSettings& gameSettings;
    arena::Ref<arena::render::FollowCamera> followCamera_;
    arena::Ref<arena::render::CameraOffset> cameraOffset_;
    arena::Ref<PlayerStats> playerStats_;
    arena::Ref<GearLevelManager> gearLevelManager_;
    arena::Ref<VehicleLevelManager> vehicleLevelManager_;
    arena::Ref<IDashState> dash_;
};

}  // namespace GameAssets::Scripts::Car
