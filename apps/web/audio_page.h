#pragma once

// The page's sound and memory: the game's sound on emscripten's OpenAL (Web Audio), started
// only by the player's first gesture; the player's preferences in localStorage; vibration
// where the browser has it.

#include "content/app_controls.h"
#include "page.h"
#include "platform/core/engine.h"

namespace arena::web {

// Opens the memory and the sound (synthesised here) and listens for the first gesture. Call
// once, before the first scene loads.
void StartSound(Engine& engine, TestFigures& figures);
// Once a frame: lets sounds play once the page's audio runs, and fills the audio figures.
void UpdateSound(Engine& engine, TestFigures& figures);
// The page hidden: every voice silent at once; shown again: back as it was.
void SilenceSound(Engine& engine, bool hidden);
// The app controls' vibration where the browser can vibrate.
content::AppControlsDef PageControls();

}  // namespace arena::web
