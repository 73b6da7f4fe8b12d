#include "game/vehicle/gear_level_manager.h"

namespace GameAssets::Scripts {

int GearLevelManager::GearExpWorth() const {
    return 0;
}
void GearLevelManager::ResetGearLevel() {}

}  // namespace GameAssets::Scripts
