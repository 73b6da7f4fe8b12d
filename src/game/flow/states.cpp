/*
 * Turns states and triggers into their names, and a name back into its trigger.
 */
#include "game/flow/states.h"

namespace GameAssets::Scripts::GameManagement {

std::string_view ToString(States state) {
    switch (state) {
        case States::Init:
            return "Init";
        case States::MainMenu:
            return "MainMenu";
        case States::Ingame:
            return "Ingame";
        case States::EndGame:
            return "EndGame";
    }
    // Reached only by a value outside the enum, such as one cast from the integer 9.
    return "?";
}

std::string_view ToString(StateTriggers trigger) {
    switch (trigger) {
        case StateTriggers::StartGame:
            return "StartGame";
        case StateTriggers::FinishGame:
            return "FinishGame";
        case StateTriggers::Respawn:
            return "Respawn";
        case StateTriggers::ToMainMenu:
            return "ToMainMenu";
    }
    return "?";
}

// Compares with ToString, so the spellings live in one place. The match is exact: "startgame"
// gives nullopt. A new trigger has to be added to this list as well as to the switch, or its name
// will not parse.
std::optional<StateTriggers> ParseTrigger(std::string_view name) {
    for (StateTriggers t : {StateTriggers::StartGame, StateTriggers::FinishGame,
                            StateTriggers::Respawn, StateTriggers::ToMainMenu}) {
        if (ToString(t) == name) {
            return t;
        }
    }
    return std::nullopt;
}

}  // namespace GameAssets::Scripts::GameManagement
