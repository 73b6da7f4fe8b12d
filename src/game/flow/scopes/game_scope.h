#pragma once

#include "platform/di/lifetime_scope.h"

namespace GameAssets::Scripts::DI {

// Composition root of the arena scene "Scene01", a child of the menu scene's AppScope. Built
// at every match, destroyed with the arena.
class GameScope : public arena::di::LifetimeScope {
public:
    GameScope();

protected:
    void Configure(arena::di::ContainerBuilder& builder) override;
};

}  // namespace GameAssets::Scripts::DI
