#pragma once

// What the apps remember of the player between visits: the last name typed, the last flag
// chosen, mute, vibration and the best time alive and kills. Kept as a few lines of text in
// a store (a file natively, localStorage in the page); a store that is missing, full or refused
// leaves the defaults and the game plays on; a text that is not ours is ignored and rewritten.
// The game's rules never read this: the apps put the name into the name field's initial text
// and the flag into the menu's default flag.

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/core/engine.h"
#include "platform/store/store.h"

namespace arena::content {

// The main menu's name field cuts at this many code points, the same in every app, at a
// character boundary (ui::CutToLimit: a letter with its marks, an emoji sequence or a flag is
// kept whole or not at all, so a name may end shorter); a remembered name is cut alike.
inline constexpr int kPlayerNameLimit = 16;

struct Preferences {
    std::string name;  // as the name field last ended its edit
    int flag = -1;     // index into the flag choices; -1: the menu's own default
    bool muted = false;
    bool vibration = true;     // where the device can vibrate
    double bestTimeAlive = 0;  // seconds, to the millisecond
    int bestKills = 0;
    bool operator==(const Preferences&) const = default;
};

// The text of a store back into preferences; nullopt when it is not a preferences text at all.
// Fields that are missing or of the wrong kind keep their defaults; the name is cut to the
// field's limit, the flag below 0 or past `flagCount` is dropped.
std::optional<Preferences> ParsePreferences(std::string_view text, int flagCount);
std::string FormatPreferences(const Preferences& preferences);

// The remembered preferences of one engine's apps, over the store the app opens.
class Memory : public System {
public:
    explicit Memory(Engine& /*engine*/) {}

    // Reads the store; a text that does not parse is replaced at once with the defaults.
    void Open(std::unique_ptr<store::TextStore> store, int flagCount);
    const Preferences& Get() const { return preferences_; }

    void SetName(std::string_view name);
    void SetFlag(int flag);
    void SetMuted(bool muted);
    void SetVibration(bool vibration);

    // A finished match: which bests it beat (both kept).
    struct Bests {
        bool time = false;
        bool kills = false;
    };
    Bests RecordMatch(double secondsAlive, int kills);
    // Writes refused by the store since it was opened.
    int FailedWrites() const { return failedWrites_; }

private:
    void Save();

    std::unique_ptr<store::TextStore> store_;
    Preferences preferences_;
    int flagCount_ = 0;
    int failedWrites_ = 0;
};

}  // namespace arena::content
