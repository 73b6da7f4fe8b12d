#pragma once

// A car's nameplate: its level label, name label, flag image and experience bar, filled from
// the car's level and its identity (CarIdentity on the car's root).

#include <string>

#include "game/tuning/sprite.h"
#include "game/vehicle/car_parts.h"
#include "platform/core/object.h"
#include "platform/ui/image.h"
#include "platform/ui/label.h"

namespace GameAssets::Scripts {

class VehicleUIManager : public arena::Component, public Car::INameplate {
public:
    // Authored with the template; set before the nameplate is created.
    arena::Ref<arena::ui::Label> levelText;
    arena::Ref<arena::ui::Label> nameText;
    arena::Ref<arena::ui::Image> flagImage;
    arena::Ref<arena::ui::Image> expFillerImage;

    // The current text of the name label (what the player sees; rules read CarIdentity).
    std::string NameText() const;
    // Fill := currentXp / expReqToLvUp; a requirement of 0 or less shows an empty bar.
    void UpdateXpBar(int currentXp, int expReqToLvUp) override;

    arena::Transform& PlateTransform() const override { return GetTransform(); }
    arena::ui::Label* LevelTextLabel() const override { return levelText.Get(); }
    arena::ui::Label* NameTextLabel() const override { return nameText.Get(); }

    // The level label's text for a level: the word small, the number at the label's size.
    static std::string LevelLabel(int level);

protected:
    void OnCreate() override;

private:
    void ShowIdentity();
    void SetName(std::string_view name);
    void SetFlag(const Sprite& flag);
};

}  // namespace GameAssets::Scripts
