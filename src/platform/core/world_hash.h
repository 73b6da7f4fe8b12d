#pragma once

// A fingerprint of everything placed in the loaded scenes: every object's name, activity and
// world position, rotation and scale, walked in load and hierarchy order. Two runs of the same
// match with the same seed and steps give the same value; a build whose physics or maths
// differs does not. Meant for determinism checks, not for speed.

#include <cstdint>

namespace arena {

class Engine;

uint64_t WorldHash(const Engine& engine);

}  // namespace arena
