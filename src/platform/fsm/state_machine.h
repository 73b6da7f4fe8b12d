#pragma once

// A finite-state machine over enumerations (or any equality-comparable values) of states and
// triggers.
//
// Firing a trigger, in this order:
//   1. look up (current state, trigger); if it is not permitted, throw InvalidTransition to
//      the caller of Fire with nothing changed, no action run and nothing published;
//   2. run the exit actions of the source state (in the order added);
//   3. make the destination the current state;
//   4. run the entry actions of the destination;
//   5. call the transition-completed callbacks (in the order registered).
//
// Queued mode: a trigger fired while another is being processed (from an action or a
// callback) waits and is processed, in firing order, once the current one has finished
// step 5. If a waiting trigger turns out not to be permitted when its turn comes, the
// InvalidTransition reaches the outermost Fire caller and the triggers still waiting behind
// it are dropped: they were fired on the assumption that the rejected one would happen. The
// machine stays in the state of the last completed transition and accepts new triggers.
// The same holds for an exception thrown by an action or a callback.
//
// Immediate mode: a trigger fired during processing is processed at once, nested inside the
// step that fired it.

#include <concepts>
#include <cstddef>
#include <functional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/base/assert.h"

namespace arena::fsm {

enum class FiringMode { Queued, Immediate };

// A trigger that the current state does not permit.
class InvalidTransition : public std::logic_error {
public:
    using std::logic_error::logic_error;
    ~InvalidTransition() override;
};

namespace detail {

// Streamable values print as such, enumerations as their number.
template <class V>
std::string Describe(const V& value) {
    if constexpr (requires(std::ostream & os) { os << value; }) {
        std::ostringstream os;
        os << value;
        return os.str();
    } else if constexpr (std::is_enum_v<V>) {
        return std::to_string(
            static_cast<long long>(static_cast<std::underlying_type_t<V>>(value)));
    } else {
        return "(unprintable)";
    }
}

}  // namespace detail

template <class TState, class TTrigger>
requires std::equality_comparable<TState> && std::equality_comparable<TTrigger>
class StateMachine {
public:
    using StateType = TState;
    using TriggerType = TTrigger;

    struct Transition {
        TState source;
        TState destination;
        TTrigger trigger;
        friend bool operator==(const Transition&, const Transition&) = default;
    };

    using Action = std::function<void()>;
    using TransitionCallback = std::function<void(const Transition&)>;

    // Configuration of one state; every call returns the configuration for chaining.
    class StateConfig {
    public:
        // Firing `trigger` in this state leads to `destination` (which may be this state:
        // then its exit and entry actions run).
        StateConfig& Permit(TTrigger trigger, TState destination) {
            Data& data = machine_->DataOf(state_);
            for (const auto& permit : data.permits) {
                ARENA_ASSERT(!(permit.first == trigger),
                             "a trigger is permitted twice in the same state");
            }
            data.permits.emplace_back(std::move(trigger), std::move(destination));
            return *this;
        }
        StateConfig& OnEntry(Action action) {
            ARENA_ASSERT(action != nullptr, "OnEntry needs an action");
            machine_->DataOf(state_).entry.push_back(std::move(action));
            return *this;
        }
        StateConfig& OnExit(Action action) {
            ARENA_ASSERT(action != nullptr, "OnExit needs an action");
            machine_->DataOf(state_).exit.push_back(std::move(action));
            return *this;
        }

    private:
        friend class StateMachine;
        StateConfig(StateMachine& machine, TState state)
            : machine_(&machine), state_(std::move(state)) {}
        StateMachine* machine_;
        TState state_;
    };

    explicit StateMachine(TState initial, FiringMode mode = FiringMode::Queued)
        : current_(std::move(initial)), mode_(mode) {}
    StateMachine(const StateMachine&) = delete;
    StateMachine& operator=(const StateMachine&) = delete;

    StateConfig Configure(TState state) {
        DataOf(state);
        return StateConfig(*this, std::move(state));
    }

    void OnTransitionCompleted(TransitionCallback callback) {
        ARENA_ASSERT(callback != nullptr, "OnTransitionCompleted needs a callback");
        completed_.push_back(std::move(callback));
    }

    // Fires a trigger (see the top of this file). Throws InvalidTransition when the trigger
    // is not permitted in the state it meets.
    void Fire(TTrigger trigger) {
        if (processing_ && mode_ == FiringMode::Queued) {
            queue_.push_back(std::move(trigger));
            return;
        }
        if (processing_) {
            Process(trigger);  // immediate mode, nested
            return;
        }
        struct ProcessingScope {
            explicit ProcessingScope(StateMachine& m) : machine(m) { machine.processing_ = true; }
            ~ProcessingScope() {
                machine.processing_ = false;
                machine.queue_.clear();  // emptied by the loop unless something threw
                machine.next_ = 0;
            }
            ProcessingScope(const ProcessingScope&) = delete;
            ProcessingScope& operator=(const ProcessingScope&) = delete;
            StateMachine& machine;
        } scope(*this);

        Process(trigger);
        while (next_ < queue_.size()) {
            const TTrigger queued = queue_[next_++];
            Process(queued);
        }
    }

    const TState& State() const { return current_; }

    bool CanFire(const TTrigger& trigger) const { return Find(current_, trigger) != nullptr; }

    // Number of triggers waiting behind the one being processed (queued mode).
    std::size_t QueuedTriggers() const { return queue_.size() - next_; }

private:
    struct Data {
        TState state;
        std::vector<std::pair<TTrigger, TState>> permits;
        std::vector<Action> entry;
        std::vector<Action> exit;
    };

    Data& DataOf(const TState& state) {
        for (Data& data : states_) {
            if (data.state == state) {
                return data;
            }
        }
        states_.push_back(Data{state, {}, {}, {}});
        return states_.back();
    }

    const Data* FindData(const TState& state) const {
        for (const Data& data : states_) {
            if (data.state == state) {
                return &data;
            }
        }
        return nullptr;
    }

    const TState* Find(const TState& state, const TTrigger& trigger) const {
        const Data* data = FindData(state);
        if (data == nullptr) {
            return nullptr;
        }
        for (const auto& permit : data->permits) {
            if (permit.first == trigger) {
                return &permit.second;
            }
        }
        return nullptr;
    }

    void Process(const TTrigger& trigger) {
        const TState* destination = Find(current_, trigger);
        if (destination == nullptr) {
            throw InvalidTransition("no transition from state " + detail::Describe(current_) +
                                    " on trigger " + detail::Describe(trigger));
        }
        // Copies: actions may configure the machine, which may move its tables.
        const Transition transition{current_, *destination, trigger};
        RunActions(transition.source, &Data::exit);
        current_ = transition.destination;
        RunActions(transition.destination, &Data::entry);
        for (std::size_t i = 0; i < completed_.size(); ++i) {
            const TransitionCallback callback = completed_[i];
            callback(transition);
        }
    }

    void RunActions(const TState& state, std::vector<Action> Data::*which) {
        for (std::size_t i = 0;; ++i) {
            const Data* data = FindData(state);
            if (data == nullptr || i >= (data->*which).size()) {
                return;
            }
            const Action action = (data->*which)[i];
            action();
        }
    }

    std::vector<Data> states_;
    std::vector<TransitionCallback> completed_;
    std::vector<TTrigger> queue_;
    std::size_t next_ = 0;
    TState current_;
    FiringMode mode_;
    bool processing_ = false;
};

}  // namespace arena::fsm
