#pragma once

// The game's screens and the page: the safe-area insets of the page (notches, home bars) handed
// to the screens' layout, and, for the browser tests, `window.arenaScreens`: where the screens'
// buttons are and what their texts say, written each frame once the page asks for it.

#include "platform/core/engine.h"

namespace arena::web {

// Reads the page's safe-area insets (CSS env(safe-area-inset-*), minus the part of each edge the
// canvas does not reach) in drawing-buffer pixels and hands them to the screens. Once a frame.
void UpdateSafeArea(Engine& engine);

// Writes `window.arenaScreens` while `window.arenaScreensWanted` is set: the panel shown, the
// rectangles of the buttons, the name field and the joystick's zone (CSS pixels from the
// canvas's top-left corner, `ratio` drawing-buffer pixels each), the profile, the nameplate's
// name, the leaderboard, the dash button and the end screen's texts, and the heap in use.
void PublishScreens(Engine& engine, float ratio);

}  // namespace arena::web
