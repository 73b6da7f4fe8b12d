#pragma once

#include <string_view>

#include "game/flow/game_state.h"
#include "platform/di/container.h"

namespace GameAssets::Scripts::GameManagement {

// Entry point of the application scope: loads and unloads the scenes as transitions complete.
class GameSceneManager : public arena::di::IStartable {
public:
    static constexpr std::string_view MenuScene = "Game";
    static constexpr std::string_view ArenaScene = "Scene01";

    void Inject(const arena::di::Container& container);
    // Subscribes to the transition stream for as long as this object lives (the scope's).
    void Start() override;

private:
    void OnStateChange(const Transition& transition);

    GameState* gameState = nullptr;
    arena::Engine* engine_ = nullptr;
    arena::rx::Subscription stateChanges_;
};

}  // namespace GameAssets::Scripts::GameManagement
