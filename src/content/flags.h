#pragma once

// Flags drawn in code as RGBA pixel buffers (rows top to bottom) for the UI to upload: simple
// national flags made of stripes, crosses and discs, edges smoothed by supersampling.

#include <cstdint>
#include <string>
#include <vector>

namespace arena::content {

struct FlagImage {
    std::string name;         // "Flag01"...
    std::string displayName;  // "France"...
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;  // width * height * 4
};

int FlagCount();
// The asset name of flag `index` (0-based), as the settings, the profile and the sprite library
// name it: "Flag01" for 0.
std::string FlagName(int index);
// Draws flag `index` (0-based) at the given size.
FlagImage MakeFlag(int index, int width = 96, int height = 64);
// Every flag, in order.
std::vector<FlagImage> MakeFlags(int width = 96, int height = 64);

}  // namespace arena::content
