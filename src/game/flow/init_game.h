#pragma once

#include "game/flow/game_state.h"
#include "platform/di/container.h"

namespace GameAssets::Scripts::GameManagement {

// Entry point of the application scope: moves the game flow out of Init when started.
class InitGame : public arena::di::IStartable {
public:
    void Inject(const arena::di::Container& container) {
        gameState = &container.Resolve<GameState>();
    }
    void Start() override { gameState->Fire(StateTriggers::ToMainMenu); }

private:
    GameState* gameState = nullptr;
};

}  // namespace GameAssets::Scripts::GameManagement
