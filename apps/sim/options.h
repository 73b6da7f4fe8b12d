#pragma once

// Command line of the headless runner.

#include <cstdint>
#include <string>
#include <vector>

#include "game/flow/states.h"

namespace arena::sim {

// A trigger to fire once the game clock reaches `time` seconds.
struct ScheduledTrigger {
    GameAssets::Scripts::GameManagement::StateTriggers trigger{};
    double time = 0;
    std::string text;  // as written on the command line, for messages
};

struct Options {
    std::string settingsPath;
    uint64_t seed = 1;
    double seconds = 10;
    std::vector<ScheduledTrigger> fire;  // in time order
    std::string eventsPath;              // empty: standard output
    bool help = false;
};

struct ParsedOptions {
    Options options;
    std::string error;  // one line; empty when the command line is good
};

ParsedOptions ParseOptions(int argc, const char* const* argv, const std::string& defaultSettings);

// The text of --help.
std::string Usage();

}  // namespace arena::sim
