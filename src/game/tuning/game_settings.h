#pragma once

// The one tuning asset of the game: every number, colour, template and list the rules read, the
// level table, and the formulas that turn a car's level into a table record, a speed, a
// steering value, a number of gears and a radius. A default-made asset holds the defaults of a
// fresh asset; the shipped values come from assets/settings.json (settings_file.h). Nothing
// writes it at run time: the game holds it as `std::shared_ptr<const GameSettings>`.

#include <string>
#include <vector>

#include "game/tuning/level.h"
#include "game/tuning/sprite.h"
#include "platform/core/engine.h"
#include "platform/core/math.h"

namespace GameAssets::Scripts::GameSettingsNamespace {

// An RGBA colour, each channel 0 to 1 (x red, y green, z blue, w alpha).
using Color = arena::Vec4;

// The 30 names a fresh asset holds.
std::vector<std::string> DefaultNames();

// Times are seconds of the scaled game clock, lengths world units. Fields are read through the
// properties below; `flags` and `Names` are read directly.
struct GameSettings {
    // ---- computer cars ----
    arena::TemplateRef aiTemplateToSpawn;         // template of a computer car
    int aiCountToSpawn = 0;                       // 0 to 50: cars of the initial wave
    float aiSpawnRate = 0.25f;                    // delay before each car of the initial wave
    int chanceOfTargetingVehicle = 0;             // 0 to 100: percent chance to chase a car
    int aiSpawnBoundary = 0;                      // half-width of the square spawn area (x and z)
    float aiSpawnEmptyPositionSearchRadius = 0;   // radius of the free-spot test
    bool infiniteAISpawn = false;                 // replace every destroyed computer car
    int minAiLevelRelativeToPlayer = 5;           // levels below the player's a new car may start
    int maxAiLevelRelativeToPlayer = 3;           // levels above the player's a new car may start
    int maxAiCountThatCanDashSimultaneously = 5;  // bound on a car's own running dashes
    // Cars of the initial wave keep at least this far (on the ground) from the player's car
    // when they appear; 0 leaves only the free-spot test.
    float aiInitialWavePlayerClearance = 0;
    // ---- colours relative to the player's level ----
    Color minimapBelowPlayerLevelColor{};
    Color minimapSameLevelPlayerColor{};
    Color minimapAbovePlayerLevelColor{};
    Color waypointBelowPlayerLevelColor{};
    Color waypointSamePlayerLevelColor{};
    Color waypointAbovePlayerLevelColor{};
    // ---- speed and steering by level (formulas) ----
    float defaultSpeed = 0;       // maximum speed at level 1
    float boostSpeed = 0;         // speed while dashing
    float defaultSteering = 0;    // player's steering multiplier at level 1
    float defaultAISteering = 0;  // physics steering at level 1
    float speedDecreasePerLevel = 0;
    float steeringDecreasePerLevel = 0;
    float aiSteeringDecreasePerLevel = 0;
    float minSpeed = 0;
    float minSteering = 0;
    float minAISteering = 0;
    // ---- player input ----
    bool alwaysAccelerate = false;  // drive forward without touch input
    bool allowDoubleTapDash = false;
    // ---- gears ----
    float gearSpawnRadius = 200;               // around the arena's centre
    int initialGearAmount = 0;                 // spawned when the gear spawner starts
    int gearSpawnAmountPerLevel = 0;           // poured per level above 1 (formula)
    float initialGearPourRadius = 0;           // formula
    float gearPourRadiusMultiplyPerLevel = 0;  // formula
    int continuousGearSpawnAmount = 1;         // added at each spawn tick
    float gearSpawnRate = 0.5f;                // time between two spawn ticks
    int initialGearLevel = 1;                  // worth of one gear at match start
    float gearLevelMultiplier = 1;             // factor on the worth at each increase
    float secondsRequiredToIncreaseGearLevel = 10;
    int gearLevelIncreaseAmount = 0;  // added to the worth at each increase, before the factor
    float gearJumpPower = 0;          // jump height of a poured gear
    int gearJumpNumber = 0;
    float gearJumpDuration = 0;
    // ---- dash and traps ----
    float dashTime = 0;              // length of a dash
    float dashCooldown = 0;          // time to charge the gauge from empty to full
    float aiRandomDashInterval = 0;  // upper bound of a computer car's wait before dashing
    arena::TemplateRef trapTemplate;
    float trapInstantiateFrequency = 0;  // time between two traps of one dash
    // ---- camera and nameplate ----
    float increaseCameraHeightOnYAxisOnLevelUp = 0;  // camera offset change per player level-up
    int cameraHeightChangeEase = 0;  // steps of 0.05 s over which that change is made
    float vehicleUIScaleMultiplier = 0;
    float vehicleUIPositionIncrease = 0;  // nameplate shift up per level-up
    // ---- match end and touch ----
    float deathDelayTime = 0;      // player's death to the end of the match
    float doubleTapThreshold = 0;  // longest time between the taps of a double tap
    // Seconds from the player's car's creation during which nothing destroys it (a visible
    // shield); 0 or less: none, every contact and trap counts from the first frame.
    float spawnShieldTime = 0;
    // ---- table and lists ----
    std::vector<Level> levels;                        // record 0 belongs to level 1
    std::vector<Sprite> flags;                        // flag pictures for computer cars
    std::vector<std::string> Names = DefaultNames();  // names for computer cars

