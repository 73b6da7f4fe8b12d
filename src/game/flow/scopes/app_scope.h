#pragma once

#include "platform/di/lifetime_scope.h"

namespace GameAssets::Scripts::DI {

// Composition root of the menu scene "Game": the game flow, the player's profile, the menu
// views and the two entry points. Built anew each time the menu scene is loaded. The settings
// do not pass through it: the scene builders hand them to each component's definition.
class AppScope : public arena::di::LifetimeScope {
protected:
    void Configure(arena::di::ContainerBuilder& builder) override;
};

}  // namespace GameAssets::Scripts::DI
