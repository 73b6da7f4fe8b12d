/*
 * Maps sprite names to drawable pictures in one hash map; FindPicture and Contains both rest on
 * Find, which answers nullptr when there is nothing to show.
 */
#include "game/ui/sprite_library.h"

namespace GameAssets::Scripts::UI {

void SpriteLibrary::Register(std::string name, arena::ui::Sprite picture) {
    pictures_[std::move(name)] = std::move(picture);
}

bool SpriteLibrary::Contains(const Sprite& sprite) const {
    return Find(sprite) != nullptr;
}

const arena::ui::Sprite* SpriteLibrary::Find(const Sprite& sprite) const {
    if (!sprite.IsSet()) {
        return nullptr;
    }
    auto it = pictures_.find(sprite.name);
    // The pointer outlives later registrations, because unordered_map does not move its elements
    // when it grows.
    return it == pictures_.end() ? nullptr : &it->second;
}

const arena::ui::Sprite* FindPicture(const arena::Engine& engine, const Sprite& sprite) {
    const SpriteLibrary* library = engine.GetSystem<SpriteLibrary>();
    return library != nullptr ? library->Find(sprite) : nullptr;
}

}  // namespace GameAssets::Scripts::UI
