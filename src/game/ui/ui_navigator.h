#pragma once

// Shows the panel of the game state: the main menu, the in-game screen or the end screen,
// exactly one of them after each completed transition.

#include "game/flow/game_state.h"
#include "platform/core/object.h"
#include "platform/di/container.h"

namespace GameAssets::Scripts::UI {

class UINavigator : public arena::Component {
public:
    // Authored with the scene.
    arena::Ref<arena::GameObject> mainMenu;
    arena::Ref<arena::GameObject> ingameMenu;
    arena::Ref<arena::GameObject> endgameMenu;

    void Inject(const arena::di::Container& container);

protected:
    void OnCreate() override { CloseAll(); }
    void OnStart() override;

private:
    void CloseAll();
    void OnStateChange(const GameManagement::Transition& transition);

    GameManagement::GameState* gameState = nullptr;
};

}  // namespace GameAssets::Scripts::UI
