#pragma once

// Headless matches of the real application: boots the menu scene, runs frames at a fixed
// step of game time, fires the scripted triggers and logs what happens. The runner's main and
// the settings fuzzer share it, so both play the game the same way.

#include <memory>
#include <string>

#include "content/ui_content.h"
#include "event_log.h"
#include "game/tuning/game_settings.h"
#include "options.h"

namespace arena::sim {

// The runner's exit status.
enum ExitStatus { kDone = 0, kRefused = 1, kBadInput = 2, kWriteFailed = 3 };

// The game time of one frame.
inline constexpr double kStep = 1.0 / 60.0;

// What a long run of many matches (the soak) watches and steers; every call is optional.
class RunHooks {
public:
    virtual ~RunHooks() = default;
    // Around each engine step.
    virtual void BeforeStep(Engine& /*engine*/) {}
    virtual void AfterStep(Engine& /*engine*/) {}
    // The frame after the arena of a new match was loaded.
    virtual void MatchStarted(Engine& /*engine*/) {}
    // The end screen of the `played`th match is shown.
    virtual void MatchEnded(Engine& /*engine*/, int /*played*/) {}
    // Before the next match: true to leave by the end screen's main-menu button and start it
    // from the main menu with `input`; false to restart at once.
    virtual bool NextFromMenu(int /*played*/, content::MenuInput& /*input*/) { return false; }
    // The main menu after a match, just before the next one is started from it.
    virtual void MenuShown(Engine& /*engine*/) {}
    // Checked every frame: true ends the run after this frame.
    virtual bool Stop(const Engine& /*engine*/) { return false; }
};

// Runs `options.seconds` of game time (or `options.matches` matches) on `settings`, writing the
// events to `log`. Returns kDone, kRefused when the game refused a trigger, or kWriteFailed as
// soon as a record could not be written; `message` then holds the line to show (without the
// program's name).
int RunMatch(
    const Options& options,
    std::shared_ptr<const GameAssets::Scripts::GameSettingsNamespace::GameSettings> settings,
    EventLog& log, std::string& message, RunHooks* hooks = nullptr);

}  // namespace arena::sim
