#pragma once

// A car's nameplate: its level label, name label, flag image and experience bar, filled from
// the car's level, the settings' names and flags, or the player's profile on the player's car.

#include <memory>
#include <string>

#include "game/tuning/game_settings.h"
#include "platform/core/object.h"
#include "platform/ui/image.h"
#include "platform/ui/label.h"

namespace GameAssets::Scripts {

class VehicleUIManager : public arena::Component {
public:
    // Authored with the template; set before the nameplate is created.
    arena::Ref<arena::ui::Label> levelText;
    arena::Ref<arena::ui::Label> nameText;
    arena::Ref<arena::ui::Image> flagImage;
    arena::Ref<arena::ui::Image> expFillerImage;
    std::shared_ptr<const GameSettingsNamespace::GameSettings> gameSettings;
    // Shown for a name with nothing visible (an empty profile name, an empty Names list).
    std::string placeholderName = "Player";
    // Longest name shown, in code points (names from the menu are cut shorter by its field).
    size_t maxNameCodePoints = 32;

    // The current text of the name label.
    std::string NameText() const;
    // Fill := currentXp / expReqToLvUp; a requirement of 0 or less shows an empty bar.
    void UpdateXpBar(int currentXp, int expReqToLvUp);

    // The level label's text for a level: the word small, the number at the label's size.
    static std::string LevelLabel(int level);

protected:
    void OnCreate() override;

private:
    void SetName(std::string_view name);
    void SetFlag(const Sprite& flag);
};

}  // namespace GameAssets::Scripts
