/*
 * Fills the end screen with the match statistics and turns its two buttons into state triggers.
 * OnStart binds the clicks once, while OnEnable refreshes the labels at each showing. Only the
 * clicks use gameState, so ShowStats does not depend on Inject.
 */
#include "game/ui/end_game_view.h"

#include <string>

#include "game/flow/constants.h"
#include "platform/rx/rx.h"

namespace GameAssets::Scripts::UI {

using namespace arena::rx;
using GameManagement::StateTriggers;

void EndGameView::Inject(const arena::di::Container& container) {
    gameState = &container.Resolve<GameManagement::GameState>();
}

void EndGameView::OnStart() {
    if (arena::ui::Button* b = mainMenu.Get()) {
        (b->ObserveClick() | Subscribe([this](Unit) {
             gameState->Fire(StateTriggers::ToMainMenu);
         })).AddTo(GetGameObject());
    }
    if (arena::ui::Button* b = restartGame.Get()) {
        (b->ObserveClick() | Subscribe([this](Unit) {
             gameState->Fire(StateTriggers::Respawn);
         })).AddTo(GetGameObject());
    }
}

void EndGameView::OnEnable() {
    ShowStats();
}

void EndGameView::ShowStats() {
    if (!playerStats) {
        // Not wired in the scene: the statistics of the "GameManager" object.
        if (arena::GameObject* manager =
                GetEngine().FindWithTag(GameManagement::Constants::GameManager)) {
            // The found component is kept in playerStats, so later showings can skip the search by
            // tag.
            playerStats = manager->GetComponent<PlayerStats>();
        }
    }
    const PlayerStats* stats = playerStats.Get();
    // Without statistics the labels keep the text they had. Each label is also optional by itself:
    // a missing one does not stop the others.
    if (stats == nullptr) {
        return;
    }
    if (arena::ui::Label* l = killerText.Get()) {
        l->SetPlainText(stats->KillerName);  // a car's name, shown as it is
    }
    if (arena::ui::Label* l = timeAliveText.Get()) {
        l->SetText(stats->TimeAlive());
    }
    if (arena::ui::Label* l = carKilledText.Get()) {
        l->SetText(std::to_string(stats->CarKilled()));
    }
}

}  // namespace GameAssets::Scripts::UI
