/*
 * Registers the objects that live as long as the menu scene's scope: shared flow state and
 * profile, views already present in the scene, and entry points.
 */
#include "game/flow/scopes/app_scope.h"

#include "game/flow/game_scene_manager.h"
#include "game/flow/game_state.h"
#include "game/flow/init_game.h"
#include "game/flow/player.h"
#include "game/ui/dash_button.h"
#include "game/ui/end_game_view.h"
#include "game/ui/leaderboard_view.h"
#include "game/ui/main_menu_view.h"
#include "game/ui/ui_navigator.h"

namespace GameAssets::Scripts::DI {

using GameManagement::GameState;

void AppScope::Configure(arena::di::ContainerBuilder& builder) {
    builder.RegisterSingleton<GameState>();
    builder.RegisterSingleton<GameManagement::Player>();
    builder.RegisterComponentInHierarchy<UI::MainMenuView>();
    builder.RegisterComponentInHierarchy<UI::UINavigator>();
    builder.RegisterComponentInHierarchy<UI::EndGameView>();
    builder.RegisterComponentInHierarchy<UI::LeaderboardView>();
    builder.RegisterComponentInHierarchy<DashButton>();
    // The transition stream replays its latest entry to a new subscriber, so this one receives
    // ToMainMenu even if InitGame fires it first.
    builder.RegisterEntryPoint<GameManagement::GameSceneManager>();
    builder.RegisterEntryPoint<GameManagement::InitGame>();
}

}  // namespace GameAssets::Scripts::DI
