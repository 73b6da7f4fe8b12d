/*
 * Tests a state machine configured by table: permitted triggers per state, entry and exit actions,
 * and callbacks after each completed transition. The fixture builds a four-state flow and records
 * actions in one list and completed transitions in another. Fire runs exit actions, changes the
 * state, runs entry actions and then the callbacks. The main difference under test is what a Fire
 * made from inside that sequence does: queued mode defers it until the current transition is done,
 * immediate mode runs it nested.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/fsm/state_machine.h"

namespace arena::fsm {
namespace {

// The numeric values matter: they match the row and column order of the permit table and appear in
// the exception text, because these enums cannot be streamed.
enum class S : std::int32_t { Init = 0, Menu = 1, Play = 2, End = 3 };
enum class T : std::int32_t { Start = 0, Finish = 1, Again = 2, ToMenu = 3 };

using Machine = StateMachine<S, T>;
using Transition = Machine::Transition;

// The game flow's table, with a log of every action and callback.
class GameFlow : public ::testing::Test {
protected:
    // The firing mode is fixed at construction, so a derived fixture passes it here to reuse the
    // same table.
    explicit GameFlow(FiringMode mode = FiringMode::Queued) : machine(S::Init, mode) {
        machine.Configure(S::Init).Permit(T::ToMenu, S::Menu);
        machine.Configure(S::Menu).Permit(T::Start, S::Play);
        machine.Configure(S::Play)
            .Permit(T::Finish, S::End)
            .OnEntry([this] { log.push_back("enter-play"); })
            .OnExit([this] { log.push_back("exit-play"); });
        machine.Configure(S::End)
            .Permit(T::ToMenu, S::Menu)
            .Permit(T::Again, S::Play)
            .OnEntry([this] { log.push_back("enter-end-1"); })
            .OnEntry([this] { log.push_back("enter-end-2"); });
        // Registered before any callback a test adds, so it runs first and a transition is already
        // in the published list when later callbacks see it.
        machine.OnTransitionCompleted([this](const Transition& t) { published.push_back(t); });
    }

    void Go(std::initializer_list<T> triggers) {
        for (T t : triggers) {
            machine.Fire(t);
        }
    }

    Machine machine;
    std::vector<std::string> log;
    std::vector<Transition> published;
};

TEST_F(GameFlow, PermitTable) {
    // Every (state, trigger) pair: the destination, or none for a rejected trigger.
    const S kStates[] = {S::Init, S::Menu, S::Play, S::End};
    const T kTriggers[] = {T::Start, T::Finish, T::Again, T::ToMenu};
    // Rows are states and columns follow kTriggers. For example expected[3][2] is End on Again,
    // which leads to Play, while expected[3][1] is End on Finish, which is rejected.
    const std::optional<S> expected[4][4] = {
        /* Init */ {std::nullopt, std::nullopt, std::nullopt, S::Menu},
        /* Menu */ {S::Play, std::nullopt, std::nullopt, std::nullopt},
        /* Play */ {std::nullopt, S::End, std::nullopt, std::nullopt},
        /* End  */ {std::nullopt, std::nullopt, S::Play, S::Menu},
    };
    // Paths that reach each state from Init.
    const std::vector<T> reach[4] = {
        {}, {T::ToMenu}, {T::ToMenu, T::Start}, {T::ToMenu, T::Start, T::Finish}};
    for (int s = 0; s < 4; ++s) {
        for (int t = 0; t < 4; ++t) {
            SCOPED_TRACE("state " + std::to_string(s) + " trigger " + std::to_string(t));
            // A fresh machine per pair, since an accepted trigger moves the state and would spoil
            // the next column.
            Machine m(S::Init);
            m.Configure(S::Init).Permit(T::ToMenu, S::Menu);
            m.Configure(S::Menu).Permit(T::Start, S::Play);
            m.Configure(S::Play).Permit(T::Finish, S::End);
            m.Configure(S::End).Permit(T::ToMenu, S::Menu).Permit(T::Again, S::Play);
            for (T step : reach[s]) {
                m.Fire(step);
            }
            ASSERT_EQ(m.State(), kStates[s]);
            // CanFire has to agree with what Fire then does, both for accepted and for rejected
            // triggers.
            EXPECT_EQ(m.CanFire(kTriggers[t]), expected[s][t].has_value());
            if (expected[s][t]) {
                m.Fire(kTriggers[t]);
                EXPECT_EQ(m.State(), *expected[s][t]);
            } else {
                EXPECT_THROW(m.Fire(kTriggers[t]), InvalidTransition);
                EXPECT_EQ(m.State(), kStates[s]);
            }
        }
    }
}

