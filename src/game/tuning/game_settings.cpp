#include "game/tuning/game_settings.h"

#include <cstdint>

#include "platform/base/assert.h"

namespace GameAssets::Scripts::GameSettingsNamespace {
namespace {

// A value at level 1, lowered per level above it, never below the bound (which does not apply
// at level 1 itself).
float DecreasingByLevel(int level, float atLevelOne, float decreasePerLevel, float lowerBound) {
    if (level == 1) {
        return atLevelOne;
    }
    float v = atLevelOne - decreasePerLevel * static_cast<float>(level - 1);
    return v > lowerBound ? v : lowerBound;
}

}  // namespace

std::vector<std::string> DefaultNames() {
    return {"Joe",     "Samuel",    "Mike",   "Ping Pong", "Nightmare", "The Hawk",
            "Spud",    "The Chief", "Chef",   "Shogun",    "Bones",     "Billy",
            "Charlie", "Tiger",     "Karl",   "Melisa",    "Charles",   "Countess",
            "Crusher", "Doom",      "Ranger", "Morris",    "Lab Rat",   "Sprocket",
            "Nitro",   "Blaze",     "Widget", "Rusty",     "Maverick",  "Turbo Tess"};
}

const Level& GameSettings::GetLevel(int index) const {
    ARENA_ASSERT(!levels.empty(), "GetLevel needs a level table with at least one record");
    int n = static_cast<int>(levels.size());
    int i = index - 1;
    if (i < 0) {
        i = 0;
    } else if (i > n - 1) {
        i = n - 1;
    }
    return levels[static_cast<size_t>(i)];
}

int GameSettings::CalculateGearAmountToPour(int level) const {
    if (level < 2) {
        return 1;
    }
    // A car above the table pours as a car of the last record, as the radius is counted: cars
    // keep levelling past the table, and a pour growing with them filled the arena with
    // thousands of gears in one long match.
    const int n = TotalModelCount();
    if (n > 0 && level > n) {
        level = n;
    }
    // 32-bit arithmetic that wraps on overflow, like the rest of the integer settings.
    uint32_t product =
        static_cast<uint32_t>(gearSpawnAmountPerLevel) * static_cast<uint32_t>(level - 1);
    return static_cast<int>(product);
}

float GameSettings::CalculateSpeedValue(int level) const {
    return DecreasingByLevel(level, defaultSpeed, speedDecreasePerLevel, minSpeed);
}

float GameSettings::CalculateSteeringValue(int level) const {
    return DecreasingByLevel(level, defaultSteering, steeringDecreasePerLevel, minSteering);
}

float GameSettings::CalculateAISteeringValue(int level) const {
    return DecreasingByLevel(level, defaultAISteering, aiSteeringDecreasePerLevel, minAISteering);
}

float GameSettings::CalculateGearPourRadius(int level) const {
    int n = TotalModelCount();
    int k = level < n ? level : n;
    return initialGearPourRadius + gearPourRadiusMultiplyPerLevel * static_cast<float>(k);
}

}  // namespace GameAssets::Scripts::GameSettingsNamespace
