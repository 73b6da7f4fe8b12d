#pragma once

// The game's screens as an editor would have authored them: the flag pictures, the nameplate
// over every car, and the menu scene's three panels (main menu with its flag selection, the
// in-game screen with the leaderboard, joystick and dash controls, and the end screen).

#include <memory>
#include <string>

#include "game/tuning/game_settings.h"
#include "platform/core/engine.h"

namespace arena::content {

// Registers the picture of every flag (named "Flag01"...) with the engine's sprite library.
// Idempotent; the menu and nameplate builders call it.
void RegisterFlagSprites(Engine& engine);

// The nameplate of a car: a world-space panel under `carObject` (the object of the car's level
// manager) whose first child is the plate's rectangle, with the level, the name, the flag and
// the experience bar, filled by a VehicleUIManager on the returned root.
// It shows the car's CarIdentity.
GameObject& BuildNameplate(GameObject& carObject);

// The end screen's card, with the match's rows and how it ended; from kEndCardFreeTop units
// below its top to its bottom it holds nothing, for the apps' lines (the bests).
inline constexpr const char* kEndCard = "EndCard";
inline constexpr float kEndCardFreeTop = 496;

// The end card of an end-screen panel's safe area, or null where the panel has none.
GameObject* FindEndCard(GameObject& safe);

// The menu scene's screen canvas with its three panels, the navigator and the five views. The
// scene's "GameManager" object (with its PlayerStats) must exist already.
void BuildMenuPanels(Scene& scene);

// The part of the screen kept clear of notches and home bars, in screen pixels from each edge.
// The browser app sets it from the page's safe-area insets; zero elsewhere.
struct SafeAreaInsets {
    float left = 0, top = 0, right = 0, bottom = 0;
};
void SetSafeAreaInsets(Engine& engine, const SafeAreaInsets& insets);

// Name field, flag choices and play button of the main menu, as a player would use them: the
// shown main menu must be up. Used by the headless sim for its --name and --flag options.
struct MenuInput {
    bool setName = false;
    std::string name;
    int flag = -1;  // index into the flag choices; -1 keeps the default
};
// Types the name (ends the edit), opens the flag panel and taps the flag, then taps Play.
// False when the main menu is not shown or the flag index has no choice.
bool PlayFromMainMenu(Engine& engine, const MenuInput& input);

// Taps the end screen's restart (or main-menu) button; false when the end screen is not shown.
bool PressEndScreenButton(Engine& engine, bool restart);

// The end screen's three texts as shown (empty when the screen was never shown).
struct EndScreenTexts {
    std::string killer, timeAlive, carsKilled;
};
EndScreenTexts ReadEndScreen(const Engine& engine);

}  // namespace arena::content
