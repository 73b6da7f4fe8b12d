/*
 * Fills a car's nameplate at creation and keeps its level label current through a subscription to
 * the level manager above it. Name and flag are first drawn at random from the settings, then
 * overwritten from the profile on the player's car, so the order inside OnCreate decides which one
 * stays. Widgets that are not assigned are skipped, and the experience bar moves only when
 * UpdateXpBar is called from outside.
 */
#include "game/ui/vehicle_ui_manager.h"

#include "game/flow/app_scope.h"
#include "game/flow/player.h"
#include "game/ui/display_name.h"
#include "game/ui/sprite_library.h"
#include "game/vehicle/player_vehicle.h"
#include "game/vehicle/vehicle_level_manager.h"
#include "platform/di/lifetime_scope.h"
#include "platform/rx/rx.h"

namespace GameAssets::Scripts {

using namespace arena::rx;

std::string VehicleUIManager::LevelLabel(int level) {
    return "<size=3>LVL </size>" + std::to_string(level);
}

std::string VehicleUIManager::NameText() const {
    const arena::ui::Label* label = nameText.Get();
    return label != nullptr ? label->Text() : std::string();
}

// With 30 of 120 the fill is 0.25; the casts to float keep the division from truncating to 0. A
// ratio above 1 is handed to the image without clamping here.
void VehicleUIManager::UpdateXpBar(int currentXp, int expReqToLvUp) {
    arena::ui::Image* bar = expFillerImage.Get();
    if (bar == nullptr) {
        return;
    }
    // A requirement of 0 (or a broken negative one) has no fraction to show.
    bar->SetFillAmount(
        expReqToLvUp > 0 ? static_cast<float>(currentXp) / static_cast<float>(expReqToLvUp) : 0.0f);
}

void VehicleUIManager::OnCreate() {
    // The level stream runs one frame late, so the label changes a frame after the level itself.
    // Without a level manager above the nameplate the label keeps its authored text.
    if (auto* levelManager = GetGameObject().GetComponentInParent<Car::VehicleLevelManager>()) {
        (levelManager->ObserveLevel() | Subscribe([this](int level) {
             if (arena::ui::Label* label = levelText.Get()) {
                 label->SetText(LevelLabel(level));
             }
         })).AddTo(GetGameObject());
    }
    arena::Random& random = GetEngine().GetRandom();
    // Both draws are made on every car, the player's too, so the sequence of random numbers
    // does not depend on which car is the player's.
    if (gameSettings != nullptr) {
        const auto& names = gameSettings->Names;
        const int nameIndex = random.Range(0, static_cast<int>(names.size()));
        // The index is drawn before this check, so an empty list still makes its call to Range but
        // its index is not used.
        if (!names.empty()) {
            SetName(names[static_cast<size_t>(nameIndex)]);
        }
        const auto& flags = gameSettings->flags;
        const int flagIndex = random.Range(0, static_cast<int>(flags.size()));
        if (!flags.empty()) {
            SetFlag(flags[static_cast<size_t>(flagIndex)]);
        }
    }
    // Has to follow the random choice above, since the profile's name and flag replace it. If the
    // scope is absent or not yet built, the random ones remain.
    if (GetGameObject().GetComponentInParent<Car::PlayerVehicle>() != nullptr) {
        if (auto* scope = arena::di::FindScope<DI::AppScope>(GetEngine());
            scope != nullptr && scope->IsBuilt()) {
            const auto& player = scope->GetContainer().Resolve<GameManagement::Player>();
            SetName(player.Name());
            SetFlag(player.Flag());
        }
    }
}

void VehicleUIManager::SetName(std::string_view name) {
    if (arena::ui::Label* label = nameText.Get()) {
        label->SetPlainText(UI::DisplayName(name, placeholderName, maxNameCodePoints));
    }
}

void VehicleUIManager::SetFlag(const Sprite& flag) {
    arena::ui::Image* image = flagImage.Get();
    if (image == nullptr) {
        return;
    }
    // An unknown or unset flag keeps the template's picture.
    if (const arena::ui::Sprite* picture = UI::FindPicture(GetEngine(), flag)) {
        image->SetSprite(*picture);
    }
}

}  // namespace GameAssets::Scripts
