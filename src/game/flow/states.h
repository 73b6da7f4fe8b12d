#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace GameAssets::Scripts::GameManagement {

enum class States : int32_t {
    Init = 0,      // application just started
    MainMenu = 1,  // main menu shown, no match
    Ingame = 2,    // a match runs; the arena scene is loaded
    EndGame = 3,   // the player's car was destroyed; end screen shown
};

enum class StateTriggers : int32_t {
    StartGame = 0,
    FinishGame = 1,
    Respawn = 2,
    ToMainMenu = 3,
};

// One completed transition of the game flow.
struct Transition {
    States Source = States::Init;
    States Destination = States::Init;
    StateTriggers Trigger = StateTriggers::StartGame;

    bool operator==(const Transition&) const = default;
};

std::string_view ToString(States state);
std::string_view ToString(StateTriggers trigger);
// The trigger of that exact name ("StartGame"), if any.
std::optional<StateTriggers> ParseTrigger(std::string_view name);

}  // namespace GameAssets::Scripts::GameManagement
