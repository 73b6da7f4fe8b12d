#include "game/vehicle/player_vehicle.h"

namespace GameAssets::Scripts::Car {

int PlayerVehicle::Level = 0;

VehicleControls::Dash* PlayerVehicle::GetDash() const {
    return nullptr;
}
VehicleLevelManager* PlayerVehicle::GetVehicleLevelManager() const {
    return nullptr;
}
void PlayerVehicle::SetCameraPosition() {}

}  // namespace GameAssets::Scripts::Car
