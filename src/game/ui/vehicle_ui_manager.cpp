/*
 * Fills a car's nameplate from two sources found among its parents: the level stream writes the
 * level label, and the identity's change signal rewrites name and flag. OnCreate makes both
 * subscriptions and ties them to the game object. The experience bar has no subscription here and
 * moves when UpdateXpBar is called. Label and image references are resolved at the moment of use,
 * so a missing one skips just its own update.
 */
#include "game/ui/vehicle_ui_manager.h"

#include "game/ui/sprite_library.h"
#include "game/vehicle/car_identity.h"
#include "game/vehicle/vehicle_level_manager.h"
#include "platform/core/wiring.h"
#include "platform/rx/rx.h"

namespace GameAssets::Scripts {

using namespace arena::rx;
using arena::rx::Unit;

std::string VehicleUIManager::LevelLabel(int level) {
    return "<size=3>LVL </size>" + std::to_string(level);
}

std::string VehicleUIManager::NameText() const {
    const arena::ui::Label* label = nameText.Get();
    return label != nullptr ? label->Text() : std::string();
}

// Both numbers become floats before the division: as ints, 30 of 40 would give 0 instead of 0.75.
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
    if (auto* levelManager = GetGameObject().GetComponentInParent<Car::VehicleLevelManager>()) {
        (levelManager->ObserveLevel() | Subscribe([this](int level) {
             if (arena::ui::Label* label = levelText.Get()) {
                 label->SetText(LevelLabel(level));
             }
         })).AddTo(GetGameObject());
    }
    if (auto* identity = arena::Wired(GetGameObject().GetComponentInParent<Car::CarIdentity>(),
                                      *this, "VehicleUIManager", "the car's CarIdentity")) {
        // Shown once directly because the change signal is a plain Subject, which replays nothing:
        // a name set before this subscription would otherwise stay unseen until the next change.
        ShowIdentity();
        (identity->ObserveChange() | Subscribe([this](Unit) {
             ShowIdentity();
         })).AddTo(GetGameObject());
    }
}

// A car not named yet keeps the template's text and picture.
void VehicleUIManager::ShowIdentity() {
    const auto* identity = GetGameObject().GetComponentInParent<Car::CarIdentity>();
    if (identity == nullptr) {
        return;
    }
    if (identity->HasName()) {
        SetName(identity->Name());
    }
    if (identity->HasFlag()) {
        SetFlag(identity->Flag());
    }
}

void VehicleUIManager::SetName(std::string_view name) {
    if (arena::ui::Label* label = nameText.Get()) {
        // Plain text, unlike the level label, which needs its size tag interpreted.
        label->SetPlainText(std::string(name));  // already in its shown form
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
