#include "game/vehicle/player_stats.h"

namespace GameAssets::Scripts {

void PlayerStats::IncrementCarKilled() {}
int PlayerStats::CarKilled() const {
    return 0;
}
std::string PlayerStats::TimeAlive() const {
    return "0m 0s";
}
void PlayerStats::ResetStats() {}

}  // namespace GameAssets::Scripts
