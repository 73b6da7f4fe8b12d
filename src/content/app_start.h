#pragma once

// What the three apps (the window, the page and the headless runner) do alike when they start:
// the settings they play on, the scenes with a bot at the wheel when asked, and the sound with
// the player's memory. Each app's main keeps only its platform's side: its options, window or
// page, devices and loop.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "content/game_sound.h"
#include "content/player_bot.h"
#include "game/tuning/settings_file.h"
#include "platform/core/engine.h"
#include "platform/rx/observable.h"
#include "platform/store/store.h"

namespace arena::content {

// The settings an app starts on: a settings file, an overlay of setting fields over it
// (`ApplySettingsOverlay`: the tests' and demos' modes), then the app's own options.
struct AppSettingsDef {
    std::string path;         // the settings file
    std::string overlayPath;  // a file holding a JSON object of setting fields; empty: none
    std::string overlayText;  // such an object as text (the page's query); empty: none
    std::string overlayName = "overlay";  // names overlayText in messages
    int initialGears = -1;                // in place of initialGearAmount when 0 or more
    int aiCount = -1;                     // in place of aiCountToSpawn when 0 or more
};

struct AppSettings {
    std::shared_ptr<const GameAssets::Scripts::GameSettingsNamespace::GameSettings> settings;
    std::string error;            // the reader's line when refused
    bool overlayRefused = false;  // the settings file was read, the overlay was refused

    bool Ok() const { return settings != nullptr; }
};

// Reads the settings file, lays the overlays over it (the file's, then the text's), then sets
// the options' fields. Template names resolve to the game's templates.
AppSettings LoadAppSettings(const AppSettingsDef& def);

struct AppScenesDef {
    // At the wheel of the player's car in every arena; none: the player's controls alone.
    std::optional<BotMode> bot;
    // The app's own work at every scene load, before the bot is seated.
    std::function<void(const SceneLoaded&)> onLoaded;
};

// Registers the menu and arena scenes on `settings` (RegisterScenes), follows every scene load
// as `def` says and loads the main menu (at the start of the next frame). The subscription
// must live as long as the engine steps.
[[nodiscard]] rx::Subscription StartScenes(
    Engine& engine,
    std::shared_ptr<const GameAssets::Scripts::GameSettingsNamespace::GameSettings> settings,
    AppScenesDef def);

struct SoundStartDef {
    // Where the player's name, flag, mute, vibration and best scores are kept.
    std::unique_ptr<store::TextStore> memory;
    bool device = true;   // false: the null backend in place of the sound device
    bool locked = false;  // no sound until the app unlocks the mixer (the page's first gesture)
};

struct SoundStart {
    GameSound& sound;
    double deviceMs = 0;   // opening the device
    double startupMs = 0;  // the sound's own start-up: every buffer synthesised and handed over
};

// Opens the player's memory and the game's sound (synthesised here) over the device, muted as
// the memory says. Call once, before the first scene loads.
SoundStart StartSound(Engine& engine, SoundStartDef def);

}  // namespace arena::content
