/*
 * Switches menu panels by closing all three and then opening the one for the state just reached.
 * Inject has to run before OnStart, which dereferences the game state to subscribe; after that,
 * completed transitions drive OnStateChange.
 */
#include "game/ui/ui_navigator.h"

#include "platform/rx/rx.h"

namespace GameAssets::Scripts::UI {

using namespace arena::rx;
using GameManagement::States;

void UINavigator::Inject(const arena::di::Container& container) {
    gameState = &container.Resolve<GameManagement::GameState>();
}

void UINavigator::OnStart() {
    (gameState->ObserveStateComplete() | Subscribe([this](const GameManagement::Transition& t) {
         OnStateChange(t);
     })).AddTo(GetGameObject());
}

void UINavigator::CloseAll() {
    for (const auto* panel : {&mainMenu, &ingameMenu, &endgameMenu}) {
        // An unassigned reference, or one whose object is gone, gives null and is skipped.
        if (arena::GameObject* o = panel->Get()) {
            o->SetActive(false);
        }
    }
}

void UINavigator::OnStateChange(const GameManagement::Transition& transition) {
    CloseAll();
    arena::Ref<arena::GameObject>* panel = nullptr;
    switch (transition.Destination) {
        case States::MainMenu:
            panel = &mainMenu;
            break;
        case States::Ingame:
            panel = &ingameMenu;
            break;
        case States::EndGame:
            panel = &endgameMenu;
            break;
        // Init has no panel, so after CloseAll none of the three is shown.
        case States::Init:
            break;
    }
    if (panel != nullptr) {
        if (arena::GameObject* o = panel->Get()) {
            o->SetActive(true);
        }
    }
}

}  // namespace GameAssets::Scripts::UI
