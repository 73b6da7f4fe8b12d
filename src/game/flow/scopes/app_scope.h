#pragma once

#include <memory>

#include "game/tuning/game_settings.h"
#include "platform/di/lifetime_scope.h"

namespace GameAssets::Scripts::DI {

// Composition root of the menu scene "Game": the settings, the game flow, the player's profile,
// the menu views and the two entry points. Built anew each time the menu scene is loaded.
class AppScope : public arena::di::LifetimeScope {
public:
    // The settings asset; set by the scene builder before the scope is created.
    std::shared_ptr<const GameSettingsNamespace::GameSettings> gameSettings;

protected:
    void Configure(arena::di::ContainerBuilder& builder) override;
};

}  // namespace GameAssets::Scripts::DI
