#pragma once

// The apps' own pieces of the menu scene, beside the game's screens: the remembered name and
// flag put into the main menu (the name field's initial text and the menu's default flag), the
// sound and vibration switches, the match's pause button with its card and its sound button,
// and the end screen's best time and kills with a "NEW BEST" mark. The headless runner and the
// tests of the game's screens go without them.

#include <string>
#include <string_view>

#include "platform/core/engine.h"

namespace arena::content {

struct AppControlsDef {
    // Vibrates for `ms` milliseconds; unset where the device cannot (no switch is shown then).
    void (*vibrate)(int ms) = nullptr;
};

// Adds the controls to the menu scene just loaded (call from the scene-loaded handler, before
// the scene's first frame). Reads and writes the engine's Memory and GameSound when present.
void AddAppControls(Scene& menuScene, const AppControlsDef& def = {});

// Names of the controls' objects, for the apps' test hooks.
inline constexpr const char* kMenuSoundButton = "SoundSwitch";
inline constexpr const char* kMenuVibrationButton = "VibrationSwitch";
inline constexpr const char* kMatchSoundButton = "MatchSound";
inline constexpr const char* kPauseButton = "Pause";
inline constexpr const char* kResumeButton = "Resume";
inline constexpr const char* kQuitButton = "PauseMenu";
inline constexpr const char* kPauseCard = "PauseCard";
inline constexpr const char* kBestLine = "BestLine";
inline constexpr const char* kNewBestMark = "NewBest";

// The control of that name (one of the above) in the loaded scenes, shown or not; nullptr.
GameObject* FindAppControl(const Engine& engine, std::string_view name);

// The end screen's best line for these bests ("BEST 1m 05s · 3 KILLS").
std::string BestLineText(double bestTimeAlive, int bestKills);

// Whether the match's clock is stopped by the pause button.
bool MatchPaused(const Engine& engine);

}  // namespace arena::content
