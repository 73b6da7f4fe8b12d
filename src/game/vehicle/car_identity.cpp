/*
 * Holds a car's name and flag and signals both kinds of write through one subject, so a listener
 * rereads both. DrawFrom picks entries without touching a car, and Apply writes them through the
 * same setters, which lets a caller draw and then discard.
 */
#include "game/vehicle/car_identity.h"

#include "game/vehicle/display_name.h"
#include "platform/core/engine.h"

namespace GameAssets::Scripts::Car {

void CarIdentity::SetName(std::string_view name) {
    name_ = DisplayName(name, kPlaceholderName, kMaxNameCodePoints);
    // Set even when DisplayName fell back to the placeholder, so HasName means "was set".
    named_ = true;
    changed_.OnNext(arena::rx::Unit{});
}

void CarIdentity::SetFlag(Sprite flag) {
    flag_ = std::move(flag);
    flagged_ = true;
    changed_.OnNext(arena::rx::Unit{});
}

CarIdentity::Draw CarIdentity::DrawFrom(arena::Random& random,
                                        const GameSettingsNamespace::GameSettings& settings) {
    Draw draw;
    const auto& names = settings.Names;
    const int nameIndex = random.Range(0, static_cast<int>(names.size()));
    if (!names.empty()) {
        // Points into the settings' own list, which must stay alive and unchanged until the Draw
        // is applied.
        draw.name = &names[static_cast<size_t>(nameIndex)];
    }
    const auto& flags = settings.flags;
    const int flagIndex = random.Range(0, static_cast<int>(flags.size()));
    if (!flags.empty()) {
        draw.flag = &flags[static_cast<size_t>(flagIndex)];
    }
    return draw;
}

void CarIdentity::Apply(const Draw& draw) {
    if (draw.name != nullptr) {
        SetName(*draw.name);
    }
    if (draw.flag != nullptr) {
        SetFlag(*draw.flag);
    }
}

const CarIdentity* IdentityOf(const arena::GameObject* object) {
    return object != nullptr ? object->GetComponentInParent<CarIdentity>() : nullptr;
}

}  // namespace GameAssets::Scripts::Car
