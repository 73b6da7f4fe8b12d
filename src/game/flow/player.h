#pragma once

#include <string>

#include "game/tuning/sprite.h"

namespace GameAssets::Scripts::GameManagement {

// The player's profile: one per application scope, empty until the main menu writes it.
class Player {
public:
    const std::string& Name() const { return name_; }
    void SetName(std::string name) { name_ = std::move(name); }
    const Sprite& Flag() const { return flag_; }
    void SetFlag(Sprite flag) { flag_ = std::move(flag); }

private:
    std::string name_;
    Sprite flag_;
};

}  // namespace GameAssets::Scripts::GameManagement
