#pragma once

// A screen of nameplate-like labels over whatever scene is loaded: four large plates (an
// Arabic, a Devanagari, an emoji and a Latin name), 46 small ones with names in many scripts,
// a leaderboard and a timer. Every `changeEvery` frames ten numbers change (nine levels and
// the timer), so a run shows both the steady frames and the frames that draw new text.

#include "platform/core/engine.h"

namespace arena::content {

struct TextSampleDef {
    int plates = 50;
    int changeEvery = 60;  // frames; 0: nothing changes
};

// Adds the sample's canvas to the engine's active scene.
void AddTextSample(Engine& engine, const TextSampleDef& def = {});

}  // namespace arena::content
