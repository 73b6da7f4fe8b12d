#pragma once

// The match statistics on the "GameManager" object of the menu scene: cars destroyed by the
// player, the killer's name and the time alive; reset when the player's car is created.

#include <string>

#include "platform/core/object.h"

namespace GameAssets::Scripts {

class PlayerStats : public arena::Component {
public:
    // Nameplate name of the car that destroyed the player; empty after a reset.
    std::string KillerName;
    // One more car destroyed by the player.
    void IncrementCarKilled();
    // Cars destroyed by the player in this match.
    int CarKilled() const;
    // "Mm Ss" of game time since the last reset: minutes 0 to 59 (whole hours dropped) and
    // seconds 0 to 59, each clock reading rounded to the millisecond first.
    std::string TimeAlive() const;
    // The same span in seconds, to the millisecond.
    double SecondsAlive() const;
    // No cars destroyed, no killer, and the time alive counting from now.
    void ResetStats();

    // The text of TimeAlive for two game clock readings in seconds.
    static std::string FormatTimeAlive(double now, double startOfPlayTime);

private:
    int carKilled_ = 0;
    double startOfPlayTime_ = 0;
};

}  // namespace GameAssets::Scripts
