#pragma once

// Reads the game settings, the level table and the handling settings from a JSON file. A file
// that would break the game later is refused here, with one line naming the file, the field
// and the problem, so the game never starts on it. The layout:
//
//   { "settings":         { "<GameSettings field>": value, ... },   // absent fields keep defaults
//     "levels":           [ { "vehicleVisual": "<template>", "vehicleScale": 1,
//                             "expRequirement": 5, "vehicleSettings": "<handling name>" }, ... ],
//     "handlingSettings": { "<handling name>": { "<VehicleHandlingSettings field>": value } } }
//
// Templates are named by template name; colours are [r, g, b, a]; flags are picture names.
// Beyond its type, a value must keep to the rule of its field (SettingsRulesMarkdown lists
// them; assets/README.md carries that list), and no key may appear twice in one object.

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "game/tuning/game_settings.h"

namespace GameAssets::Scripts::GameSettingsNamespace {

// The template of a name, or nullptr when there is none (the name is then refused).
using TemplateResolver = std::function<arena::TemplateRef(std::string_view name)>;

struct SettingsLoad {
    std::shared_ptr<const GameSettings> settings;  // null when the file was refused
    std::string error;                             // "FILE: FIELD: PROBLEM", one line

    bool Ok() const { return settings != nullptr; }
};

// The largest settings file read, in bytes (4 MiB): the shipped file is a few kilobytes, and a
// larger one is refused before it is read, so a wrong path cannot make the game read without
// bound.
inline constexpr std::size_t kMaxSettingsFileBytes = 4u << 20;

// Reads and checks the file at `path`: only a regular file of at most kMaxSettingsFileBytes is
// read (a directory, a pipe or a device is refused before it is opened for reading). Without a
// resolver every template name is accepted and stands for a bare template of that name.
SettingsLoad LoadGameSettingsFile(const std::string& path,
                                  const TemplateResolver& resolveTemplate = {});
// The same for text already read; `fileName` names it in messages.
SettingsLoad ParseGameSettings(std::string_view text, std::string_view fileName,
                               const TemplateResolver& resolveTemplate = {});

// Lays an overlay over settings already read: `text` is a JSON object of `settings` fields,
//
//   { "spawnShieldTime": 0, "chanceOfTargetingVehicle": 100 }
//
// and each field it names takes its value, read and held to the field's rule as in a settings
// file (an unknown field is refused); the rules across fields are then checked on the result.
// The fields it leaves out, the level table and the handling settings stay as in `base`.
// `overlayName` names it in messages. Tests and demos start the apps on an overlay.
SettingsLoad ApplySettingsOverlay(const GameSettings& base, std::string_view text,
                                  std::string_view overlayName,
                                  const TemplateResolver& resolveTemplate = {});
// The same for an overlay file, read as a settings file is.
SettingsLoad LoadSettingsOverlayFile(const GameSettings& base, const std::string& path,
                                     const TemplateResolver& resolveTemplate = {});

// The value rules of every field as a Markdown list and table, for assets/README.md.
std::string SettingsRulesMarkdown();

}  // namespace GameAssets::Scripts::GameSettingsNamespace
