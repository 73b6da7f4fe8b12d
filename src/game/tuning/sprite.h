#pragma once

#include <string>

namespace GameAssets::Scripts {

// A picture named by its asset name (a flag, an icon). An empty name is no picture.
struct Sprite {
    std::string name;

    bool IsSet() const { return !name.empty(); }
    bool operator==(const Sprite&) const = default;
};

}  // namespace GameAssets::Scripts
