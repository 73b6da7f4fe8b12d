#pragma once

// The game flow: one state machine over States and StateTriggers, and the stream of its
// completed transitions. The rest of the game reacts to that stream; it never asks for the
// current state.

#include "game/flow/states.h"
#include "platform/core/engine.h"
#include "platform/di/container.h"
#include "platform/fsm/state_machine.h"
#include "platform/rx/rx.h"

namespace GameAssets::Scripts::GameManagement {

class GameState {
public:
    // Starts in Init. The engine is where the frame-rate cap and the object pools live.
    explicit GameState(arena::Engine& engine);
    // As a container makes it: on the engine the container provides.
    explicit GameState(const arena::di::Container& container)
        : GameState(container.Resolve<arena::Engine>()) {}
    GameState(const GameState&) = delete;
    GameState& operator=(const GameState&) = delete;

    // Hands a trigger to the machine. A trigger fired while another is being processed (from
    // an action or a subscriber of the transition stream) waits until that one is published.
    // A trigger the state does not permit raises arena::fsm::InvalidTransition to the caller
    // and changes nothing; the game only fires triggers where its state permits them.
    void Fire(StateTriggers trigger);

    // Every completed transition; a new subscriber first gets the latest one, if any.
    arena::rx::Observable<Transition> ObserveStateComplete() const;
    // A signal for each transition into Ingame: at once when the latest one led there.
    arena::rx::Observable<arena::rx::Unit> ObserveGameStart() const;

    // True when the current state permits the trigger (for tools; the game never asks).
    bool CanFire(StateTriggers trigger) const;

private:
    using Machine = arena::fsm::StateMachine<States, StateTriggers>;

    static constexpr int kIngameFrameRate = 60;
    static constexpr int kOutOfGameFrameRate = 30;

    arena::Engine& engine_;
    // Created first, so the machine's callback has somewhere to publish.
    arena::rx::ReplaySubject<Transition> transitionCompleted;
    Machine stateMachine;
};

}  // namespace GameAssets::Scripts::GameManagement