TEST_F(GameFlow, StepsRunExitThenStateThenEntryThenCallbacks) {
    // Configuring a state again adds to what is there. This action runs after the fixture's own
    // exit action, in order of registration.
    machine.Configure(S::Play).OnExit([this] {
        log.push_back(machine.State() == S::Play ? "exit-sees-source" : "exit-sees-other");
    });
    machine.Configure(S::End).OnEntry([this] {
        log.push_back(machine.State() == S::End ? "entry-sees-destination" : "entry-sees-other");
    });
    machine.OnTransitionCompleted([this](const Transition&) { log.push_back("completed"); });
    Go({T::ToMenu, T::Start});
    log.clear();
    machine.Fire(T::Finish);
    // The state changes between exit and entry: exit actions still read Play, entry actions
    // already read End.
    EXPECT_EQ(log,
              (std::vector<std::string>{"exit-play", "exit-sees-source", "enter-end-1",
                                        "enter-end-2", "entry-sees-destination", "completed"}));
    EXPECT_EQ(published.back(), (Transition{S::Play, S::End, T::Finish}));
}

TEST_F(GameFlow, RejectedTriggerChangesNothingAndNamesStateAndTrigger) {
    Go({T::ToMenu, T::Start, T::Finish});
    log.clear();
    published.clear();
    try {
        machine.Fire(T::Finish);
        FAIL() << "expected InvalidTransition";
    } catch (const InvalidTransition& e) {
        // End is 3 and Finish is 1, and both are printed as numbers.
        EXPECT_STREQ(e.what(), "no transition from state 3 on trigger 1");
    }
    EXPECT_EQ(machine.State(), S::End);
    // The rejection comes before any exit action runs, so neither the log nor the published list
    // gains an entry.
    EXPECT_TRUE(log.empty());
    EXPECT_TRUE(published.empty());
    machine.Fire(T::Again);  // still usable
    EXPECT_EQ(machine.State(), S::Play);
}

TEST_F(GameFlow, TriggerFiredByACallbackWaitsUntilEveryCallbackHasRun) {
    std::vector<std::string> order;
    machine.OnTransitionCompleted([&](const Transition& t) {
        order.push_back("first:" + std::to_string(static_cast<int>(t.destination)));
        if (t.destination == S::Menu) {
            // In queued mode this returns as soon as the trigger is stored, so "fired" is logged
            // while the machine is still in Menu.
            machine.Fire(T::Start);
            order.push_back("fired");
        }
    });
    machine.OnTransitionCompleted([&](const Transition& t) {
        order.push_back("second:" + std::to_string(static_cast<int>(t.destination)));
    });
    machine.Fire(T::ToMenu);
    // The second callback hears of Menu (1) before anyone hears of Play (2), so each callback sees
    // transitions in the order they happened.
    EXPECT_EQ(order,
              (std::vector<std::string>{"first:1", "fired", "second:1", "first:2", "second:2"}));
    EXPECT_EQ(machine.State(), S::Play);
}

TEST_F(GameFlow, QueuedTriggersRunInFiringOrderAfterTheCurrentOne) {
    // Entering Play fires Finish and then Again: End, then back into Play (which fires both
    // again, but the second round is stopped by the counter).
    int entries = 0;
    machine.Configure(S::Play).OnEntry([&] {
        if (++entries == 1) {
            machine.Fire(T::Finish);
            machine.Fire(T::Again);
            // The trigger being processed is not counted; only the two waiting ones are.
            EXPECT_EQ(machine.QueuedTriggers(), 2u);
        }
    });
    Go({T::ToMenu, T::Start});
    // Init to Menu, Menu to Play, Play to End and End to Play make four. The last Fire returns
    // only after the queue is empty, so they can be checked right away.
    ASSERT_EQ(published.size(), 4u);
    EXPECT_EQ(published[1], (Transition{S::Menu, S::Play, T::Start}));
    EXPECT_EQ(published[2], (Transition{S::Play, S::End, T::Finish}));
    EXPECT_EQ(published[3], (Transition{S::End, S::Play, T::Again}));
    EXPECT_EQ(machine.State(), S::Play);
    EXPECT_EQ(machine.QueuedTriggers(), 0u);
}

