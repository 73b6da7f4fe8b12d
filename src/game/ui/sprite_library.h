#pragma once

// The pictures the game names: a settings file or a profile holds a Sprite (an asset name such
// as "Flag03"); the content registers the picture of each name here, and the views show the
// registered picture of a name on a UI image. One library per engine.

#include <string>
#include <string_view>
#include <unordered_map>

#include "game/tuning/sprite.h"
#include "platform/core/engine.h"
#include "platform/ui/types.h"

namespace GameAssets::Scripts::UI {

class SpriteLibrary : public arena::System {
public:
    explicit SpriteLibrary(arena::Engine& /*engine*/) {}

    // Registers (or replaces) the picture shown for `name`.
    void Register(std::string name, arena::ui::Sprite picture);
    bool Contains(const Sprite& sprite) const;
    // The picture of a named sprite; nullptr for an unset or unknown name.
    const arena::ui::Sprite* Find(const Sprite& sprite) const;
    size_t Count() const { return pictures_.size(); }

private:
    std::unordered_map<std::string, arena::ui::Sprite> pictures_;
};

// The picture of `sprite` from the engine's library, or nullptr (no library, or an unknown or
// unset name).
const arena::ui::Sprite* FindPicture(const arena::Engine& engine, const Sprite& sprite);

}  // namespace GameAssets::Scripts::UI
