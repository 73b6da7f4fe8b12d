#pragma once

// The settings the game ships with (assets/settings.json), for a content test to change: a copy
// of them, or the defaults with a test failure when the file does not load.

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "content/scenes.h"
#include "game/tuning/settings_file.h"

namespace arena::content {

inline std::shared_ptr<GameAssets::Scripts::GameSettingsNamespace::GameSettings>
ShippedSettingsCopy() {
    namespace settings = GameAssets::Scripts::GameSettingsNamespace;
    const char* root = std::getenv("ARENA_SOURCE_DIR");
    const std::string path = std::string(root != nullptr ? root : ".") + "/assets/settings.json";
    auto load = settings::LoadGameSettingsFile(path, FindTemplate);
    EXPECT_TRUE(load.Ok()) << load.error;
    return std::make_shared<settings::GameSettings>(load.Ok() ? *load.settings
                                                              : settings::GameSettings{});
}

}  // namespace arena::content
