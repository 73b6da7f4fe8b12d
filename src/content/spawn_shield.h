#pragma once

// The player's start shield, shown: a glowing disc under the car while nothing can destroy it,
// blinking through its last second and gone when the shield ends.

#include "game/tuning/game_settings.h"
#include "platform/core/engine.h"
#include "platform/render/mesh_renderer.h"

namespace GameAssets::Scripts::Death {
class PlayerDeath;
}

namespace arena::content {

class SpawnShield : public Component {
public:
    // Blinks this many times a second through the shield's last second.
    static constexpr float kBlinkRate = 8.0f;
    static constexpr float kBlinkFrom = 1.0f;

protected:
    void OnStart() override;
    void OnFrame() override;

private:
    Ref<GameAssets::Scripts::Death::PlayerDeath> death_;
    Ref<render::SpriteRenderer> disc_;
    Color colour_;
};

// Adds the shield's disc below `carObject` (the player's car object, next to its PlayerDeath)
// when the settings give the player a start shield; nothing otherwise.
void AddSpawnShield(GameObject& carObject,
                    const GameAssets::Scripts::GameSettingsNamespace::GameSettings& settings);

}  // namespace arena::content