    const arena::TemplateRef& AITemplateToSpawn() const { return aiTemplateToSpawn; }
    int AiCountToSpawn() const { return aiCountToSpawn; }
    float AiSpawnRate() const { return aiSpawnRate; }
    int ChanceOfTargetingVehicle() const { return chanceOfTargetingVehicle; }
    int AISpawnBoundary() const { return aiSpawnBoundary; }
    float AISpawnEmptyPositionSearchRadius() const { return aiSpawnEmptyPositionSearchRadius; }
    bool InfiniteAISpawn() const { return infiniteAISpawn; }
    int MINAiLevelRelativeToPlayer() const { return minAiLevelRelativeToPlayer; }
    int MAXAiLevelRelativeToPlayer() const { return maxAiLevelRelativeToPlayer; }
    int MAXAiCountThatCanDashSimultaneously() const { return maxAiCountThatCanDashSimultaneously; }
    float AIInitialWavePlayerClearance() const { return aiInitialWavePlayerClearance; }
    Color MinimapBelowPlayerLevelColor() const { return minimapBelowPlayerLevelColor; }
    Color MinimapSameLevelPlayerColor() const { return minimapSameLevelPlayerColor; }
    Color MinimapAbovePlayerLevelColor() const { return minimapAbovePlayerLevelColor; }
    Color WaypointBelowPlayerLevelColor() const { return waypointBelowPlayerLevelColor; }
    Color WaypointSamePlayerLevelColor() const { return waypointSamePlayerLevelColor; }
    Color WaypointAbovePlayerLevelColor() const { return waypointAbovePlayerLevelColor; }
    float BoostSpeed() const { return boostSpeed; }
    bool AlwaysAccelerate() const { return alwaysAccelerate; }
    bool AllowDoubleTapDash() const { return allowDoubleTapDash; }
    float GearSpawnRadius() const { return gearSpawnRadius; }
    int InitialGearAmount() const { return initialGearAmount; }
    int ContinuousGearSpawnAmount() const { return continuousGearSpawnAmount; }
    float GearSpawnRate() const { return gearSpawnRate; }
    int InitialGearLevel() const { return initialGearLevel; }
    float GearLevelMultiplier() const { return gearLevelMultiplier; }
    float SecondsRequiredToIncreaseGearLevel() const { return secondsRequiredToIncreaseGearLevel; }
    int GearLevelIncreaseAmount() const { return gearLevelIncreaseAmount; }
    float GearJumpPower() const { return gearJumpPower; }
    int GearJumpNumber() const { return gearJumpNumber; }
    float GearJumpDuration() const { return gearJumpDuration; }
    float GetDashTime() const { return dashTime; }
    float GetDashCooldown() const { return dashCooldown; }
    float AIRandomDashInterval() const { return aiRandomDashInterval; }
    const arena::TemplateRef& GetTrapTemplate() const { return trapTemplate; }
    float GetTrapInstantiateFrequency() const { return trapInstantiateFrequency; }
    float IncreaseCameraHeightOnYAxisOnLevelUp() const {
        return increaseCameraHeightOnYAxisOnLevelUp;
    }
    int CameraHeightChangeEase() const { return cameraHeightChangeEase; }
    float VehicleUIScaleMultiplier() const { return vehicleUIScaleMultiplier; }
    float VehicleUIPositionIncrease() const { return vehicleUIPositionIncrease; }
    float DeathDelayTime() const { return deathDelayTime; }
    float DoubleTapThreshold() const { return doubleTapThreshold; }
    float SpawnShieldTime() const { return spawnShieldTime; }
    // Number of records in the level table: also the highest level with a model of its own.
    int TotalModelCount() const { return static_cast<int>(levels.size()); }

    // The record of a level number (1 = record 0), clamped to the table at both ends. The table
    // must not be empty.
    const Level& GetLevel(int index) const;
    // 1 below level 2, else gearSpawnAmountPerLevel * (level - 1), a level above the table
    // counted as the table's last.
    int CalculateGearAmountToPour(int level) const;
    // Maximum speed: defaultSpeed at level 1, then less per level down to minSpeed.
    float CalculateSpeedValue(int level) const;
    // The player's steering multiplier, shaped like the speed.
    float CalculateSteeringValue(int level) const;
    // Steering handed to the vehicle physics, shaped like the speed.
    float CalculateAISteeringValue(int level) const;
    // initialGearPourRadius + gearPourRadiusMultiplyPerLevel * min(level, table size).
    float CalculateGearPourRadius(int level) const;
};

}  // namespace GameAssets::Scripts::GameSettingsNamespace
