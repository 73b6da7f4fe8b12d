/*
 * Counts kills and measures the time alive as the game clock minus the reading stored by
 * ResetStats.
 */
#include "game/vehicle/player_stats.h"

#include <cmath>
#include <cstdint>

#include "platform/core/engine.h"

namespace GameAssets::Scripts {

void PlayerStats::IncrementCarKilled() {
    ++carKilled_;
}

int PlayerStats::CarKilled() const {
    return carKilled_;
}

std::string PlayerStats::TimeAlive() const {
    return FormatTimeAlive(GetEngine().Time().time, startOfPlayTime_);
}

double PlayerStats::SecondsAlive() const {
    // Rounds each reading before subtracting, exactly as FormatTimeAlive does, so the number and
    // the text describe the same span.
    const int64_t span =
        std::llround(GetEngine().Time().time * 1000.0) - std::llround(startOfPlayTime_ * 1000.0);
    return span > 0 ? static_cast<double>(span) / 1000.0 : 0.0;
}

void PlayerStats::ResetStats() {
    carKilled_ = 0;
    KillerName.clear();
    startOfPlayTime_ = GetEngine().Time().time;
}

std::string PlayerStats::FormatTimeAlive(double now, double startOfPlayTime) {
    // std::llround rounds halves away from zero.
    int64_t span = std::llround(now * 1000.0) - std::llround(startOfPlayTime * 1000.0);
    if (span < 0) {
        span = 0;
    }
    // A span of 3725400 ms is 3725 whole seconds: 5 seconds, and 62 minutes taken modulo 60, so
    // "2m 5s".
    const int64_t totalSeconds = span / 1000;
    const int64_t seconds = totalSeconds % 60;
    const int64_t minutes = (totalSeconds / 60) % 60;
    return std::to_string(minutes) + "m " + std::to_string(seconds) + "s";
}

}  // namespace GameAssets::Scripts
