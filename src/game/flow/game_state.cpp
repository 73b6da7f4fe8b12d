/*
 * Holds the table of permitted moves in the game flow and does the engine work tied to them, then
 * publishes each completed transition to subscribers. A round goes from MainMenu to Ingame to
 * EndGame, and from there back to either.
 */
#include "game/flow/game_state.h"

#include "platform/pool/object_pool.h"

namespace GameAssets::Scripts::GameManagement {

using namespace arena::rx;

GameState::GameState(arena::Engine& engine)
    : engine_(engine), stateMachine(States::Init, arena::fsm::FiringMode::Queued) {
    stateMachine.Configure(States::Init).Permit(StateTriggers::ToMainMenu, States::MainMenu);
    stateMachine.Configure(States::MainMenu).Permit(StateTriggers::StartGame, States::Ingame);
    // The frame-rate cap follows the match: 60 on entry, 30 on exit. No cap is set here before the
    // first match.
    stateMachine.Configure(States::Ingame)
        .Permit(StateTriggers::FinishGame, States::EndGame)
        .OnEntry([this] { engine_.SetTargetFrameRate(kIngameFrameRate); })
        .OnExit([this] { engine_.SetTargetFrameRate(kOutOfGameFrameRate); });
    // Pooled objects are despawned on entry to EndGame, so a Respawn starts without the last
    // match's objects.
    stateMachine.Configure(States::EndGame)
        .Permit(StateTriggers::ToMainMenu, States::MainMenu)
        .Permit(StateTriggers::Respawn, States::Ingame)
        .OnEntry([this] { arena::pool::DespawnAllPools(engine_); });
    stateMachine.OnTransitionCompleted([this](const Machine::Transition& t) {
        transitionCompleted.OnNext(Transition{t.source, t.destination, t.trigger});
    });
}

void GameState::Fire(StateTriggers trigger) {
    stateMachine.Fire(trigger);
}

Observable<Transition> GameState::ObserveStateComplete() const {
    return transitionCompleted.AsObservable();
}

// Filters on the destination alone, so a Respawn out of EndGame signals just like a StartGame.
Observable<Unit> GameState::ObserveGameStart() const {
    return ObserveStateComplete() |
           Filter([](const Transition& t) { return t.Destination == States::Ingame; }) |
           Map([](const Transition&) { return Unit{}; });
}

bool GameState::CanFire(StateTriggers trigger) const {
    return stateMachine.CanFire(trigger);
}

}  // namespace GameAssets::Scripts::GameManagement
