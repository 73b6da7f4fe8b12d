#pragma once

// Who a car is: its name, its flag and whether it is the player's. Sits on the car's root. The
// AI spawner names a computer car as it creates it (a random entry of the settings' names and
// flags); the player's car takes the profile's name and flag when the arena's scope is built.
// The nameplate shows it; the rules and the logs read it here, never from a label.

#include <string>
#include <string_view>

#include "game/tuning/game_settings.h"
#include "game/tuning/sprite.h"
#include "platform/core/object.h"
#include "platform/rx/subject.h"

namespace arena {
class Random;
}

namespace GameAssets::Scripts::Car {

class CarIdentity : public arena::Component {
public:
    // Shown for a name with nothing visible (an empty profile name).
    static constexpr std::string_view kPlaceholderName = "Player";
    // Longest name kept, in code points (names from the menu are cut shorter by its field).
    static constexpr size_t kMaxNameCodePoints = 32;

    struct Def {
        bool isPlayer = false;
    };

    CarIdentity() = default;
    explicit CarIdentity(const Def& def) : isPlayer_(def.isPlayer) {}

    // The car's name as it is shown (see DisplayName); empty until the car is named.
    const std::string& Name() const { return name_; }
    bool HasName() const { return named_; }
    // The car's flag; unset until the car gets one.
    const Sprite& Flag() const { return flag_; }
    bool HasFlag() const { return flagged_; }
    bool IsPlayer() const { return isPlayer_; }

    void SetName(std::string_view name);
    void SetFlag(Sprite flag);

    // Signals each change of the name or the flag.
    arena::rx::Observable<arena::rx::Unit> ObserveChange() const { return changed_.AsObservable(); }

    // The name and the flag of a computer car: an entry of the settings' Names and one of its
    // flags, each at a random index (the name's drawn first). A list that is empty leaves that
    // part unset; the two numbers are drawn either way.
    struct Draw {
        const std::string* name = nullptr;
        const Sprite* flag = nullptr;
    };
    static Draw DrawFrom(arena::Random& random,
                         const GameSettingsNamespace::GameSettings& settings);
    void Apply(const Draw& draw);

private:
    std::string name_;
    Sprite flag_;
    bool named_ = false;
    bool flagged_ = false;
    bool isPlayer_ = false;
    arena::rx::Subject<arena::rx::Unit> changed_;
};

// The identity on the root of the car that `object` belongs to (the object itself or one of its
// parents), or nullptr.
const CarIdentity* IdentityOf(const arena::GameObject* object);

}  // namespace GameAssets::Scripts::Car
