#pragma once

// The game's two scenes as an editor would have authored them: the menu scene "Game" and the
// arena scene "Scene01".

#include <memory>
#include <string_view>

#include "game/flow/game_state.h"
#include "game/tuning/game_settings.h"
#include "platform/core/engine.h"

namespace arena::content {

// Gears the arena's pool is meant for: continuous spawning stops while a batch would pass it.
inline constexpr int kGearPoolCapacity = 260;
// Where the player's car stands when the arena opens.
inline constexpr Vec3 kPlayerStart{0, 0, -6};

// Registers "Game" and "Scene01" with the engine; their objects read these settings.
void RegisterScenes(
    Engine& engine,
    std::shared_ptr<const GameAssets::Scripts::GameSettingsNamespace::GameSettings> settings);

// The game flow of the menu scene loaded now, or nullptr (between scenes, or before the
// menu scene's scope is built).
GameAssets::Scripts::GameManagement::GameState* CurrentGameState(Engine& engine);

// The template that content offers under `name` (car models, the computer car, gear, trap,
// effects, floating number), or nullptr. This is
// how the settings file's template names are resolved.
TemplateRef FindTemplate(std::string_view name);

}  // namespace arena::content
