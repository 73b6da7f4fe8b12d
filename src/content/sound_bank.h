#pragma once

// The game's sound effects, synthesised at start-up from oscillators, noise and envelopes (no
// sample files): each a short mono buffer normalised to a peak of 1, so that the cue table's
// gains are the mix.

#include <string>
#include <vector>

#include "platform/audio/audio.h"

namespace arena::content {

inline constexpr int kSoundRate = 22050;  // samples a second: effects need no more

struct NamedSound {
    std::string name;
    audio::SoundData data;
};

// Every sound of the game, by the names the cue table plays them by.
std::vector<NamedSound> SynthesiseSounds();

}  // namespace arena::content
