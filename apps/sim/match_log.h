#pragma once

// What a match does, written to the event log: gear pickups, experience and levels, model
// swaps, dashes and traps of every car, and the gear worth ticks. The game logs nothing of its
// own; this listens to the streams its components publish.

#include "event_log.h"
#include "platform/core/engine.h"
#include "platform/rx/observable.h"

namespace arena::sim {

class MatchLog {
public:
    MatchLog(Engine& engine, EventLog& log);
    // A menu scene was loaded: follow its gear worth.
    void OnMenuLoaded();

private:
    Engine& engine_;
    EventLog& log_;
    rx::Subscription cars_;
};

}  // namespace arena::sim
