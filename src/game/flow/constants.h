#pragma once

#include <string_view>

namespace GameAssets::Scripts::GameManagement {

// Tags of the scene objects the game looks up.
class Constants {
public:
    Constants() = delete;

    static constexpr std::string_view VehicleTag = "Vehicle";  // collider objects of every car
    static constexpr std::string_view TrapTag = "Trap";        // collider object of every trap
    static constexpr std::string_view GearTag = "Gear";        // collider object of every gear
    // The menu scene's object with the match statistics and the gear worth.
    static constexpr std::string_view GameManager = "GameManager";
};

}  // namespace GameAssets::Scripts::GameManagement
