#pragma once

// The fight, written to the event log: every death with its victim, killer, cause and both
// levels, the player's kills, the computer cars spawned and replaced, and one summary record
// per match (time alive, kills, top level, killer and cause).

#include <cstdint>
#include <string>

#include "event_log.h"
#include "platform/core/engine.h"
#include "platform/rx/observable.h"

namespace arena::sim {

class CombatLog {
public:
    CombatLog(Engine& engine, EventLog& log, uint64_t seed);
    // The arena was loaded: a match begins; follow its spawner.
    void OnArenaLoaded();
    // The match reached the end screen: writes its summary. Returns the number of matches
    // summed up so far.
    int OnMatchEnded();

private:
    void OnCarCreated(GameObject& carObject);

    Engine& engine_;
    EventLog& log_;
    uint64_t seed_;
    rx::Subscription cars_;
    int matches_ = 0;
    double matchStart_ = 0;
    double deathTime_ = -1;
    int kills_ = 0;
    int topLevel_ = 1;
    std::string killer_;
    std::string cause_;
};

}  // namespace arena::sim
