/*
 * Ties scene loading to the game flow: the arena is laid over the menu scene when a match begins,
 * taken away when it ends, and the menu is loaded afresh afterwards. Start uses the game state
 * that Inject stores, so Inject has to run first.
 */
#include "game/flow/game_scene_manager.h"

namespace GameAssets::Scripts::GameManagement {

using namespace arena::rx;

void GameSceneManager::Inject(const arena::di::Container& container) {
    gameState = &container.Resolve<GameState>();
    engine_ = &container.Resolve<arena::Engine>();
}

void GameSceneManager::Start() {
    stateChanges_ = gameState->ObserveStateComplete() |
                    Subscribe([this](const Transition& t) { OnStateChange(t); });
}

void GameSceneManager::OnStateChange(const Transition& transition) {
    if (transition.Destination == States::Ingame) {
        engine_->LoadScene(ArenaScene, arena::LoadMode::Additive);
    } else if (transition.Source == States::EndGame && transition.Destination == States::MainMenu) {
        // Leaving Init also ends in MainMenu but loads nothing, because the source must be
        // EndGame.
        engine_->LoadScene(MenuScene, arena::LoadMode::Single);
    } else if (transition.Source == States::Ingame && transition.Destination == States::EndGame) {
        engine_->UnloadScene(ArenaScene);
    }
}

}  // namespace GameAssets::Scripts::GameManagement
