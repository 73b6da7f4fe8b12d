#pragma once

// The end screen: who destroyed the player, how long the player lasted and how many cars the
// player destroyed, with a restart and a way back to the main menu.

#include "game/flow/game_state.h"
#include "game/vehicle/player_stats.h"
#include "platform/core/object.h"
#include "platform/di/container.h"
#include "platform/ui/button.h"
#include "platform/ui/label.h"

namespace GameAssets::Scripts::UI {

class EndGameView : public arena::Component {
public:
    // Authored with the scene.
    arena::Ref<arena::ui::Button> mainMenu;
    arena::Ref<arena::ui::Button> restartGame;
    arena::Ref<arena::ui::Label> killerText;
    arena::Ref<arena::ui::Label> timeAliveText;
    arena::Ref<arena::ui::Label> carKilledText;
    arena::Ref<PlayerStats> playerStats;

    void Inject(const arena::di::Container& container);
    // Puts the statistics of the match as they stand into the labels (the screen does it
    // again each time it opens; once the player is destroyed only the time alive moves).
    void ShowStats();

protected:
    void OnStart() override;
    // Each showing of the screen reads the statistics of the match that just ended.
    void OnEnable() override;

private:
    GameManagement::GameState* gameState = nullptr;
};

}  // namespace GameAssets::Scripts::UI
