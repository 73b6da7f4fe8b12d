#pragma once

// The main menu: the name field, the flag choice and the play button. Writes the name and the
// flag into the player's profile and starts the match.

#include <vector>

#include "game/flow/game_state.h"
#include "game/flow/player.h"
#include "game/tuning/sprite.h"
#include "platform/core/object.h"
#include "platform/di/container.h"
#include "platform/ui/button.h"
#include "platform/ui/input_field.h"

namespace GameAssets::Scripts {

// One flag choice of the flag selection panel: its button and the flag it stands for.
class FlagButton : public arena::Component {
public:
    // Authored with the scene: the button on this object and the flag of its image.
    arena::Ref<arena::ui::Button> button;
    Sprite flagSprite;

    // `flagSprite` at each click of `button`.
    arena::rx::Observable<Sprite> ObserveSelectedFlag() const;
};

namespace UI {

class MainMenuView : public arena::Component {
public:
    // Authored with the scene.
    arena::Ref<arena::ui::InputField> name;
    arena::Ref<arena::ui::Button> playButton;
    arena::Ref<arena::ui::Button> flagButton;
    arena::Ref<arena::GameObject> flagSelectionUI;
    Sprite defaultPlayerFlag;

    void Inject(const arena::di::Container& container);

protected:
    void OnStart() override;

private:
    void SelectFlag(const Sprite& flag);

    GameManagement::Player* player = nullptr;
    GameManagement::GameState* gameState = nullptr;
};

}  // namespace UI
}  // namespace GameAssets::Scripts
