#include "game/ui/vehicle_ui_manager.h"

namespace GameAssets::Scripts {

std::string VehicleUIManager::NameText() const {
    return {};
}

void VehicleUIManager::UpdateXpBar(int currentXp, int expReqToLvUp) {
    (void)currentXp;
    (void)expReqToLvUp;
}

}  // namespace GameAssets::Scripts