TEST_F(GameFlow, RejectedQueuedTriggerReachesTheOuterCallerAndDropsTheRest) {
    // From Menu, Start leads into Play, whose entry fires Start (not permitted in Play) and
    // then Finish (which would be).
    machine.Configure(S::Play).OnEntry([this] {
        // Neither call throws here, although Start is not permitted in Play: queued triggers are
        // checked when their turn comes.
        machine.Fire(T::Start);
        machine.Fire(T::Finish);
    });
    machine.Fire(T::ToMenu);
    // The exception leaves through the outermost Fire, whose own trigger was valid and had already
    // taken the machine from Menu to Play.
    EXPECT_THROW(machine.Fire(T::Start), InvalidTransition);
    EXPECT_EQ(machine.State(), S::Play);  // the completed transition stands
    EXPECT_EQ(published.back(), (Transition{S::Menu, S::Play, T::Start}));
    EXPECT_EQ(machine.QueuedTriggers(), 0u);  // Finish was dropped
    // Leaving through an exception must also end the processing state. Otherwise this trigger
    // would only be queued and the machine would stay in Play.
    machine.Fire(T::Finish);                  // and the machine takes new triggers
    EXPECT_EQ(machine.State(), S::End);
}

class ImmediateFlow : public GameFlow {
protected:
    // Same table and log as the queued fixture; only the firing mode differs.
    ImmediateFlow() : GameFlow(FiringMode::Immediate) {}
};

TEST_F(ImmediateFlow, TriggerFiredDuringProcessingRunsNestedAtOnce) {
    std::vector<std::string> order;
    machine.OnTransitionCompleted([&](const Transition& t) {
        order.push_back("first:" + std::to_string(static_cast<int>(t.destination)));
        if (t.destination == S::Menu) {
            // Here the whole transition to Play, callbacks included, finishes before Fire returns,
            // so "fired" comes after both reports of state 2.
            machine.Fire(T::Start);
            order.push_back("fired");
        }
    });
    machine.OnTransitionCompleted([&](const Transition& t) {
        order.push_back("second:" + std::to_string(static_cast<int>(t.destination)));
    });
    machine.Fire(T::ToMenu);
    // The second callback is told of Play (2) before Menu (1). By the time it hears of Menu the
    // machine has moved on, so in this mode a callback should rely on the transition it is given
    // and not on the current state.
    EXPECT_EQ(order,
              (std::vector<std::string>{"first:1", "first:2", "second:2", "fired", "second:1"}));
}

TEST(StateMachine, SelfTransitionRunsExitAndEntry) {
    std::vector<std::string> log;
    Machine m(S::Play);
    m.Configure(S::Play)
        .Permit(T::Again, S::Play)
        .OnExit([&] { log.push_back("exit"); })
        .OnEntry([&] { log.push_back("entry"); });
    m.Fire(T::Again);
    // A transition to the same state is a full one: exit and entry actions both run.
    EXPECT_EQ(log, (std::vector<std::string>{"exit", "entry"}));
}

TEST(StateMachine, StreamableValuesAppearInTheMessage) {
    // States and triggers need not be enums. Strings can be streamed, so the message shows their
    // text and not a number.
    StateMachine<std::string, std::string> m("idle");
    m.Configure("idle").Permit("go", "moving");
    try {
        m.Fire("stop");
        FAIL() << "expected InvalidTransition";
    } catch (const std::logic_error& e) {
        EXPECT_STREQ(e.what(), "no transition from state idle on trigger stop");
    }
}

}  // namespace
}  // namespace arena::fsm
