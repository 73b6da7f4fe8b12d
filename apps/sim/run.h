#pragma once

// Headless matches of the real application: boots the menu scene, runs frames at a fixed
// step of game time, fires the scripted triggers and logs what happens. The runner's main and
// the settings fuzzer share it, so both play the game the same way.

#include <memory>
#include <string>

#include "event_log.h"
#include "game/tuning/game_settings.h"
#include "options.h"

namespace arena::sim {

// The runner's exit status.
enum ExitStatus { kDone = 0, kRefused = 1, kBadInput = 2, kWriteFailed = 3 };

// The game time of one frame.
inline constexpr double kStep = 1.0 / 60.0;

// Runs `options.seconds` of game time (or `options.matches` matches) on `settings`, writing the
// events to `log`. Returns kDone, kRefused when the game refused a trigger, or kWriteFailed as
// soon as a record could not be written; `message` then holds the line to show (without the
// program's name).
int RunMatch(
    const Options& options,
    std::shared_ptr<const GameAssets::Scripts::GameSettingsNamespace::GameSettings> settings,
    EventLog& log, std::string& message);

}  // namespace arena::sim
