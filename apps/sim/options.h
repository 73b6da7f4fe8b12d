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
    std::string overlayPath;  // setting fields laid over the settings (JSON); empty: none
    uint64_t seed = 1;
    double seconds = 10;
    std::vector<ScheduledTrigger> fire;  // in time order
    std::string eventsPath;              // empty: standard output
    // Typed into the main menu's name field before Play (unset: the field's initial text).
    bool nameGiven = false;
    std::string name;
    int flag = -1;  // the flag choice tapped before Play, from 0; -1: the default flag
    // Who drives the player's car: "hunter" (the fighting bot), "gears" (the gear seeker) or
    // "none" (the controls alone: always accelerate, no steering).
    std::string bot = "hunter";
    // Matches to play: the first starts at 1 s unless --fire starts one, each later one by
    // Respawn once the end screen is shown; the run ends with the last one. 0: --seconds.
    int matches = 0;
    // Build every frame's picture as a screen would (the renderer headless: the cameras'
    // geometry and the UI's draw list); off, a frame builds only what the game's logic reads.
    bool draw = false;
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
