/*
 * Checks that settings text is either read in full into a GameSettings or refused with one short
 * line naming the source, the field and the problem. Most refusals start from one small valid file
 * and change a single thing, so the error can come only from that change. The tests go from text
 * in memory to files on disk, then to the shipped asset, and last to overlays, which lay a few
 * fields over settings already loaded. Disk tests work in a temporary folder of their own, and the
 * tests of the shipped files find the source tree through ARENA_SOURCE_DIR.
 */
#include "game/tuning/settings_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <nlohmann/json.hpp>
#include <sstream>
#include <thread>

namespace GameAssets::Scripts::GameSettingsNamespace {
namespace {

using Json = nlohmann::json;

// A refusal is one line that a terminal shows as it is, and short whatever the input.
constexpr size_t kLongestRefusal = 400;

void ExpectOneBoundedLine(const std::string& error) {
    // Some inputs are a megabyte long, so a failure prints at most 800 characters of the line.
    EXPECT_LE(error.size(), kLongestRefusal) << error.substr(0, 2 * kLongestRefusal);
    for (char c : error) {
        // Bytes of UTF-8 text, such as the ellipsis that marks a cut, are 0x80 or more. As a
        // signed char they would be negative and count as control characters.
        auto b = static_cast<unsigned char>(c);
        ASSERT_FALSE(b < 0x20 || b == 0x7F) << "control character " << int(b) << " in: " << error;
    }
}

// The smallest file the game accepts.
Json MinimalFile() {
    // dashTime and flags are here because leaving them out is refused. Tests that edit the dumped
    // text search for pieces such as "dashTime":2 and "vehicleScale":1.2, so a changed value here
    // must be changed there too.
    return Json::parse(R"({
        "settings": {
            "dashTime": 2, "dashCooldown": 5, "trapInstantiateFrequency": 0.1,
            "flags": ["FlagRed"]
        },
        "levels": [
            {"vehicleVisual": "Car01", "vehicleScale": 1, "expRequirement": 4,
             "vehicleSettings": "Nimble"},
            {"vehicleVisual": "Car02", "vehicleScale": 1.2, "expRequirement": 8,
             "vehicleSettings": "Nimble"}
        ],
        "handlingSettings": {"Nimble": {"acceleration": 9}}
    })");
}

// Goes through text, so the parser is tested along with the field rules. With the empty default
// resolver any template name is accepted and yields a template of that name.
SettingsLoad Parse(const Json& file, const TemplateResolver& resolve = {}) {
    return ParseGameSettings(file.dump(), "test.json", resolve);
}

TEST(SettingsFile, MinimalFileKeepsDefaultsOfAbsentFields) {
    SettingsLoad load = Parse(MinimalFile());
    ASSERT_TRUE(load.Ok()) << load.error;
    const GameSettings& s = *load.settings;
    EXPECT_EQ(s.GetDashTime(), 2.0f);
    EXPECT_EQ(s.GearSpawnRadius(), 200.0f);
    EXPECT_EQ(s.GearSpawnRate(), 0.5f);
    EXPECT_EQ(s.Names.size(), 30u);
    ASSERT_EQ(s.TotalModelCount(), 2);
    // GetLevel counts from 1, while messages count records from 0: GetLevel(2) is levels[1] in a
    // refusal.
    EXPECT_EQ(s.GetLevel(1).VehicleVisual()->name, "Car01");
    EXPECT_EQ(s.GetLevel(2).ExpRequirement(), 8);
    // Both records name the same handling settings: one shared record.
    EXPECT_EQ(s.GetLevel(1).VehicleSettings(), s.GetLevel(2).VehicleSettings());
    EXPECT_EQ(s.GetLevel(1).VehicleSettings()->acceleration, 9.0f);
    // A field left out of a handling record keeps its default too, just as in the settings group.
    EXPECT_EQ(s.GetLevel(1).VehicleSettings()->maxSpeedToStartReverse, 150.0f);
}

TEST(SettingsFile, EveryFieldLandsInItsOwnMember) {
    // The numbers in the settings group and the level record are all different, 1 to 45, and the
    // colours differ in their first channel. A value read into a neighbour's member therefore
    // shows up as a wrong number.
    Json file = Json::parse(R"({
      "settings": {
        "aiTemplateToSpawn": "AICar", "aiCountToSpawn": 1, "aiSpawnRate": 2,
        "chanceOfTargetingVehicle": 3, "aiSpawnBoundary": 4,
        "aiSpawnEmptyPositionSearchRadius": 5, "infiniteAISpawn": true,
        "minAiLevelRelativeToPlayer": 6, "maxAiLevelRelativeToPlayer": 7,
        "maxAiCountThatCanDashSimultaneously": 8,
        "minimapBelowPlayerLevelColor": [0.1, 0, 0, 1], "minimapSameLevelPlayerColor": [0.2, 0, 0, 1],
        "minimapAbovePlayerLevelColor": [0.3, 0, 0, 1], "waypointBelowPlayerLevelColor": [0.4, 0, 0, 1],
        "waypointSamePlayerLevelColor": [0.5, 0, 0, 1], "waypointAbovePlayerLevelColor": [0.6, 0, 0, 1],
        "defaultSpeed": 9, "boostSpeed": 10, "defaultSteering": 11, "defaultAISteering": 12,
        "speedDecreasePerLevel": 13, "steeringDecreasePerLevel": 14,
        "aiSteeringDecreasePerLevel": 15, "minSpeed": 16, "minSteering": 17, "minAISteering": 18,
        "alwaysAccelerate": true, "allowDoubleTapDash": true, "gearSpawnRadius": 19,
        "initialGearAmount": 20, "gearSpawnAmountPerLevel": 21, "initialGearPourRadius": 22,
        "gearPourRadiusMultiplyPerLevel": 23, "continuousGearSpawnAmount": 24, "gearSpawnRate": 25,
        "initialGearLevel": 26, "gearLevelMultiplier": 27, "secondsRequiredToIncreaseGearLevel": 28,
        "gearLevelIncreaseAmount": 29, "gearJumpPower": 30, "gearJumpNumber": 31,
        "gearJumpDuration": 32, "dashTime": 33, "dashCooldown": 34, "aiRandomDashInterval": 35,
        "trapTemplate": "Trap", "trapInstantiateFrequency": 36,
        "increaseCameraHeightOnYAxisOnLevelUp": 37, "cameraHeightChangeEase": 38,
        "vehicleUIScaleMultiplier": 39, "vehicleUIPositionIncrease": 40, "deathDelayTime": 41,
        "doubleTapThreshold": 42, "spawnShieldTime": 45, "flags": ["A", "B"], "Names": ["Only"]
      },
      "levels": [{"vehicleVisual": "Car01", "vehicleScale": 43, "expRequirement": 44,
                  "vehicleSettings": "H"}],
      "handlingSettings": {"H": {
        "acceleration": 1, "breakSpeed": 2, "maxSpeedToStartReverse": 3, "maxStrafingSpeed": 4,
        "gravity": 5, "drift": 0.5, "vehicleBodyTilt": 2.5, "forwardTilt": 6, "strafeTilt": 7,
        "angularDrag": 0.25, "autoStartEngine": false, "looserGroundFollow": false,
        "stayFlatInAir": true, "turnInAir": false, "turnWhenStationary": false,
        "twoWheelTilt": true, "stopSlopeSlide": false, "slideThreshold": 0.75, "groundMask": 6,
        "steeringMultiplier": 3.5}}
    })");
    SettingsLoad load = Parse(file);
    ASSERT_TRUE(load.Ok()) << load.error;
    const GameSettings& s = *load.settings;
    EXPECT_EQ(s.AITemplateToSpawn()->name, "AICar");
    EXPECT_EQ(s.AiCountToSpawn(), 1);
    EXPECT_EQ(s.AiSpawnRate(), 2);
    EXPECT_EQ(s.ChanceOfTargetingVehicle(), 3);
    EXPECT_EQ(s.AISpawnBoundary(), 4);
    EXPECT_EQ(s.AISpawnEmptyPositionSearchRadius(), 5);
    EXPECT_TRUE(s.InfiniteAISpawn());
    EXPECT_EQ(s.MINAiLevelRelativeToPlayer(), 6);
    EXPECT_EQ(s.MAXAiLevelRelativeToPlayer(), 7);
    EXPECT_EQ(s.MAXAiCountThatCanDashSimultaneously(), 8);
    // The file's 0.1 has to arrive as the float nearest to it, so an exact comparison with 0.1f
    // holds.
    EXPECT_EQ(s.MinimapBelowPlayerLevelColor(), (Color{0.1f, 0, 0, 1}));
    EXPECT_EQ(s.MinimapSameLevelPlayerColor(), (Color{0.2f, 0, 0, 1}));
    EXPECT_EQ(s.MinimapAbovePlayerLevelColor(), (Color{0.3f, 0, 0, 1}));
    EXPECT_EQ(s.WaypointBelowPlayerLevelColor(), (Color{0.4f, 0, 0, 1}));
    EXPECT_EQ(s.WaypointSamePlayerLevelColor(), (Color{0.5f, 0, 0, 1}));
    EXPECT_EQ(s.WaypointAbovePlayerLevelColor(), (Color{0.6f, 0, 0, 1}));
    EXPECT_EQ(s.defaultSpeed, 9);
    EXPECT_EQ(s.BoostSpeed(), 10);
    EXPECT_EQ(s.defaultSteering, 11);
    EXPECT_EQ(s.defaultAISteering, 12);
    EXPECT_EQ(s.speedDecreasePerLevel, 13);
    EXPECT_EQ(s.steeringDecreasePerLevel, 14);
    EXPECT_EQ(s.aiSteeringDecreasePerLevel, 15);
    EXPECT_EQ(s.minSpeed, 16);
    EXPECT_EQ(s.minSteering, 17);
    EXPECT_EQ(s.minAISteering, 18);
    EXPECT_TRUE(s.AlwaysAccelerate());
    EXPECT_TRUE(s.AllowDoubleTapDash());
    EXPECT_EQ(s.GearSpawnRadius(), 19);
    EXPECT_EQ(s.InitialGearAmount(), 20);
    EXPECT_EQ(s.gearSpawnAmountPerLevel, 21);
    EXPECT_EQ(s.initialGearPourRadius, 22);
    EXPECT_EQ(s.gearPourRadiusMultiplyPerLevel, 23);
    EXPECT_EQ(s.ContinuousGearSpawnAmount(), 24);
    EXPECT_EQ(s.GearSpawnRate(), 25);
    EXPECT_EQ(s.InitialGearLevel(), 26);
    EXPECT_EQ(s.GearLevelMultiplier(), 27);
    EXPECT_EQ(s.SecondsRequiredToIncreaseGearLevel(), 28);
    EXPECT_EQ(s.GearLevelIncreaseAmount(), 29);
    EXPECT_EQ(s.GearJumpPower(), 30);
    EXPECT_EQ(s.GearJumpNumber(), 31);
    EXPECT_EQ(s.GearJumpDuration(), 32);
    EXPECT_EQ(s.GetDashTime(), 33);
    EXPECT_EQ(s.GetDashCooldown(), 34);
    EXPECT_EQ(s.AIRandomDashInterval(), 35);
    EXPECT_EQ(s.GetTrapTemplate()->name, "Trap");
    EXPECT_EQ(s.GetTrapInstantiateFrequency(), 36);
    EXPECT_EQ(s.IncreaseCameraHeightOnYAxisOnLevelUp(), 37);
    EXPECT_EQ(s.CameraHeightChangeEase(), 38);
    EXPECT_EQ(s.VehicleUIScaleMultiplier(), 39);
    EXPECT_EQ(s.VehicleUIPositionIncrease(), 40);
    EXPECT_EQ(s.DeathDelayTime(), 41);
    EXPECT_EQ(s.DoubleTapThreshold(), 42);
    EXPECT_EQ(s.SpawnShieldTime(), 45);
    EXPECT_EQ(s.flags, (std::vector<Sprite>{{"A"}, {"B"}}));
    // The list in the file replaces the thirty default names; it is not added to them.
    EXPECT_EQ(s.Names, (std::vector<std::string>{"Only"}));
    ASSERT_EQ(s.TotalModelCount(), 1);
    EXPECT_EQ(s.GetLevel(1).VehicleScale(), 43);
    EXPECT_EQ(s.GetLevel(1).ExpRequirement(), 44);
    // The whole record is compared at once. A field added to the struct but not to the JSON above
    // has its default on both sides and passes unnoticed, so add new fields in both places.
    VehicleHandlingSettings expected{.acceleration = 1,
                                     .breakSpeed = 2,
                                     .maxSpeedToStartReverse = 3,
                                     .maxStrafingSpeed = 4,
                                     .gravity = 5,
                                     .drift = 0.5f,
                                     .vehicleBodyTilt = 2.5f,
                                     .forwardTilt = 6,
                                     .strafeTilt = 7,
                                     .angularDrag = 0.25f,
                                     .autoStartEngine = false,
                                     .looserGroundFollow = false,
                                     .stayFlatInAir = true,
                                     .turnInAir = false,
                                     .turnWhenStationary = false,
                                     .twoWheelTilt = true,
                                     .stopSlopeSlide = false,
                                     .slideThreshold = 0.75f,
                                     .groundMask = 6,
                                     .steeringMultiplier = 3.5f};
    EXPECT_EQ(*s.GetLevel(1).VehicleSettings(), expected);
}

TEST(SettingsFile, SameTemplateNameGivesTheSameTemplate) {
    Json file = MinimalFile();
    // Both records now ask for Car01. The comparison below is of the template references, so one
    // load must hand out one template per name rather than build a second.
    file["levels"][1]["vehicleVisual"] = "Car01";
    SettingsLoad load = Parse(file);
    ASSERT_TRUE(load.Ok()) << load.error;
    EXPECT_EQ(load.settings->GetLevel(1).VehicleVisual(),
              load.settings->GetLevel(2).VehicleVisual());
}

TEST(SettingsFile, ResolverSuppliesTemplatesAndRefusesUnknownNames) {
    auto car = std::make_shared<arena::Template>(arena::Template{.name = "Car01"});
    // Knows a single name and answers null for any other, which the loader has to turn into a
    // refusal.
    TemplateResolver resolve = [&](std::string_view name) {
        return name == "Car01" ? car : nullptr;
    };
    Json file = MinimalFile();
    // The minimal file names Car02 here, which this resolver would refuse.
    file["levels"][1]["vehicleVisual"] = "Car01";
    SettingsLoad good = Parse(file, resolve);
    ASSERT_TRUE(good.Ok()) << good.error;
    // The resolver's own object must arrive in the level, not a new template with the same name.
    EXPECT_EQ(good.settings->GetLevel(2).VehicleVisual(), car);

    file["levels"][1]["vehicleVisual"] = "Car99";
    SettingsLoad bad = Parse(file, resolve);
    EXPECT_FALSE(bad.Ok());
    // The whole line is fixed here: source, path of the field with the record counted from 0, then
    // the problem with the name in quotes.
    EXPECT_EQ(bad.error, "test.json: levels[1].vehicleVisual: unknown template 'Car99'");
}

// A broken file: how it differs from the minimal one and what the message must name.
struct BadFile {
    const char* name;
    // Edits a fresh copy of the minimal file in place, so rows cannot affect one another.
    std::function<void(Json&)> breakIt;
    const char* field;    // must appear in the message
    const char* problem;  // must appear in the message
};

// GoogleTest finds this by its name and prints the row's name with a failure; without it the
// struct would be shown as raw bytes.
void PrintTo(const BadFile& c, std::ostream* os) {
    *os << c.name;
}

class RefusedSettingsFile : public ::testing::TestWithParam<BadFile> {};

// Applies the row's change, parses the result and checks the parts of the message. The field and
// problem may stand anywhere after the prefix, so a row can give just the telling piece of a long
// message.
TEST_P(RefusedSettingsFile, IsRefusedWithOneLineNamingFileFieldAndProblem) {
    Json file = MinimalFile();
    GetParam().breakIt(file);
    SettingsLoad load = Parse(file);
    EXPECT_FALSE(load.Ok());
    // A refusal hands back no settings at all, not a half-filled object.
    EXPECT_EQ(load.settings, nullptr);
    // rfind with position 0 can match only at the start, so this is a test for the prefix.
    EXPECT_EQ(load.error.rfind("test.json: ", 0), 0u) << load.error;
    EXPECT_NE(load.error.find(GetParam().field), std::string::npos) << load.error;
    EXPECT_NE(load.error.find(GetParam().problem), std::string::npos) << load.error;
    ExpectOneBoundedLine(load.error);
}

// The row's name becomes the test's name through the function at the end, so names must be unique
// and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Table, RefusedSettingsFile,
    ::testing::Values(
        BadFile{"FloatForInt", [](Json& f) { f["settings"]["aiCountToSpawn"] = 2.5; },
                "settings.aiCountToSpawn", "expected an integer, got a decimal number"},
        BadFile{"StringForFloat", [](Json& f) { f["settings"]["gearSpawnRadius"] = "far"; },
                "settings.gearSpawnRadius", "expected a number, got a string"},
        BadFile{"NumberForBool", [](Json& f) { f["settings"]["infiniteAISpawn"] = 1; },
                "settings.infiniteAISpawn", "expected true or false"},
        BadFile{"ShortColour",
                [](Json& f) {
                    // Three channels: alpha has no default and may not be left out.
                    f["settings"]["minimapSameLevelPlayerColor"] = {1, 0, 0};
                },
                "settings.minimapSameLevelPlayerColor", "expected a colour [r, g, b, a]"},
        BadFile{"NumberForTemplate", [](Json& f) { f["settings"]["trapTemplate"] = 3; },
                "settings.trapTemplate", "expected a template name"},
        BadFile{"IntOutOfRange", [](Json& f) { f["settings"]["initialGearAmount"] = 1LL << 40; },
                "settings.initialGearAmount", "out of the 32-bit range"},
        BadFile{"WrongTypeInHandling",
                [](Json& f) { f["handlingSettings"]["Nimble"]["turnInAir"] = "yes"; },
                "handlingSettings.Nimble.turnInAir", "expected true or false"},
        BadFile{"NegativeGroundMask",
                [](Json& f) { f["handlingSettings"]["Nimble"]["groundMask"] = -1; },
                "handlingSettings.Nimble.groundMask", "expected a layer mask"},
        BadFile{"WrongTypeInLevel", [](Json& f) { f["levels"][0]["expRequirement"] = "4"; },
                "levels[0].expRequirement", "expected an integer, got a string"},
        BadFile{"UnknownSettingsField", [](Json& f) { f["settings"]["dashTimeout"] = 1; },
                "settings.dashTimeout", "unknown field"},
        BadFile{"UnknownTopLevelField", [](Json& f) { f["extras"] = Json::object(); }, "extras",
                "unknown field"},
        BadFile{"UnknownLevelField", [](Json& f) { f["levels"][1]["colour"] = 1; },
                "levels[1].colour", "unknown field"},
        BadFile{"UnknownHandlingField",
                [](Json& f) { f["handlingSettings"]["Nimble"]["grip"] = 1; },
                "handlingSettings.Nimble.grip", "unknown field"},
        BadFile{"LevelsInsideSettings", [](Json& f) { f["settings"]["levels"] = f["levels"]; },
                "settings.levels", "unknown field"},
        BadFile{"NoLevelTable", [](Json& f) { f.erase("levels"); }, "levels", "missing"},
        BadFile{"EmptyLevelTable", [](Json& f) { f["levels"] = Json::array(); }, "levels",
                "at least one record"},
        BadFile{"LevelTableNotAList", [](Json& f) { f["levels"] = Json::object(); }, "levels",
                "expected a list of level records"},
        BadFile{"LevelWithoutVisual", [](Json& f) { f["levels"][1].erase("vehicleVisual"); },
                "levels[1].vehicleVisual", "missing"},
        BadFile{"LevelWithNullVisual", [](Json& f) { f["levels"][0]["vehicleVisual"] = nullptr; },
                "levels[0].vehicleVisual", "expected a template name"},
        BadFile{"LevelWithoutHandling", [](Json& f) { f["levels"][0].erase("vehicleSettings"); },
                "levels[0].vehicleSettings", "missing"},
        BadFile{"LevelWithUnknownHandling",
                [](Json& f) { f["levels"][1]["vehicleSettings"] = "Heavy"; },
                "levels[1].vehicleSettings", "unknown handling settings 'Heavy'"},
        BadFile{"NoSettingsGroup", [](Json& f) { f.erase("settings"); }, "settings", "missing"},
        BadFile{"EmptyFlags", [](Json& f) { f["settings"]["flags"] = Json::array(); },
                "settings.flags", "at least one entry"},
        BadFile{"NoFlags", [](Json& f) { f["settings"].erase("flags"); }, "settings.flags",
                "at least one entry"},
        BadFile{"EmptyNames", [](Json& f) { f["settings"]["Names"] = Json::array(); },
                "settings.Names", "at least one entry"},
        BadFile{"NameNotAString",
                [](Json& f) {
                    // In the JSON library a braced list becomes an object only if every element is
                    // itself a pair that starts with a string. This one is therefore a list of two
                    // entries, and the second has the wrong type.
                    f["settings"]["Names"] = {"Ann", 7};
                },
                "settings.Names[1]", "expected a string"},
        BadFile{"ZeroDashTime", [](Json& f) { f["settings"]["dashTime"] = 0; }, "settings.dashTime",
                "must be at least 0.001 (is 0)"},
        BadFile{"NoDashTime", [](Json& f) { f["settings"].erase("dashTime"); }, "settings.dashTime",
                "(left out, so the default of a fresh asset applies)"},
        BadFile{"NegativeDashCooldown", [](Json& f) { f["settings"]["dashCooldown"] = -1; },
                "settings.dashCooldown", "must be at least 0.001 (is -1)"},
        BadFile{"ZeroTrapFrequency",
                [](Json& f) { f["settings"]["trapInstantiateFrequency"] = 0.0; },
                "settings.trapInstantiateFrequency", "must be at least 0.001 (is 0)"},
        BadFile{"ZeroGearSpawnRate", [](Json& f) { f["settings"]["gearSpawnRate"] = 0; },
                "settings.gearSpawnRate", "must be at least 0.001 (is 0)"},
        // Outside text in a refusal: escaped and cut short.
        BadFile{"ControlCharactersInAKey",
                [](Json& f) { f["settings"]["dash\nTime\x1b[2J"] = 1; },
                "settings.dash\\nTime\\x1b[2J", "unknown field"},
        BadFile{"LongKey", [](Json& f) { f["settings"][std::string(1 << 20, 'k')] = 1; },
                "settings.kkkk", "\u2026: unknown field"},
        BadFile{"LongKeyOfAHandlingRecord",
                [](Json& f) { f["handlingSettings"][std::string(1 << 20, 'h')] = {{"x", 1}}; },
                "handlingSettings.hhhh", "\u2026.x: unknown field"},
        BadFile{"ControlCharactersAndLengthInAName",
                [](Json& f) { f["levels"][1]["vehicleSettings"] = "He\x07\tavy" + std::string(1 << 20, 'y'); },
                "levels[1].vehicleSettings", "unknown handling settings 'He\\x07\\tavyyy"},
        // Value rules, each just past its bound (the accepted table holds the bounds).
        BadFile{"ShortGearWorthPeriod",
                [](Json& f) { f["settings"]["secondsRequiredToIncreaseGearLevel"] = 0.0009; },
                "settings.secondsRequiredToIncreaseGearLevel", "must be at least 0.001 (is 0.0009)"},
        BadFile{"ShortDashTime", [](Json& f) { f["settings"]["dashTime"] = 0.0009; },
                "settings.dashTime", "must be at least 0.001"},
        BadFile{"ShortTrapPeriod",
                [](Json& f) { f["settings"]["trapInstantiateFrequency"] = 0.0009; },
                "settings.trapInstantiateFrequency", "must be at least 0.001"},
        BadFile{"TooManyCars", [](Json& f) { f["settings"]["aiCountToSpawn"] = 501; },
                "settings.aiCountToSpawn", "must be at most 500 (is 501)"},
        BadFile{"TooManyInitialGears", [](Json& f) { f["settings"]["initialGearAmount"] = 10001; },
                "settings.initialGearAmount", "must be at most 10000 (is 10001)"},
        BadFile{"TooManyGearsPerTick",
                [](Json& f) { f["settings"]["continuousGearSpawnAmount"] = 2147483647; },
                "settings.continuousGearSpawnAmount", "must be at most 10000"},
        BadFile{"TooManyGearsPerLevel",
                [](Json& f) { f["settings"]["gearSpawnAmountPerLevel"] = 1001; },
                "settings.gearSpawnAmountPerLevel", "must be at most 1000 (is 1001)"},
        // Multiplied in unsigned 32 bits, a negative count per level pours millions.
        BadFile{"NegativeGearsPerLevel",
                [](Json& f) { f["settings"]["gearSpawnAmountPerLevel"] = -2146983648LL; },
                "settings.gearSpawnAmountPerLevel", "must be at least 0 (is -2146983648)"},
        // Values that keep their own rules but together make one frame's work or memory grow
        // without a bound: the largest pour, and the nameplate's scale.
        BadFile{"LargestPourPastTheMostGearsOfAPour",
                [](Json& f) {
                    // 1000 is within the field's own limit, and with the two records of the
                    // minimal file it would pass: 1000 x 1 = 1000. The third record makes it 1000
                    // x 2 = 2000.
                    f["settings"]["gearSpawnAmountPerLevel"] = 1000;
                    f["levels"].push_back(f["levels"][1]);  // three records: 2000 at the last
                },
                "settings.gearSpawnAmountPerLevel",
                "times the level records past the first (2) must be at most 1000 (is 2000)"},
        BadFile{"NameplateScalePastItsBound",
                [](Json& f) {
                    // One million is still allowed for the field alone. Divided by the first car's
                    // scale of 1 it stays 1000000, far outside -10 to 10, so the rule across
                    // fields refuses it.
                    f["settings"]["vehicleUIScaleMultiplier"] = 1e6;
                },
                "levels[0].vehicleScale",
                "settings.vehicleUIScaleMultiplier divided by it must be from -10 to 10 (is "
                "1000000)"},
        BadFile{"NameplateScaleOfASmallCarPastItsBound",
                [](Json& f) {
                    f["settings"]["vehicleUIScaleMultiplier"] = 1;
                    // The first record passes with 1 / 1 = 1. The second gives 1 / 0.05 = 20, so
                    // the message must name levels[1].
                    f["levels"][1]["vehicleScale"] = 0.05;
                },
                "levels[1].vehicleScale", "divided by it must be from -10 to 10 (is 20)"},
        // A value just past a bound reads as itself, never as the bound.
        BadFile{"DecimalJustPastTheLargestMagnitude",
                [](Json& f) { f["settings"]["defaultSpeed"] = 1000000.1; }, "settings.defaultSpeed",
                "must be at most 1000000 (is 1000000.1)"},
        BadFile{"DecimalJustPastItsBound", [](Json& f) { f["settings"]["dashTime"] = 0.00099; },
                "settings.dashTime", "must be at least 0.001 (is 0.00099)"},
        BadFile{"LowestLevelOffsetPastItsBound",
                [](Json& f) { f["settings"]["minAiLevelRelativeToPlayer"] = -2147483648LL; },
                "settings.minAiLevelRelativeToPlayer", "must be at least -1000"},
        BadFile{"HighestLevelOffsetPastItsBound",
                [](Json& f) { f["settings"]["maxAiLevelRelativeToPlayer"] = 1001; },
                "settings.maxAiLevelRelativeToPlayer", "must be at most 1000 (is 1001)"},
        BadFile{"GearWorthPastItsBound",
                [](Json& f) { f["settings"]["initialGearLevel"] = 1000001; },
                "settings.initialGearLevel", "must be at most 1000000 (is 1000001)"},
        BadFile{"GearWorthIncreasePastItsBound",
                [](Json& f) { f["settings"]["gearLevelIncreaseAmount"] = -1000001; },
                "settings.gearLevelIncreaseAmount", "must be at least -1000000 (is -1000001)"},
        BadFile{"NegativeCameraSteps", [](Json& f) { f["settings"]["cameraHeightChangeEase"] = -1; },
                "settings.cameraHeightChangeEase", "must be at least 0 (is -1)"},
        BadFile{"SpawnSquarePastItsBound",
                [](Json& f) { f["settings"]["aiSpawnBoundary"] = 1000001; },
                "settings.aiSpawnBoundary", "must be at most 1000000 (is 1000001)"},
        BadFile{"DecimalPastTheLargestMagnitude",
                [](Json& f) { f["settings"]["defaultSpeed"] = 1.0e7; }, "settings.defaultSpeed",
                "must be at most 1000000 (is 10000000): products of a few settings"},
        BadFile{"NegativeDecimalPastTheLargestMagnitude",
                [](Json& f) { f["handlingSettings"]["Nimble"]["acceleration"] = -1.5e6; },
                "handlingSettings.Nimble.acceleration", "must be at least -1000000 (is -1500000)"},
        BadFile{"ColourChannelPastTheLargestMagnitude",
                [](Json& f) { f["settings"]["minimapBelowPlayerLevelColor"] = {0, 2e6, 0, 1}; },
                "settings.minimapBelowPlayerLevelColor[1]", "must be at most 1000000 (is 2000000)"},
        BadFile{"EmptyName",
                [](Json& f) {
                    // The index in the message is that of the empty entry, not of the list's first
                    // one.
                    f["settings"]["Names"] = {"Ann", ""};
                },
                "settings.Names[1]", "must not be empty"},
        BadFile{"EmptyFlagName",
                [](Json& f) {
                    // The good entry after it does not save the list: each name is checked, not
                    // just that one is usable.
                    f["settings"]["flags"] = {"", "FlagRed"};
                },
                "settings.flags[0]", "must not be empty"},
        // Level records: every field is required, scale and requirement have floors.
        BadFile{"LevelWithoutScale", [](Json& f) { f["levels"][1].erase("vehicleScale"); },
                "levels[1].vehicleScale", "missing: the car's scale"},
        BadFile{"LevelWithZeroScale", [](Json& f) { f["levels"][0]["vehicleScale"] = 0; },
                "levels[0].vehicleScale", "must be at least 0.001 (is 0)"},
        BadFile{"LevelWithNegativeScale", [](Json& f) { f["levels"][0]["vehicleScale"] = -1; },
                "levels[0].vehicleScale", "must be at least 0.001 (is -1)"},
        BadFile{"LevelWithoutRequirement", [](Json& f) { f["levels"][0].erase("expRequirement"); },
                "levels[0].expRequirement", "missing"},
        BadFile{"LevelWithZeroRequirement", [](Json& f) { f["levels"][1]["expRequirement"] = 0; },
                "levels[1].expRequirement", "must be at least 1 (is 0)"},
        BadFile{"LevelWithNegativeRequirement",
                [](Json& f) { f["levels"][1]["expRequirement"] = -3; }, "levels[1].expRequirement",
                "must be at least 1 (is -3)"},
        BadFile{"LevelNotAnObject", [](Json& f) { f["levels"][1] = 5; }, "levels[1]",
                "expected a level record (an object), got an integer"},
        BadFile{"NotAnObject", [](Json& f) { f = Json::array({1, 2}); }, "(top level)",
                "expected an object"}),
    [](const ::testing::TestParamInfo<BadFile>& p) { return p.param.name; });

// Values at the bounds of their rules, and values outside the editor's ranges that the game
// lives with: all accepted as they are.
struct GoodValue {
    const char* name;
    // Sets values on a fresh copy of the minimal file, as the refused rows do, but the result must
    // load.
    std::function<void(Json&)> set;
};

void PrintTo(const GoodValue& c, std::ostream* os) {
    *os << c.name;
}

class AcceptedSettingsValue : public ::testing::TestWithParam<GoodValue> {};

// Checks acceptance only; that values reach the right members is the business of the test of every
// field.
TEST_P(AcceptedSettingsValue, IsAcceptedAsItIs) {
    Json file = MinimalFile();
    GetParam().set(file);
    SettingsLoad load = Parse(file);
    EXPECT_TRUE(load.Ok()) << load.error;
}

INSTANTIATE_TEST_SUITE_P(
    Table, AcceptedSettingsValue,
    ::testing::Values(
        GoodValue{"ShortestPeriods",
                  [](Json& f) {
                      // All five periods share the floor of 0.001, which itself is allowed. The
                      // refused table holds 0.0009 as its neighbour.
                      for (const char* k :
                           {"dashTime", "dashCooldown", "trapInstantiateFrequency", "gearSpawnRate",
                            "secondsRequiredToIncreaseGearLevel"}) {
                          f["settings"][k] = 0.001;
                      }
                  }},
        GoodValue{"MostObjects",
                  [](Json& f) {
                      // One more on each of these limits is refused: 501 cars, 10001 gears, 1001
                      // gears per level.
                      f["settings"]["aiCountToSpawn"] = 500;
                      f["settings"]["initialGearAmount"] = 10000;
                      f["settings"]["continuousGearSpawnAmount"] = 10000;
                      // The rule across fields holds as well, since there are two level records:
                      // 1000 x (2 - 1) = 1000, exactly its limit.
                      f["settings"]["gearSpawnAmountPerLevel"] = 1000;
                  }},
        GoodValue{"WidestLevelOffsetsAndGearWorth",
                  [](Json& f) {
                      // The offsets may be negative, and so may the increase of the gears' worth:
                      // the bounds lie on both sides of zero.
                      f["settings"]["minAiLevelRelativeToPlayer"] = -1000;
                      f["settings"]["maxAiLevelRelativeToPlayer"] = 1000;
                      f["settings"]["initialGearLevel"] = 1000000;
                      f["settings"]["gearLevelIncreaseAmount"] = -1000000;
                  }},
        GoodValue{"LargestMagnitudes",
                  [](Json& f) {
                      // The limit on magnitudes counts for both signs and for each colour channel.
                      // The spawn boundary is an integer field, so it is written without an
                      // exponent, which would make it a decimal number.
                      f["settings"]["defaultSpeed"] = 1e6;
                      f["settings"]["gearSpawnRadius"] = -1e6;
                      f["settings"]["aiSpawnBoundary"] = 1000000;
                      f["settings"]["waypointAbovePlayerLevelColor"] = {1e6, 0, 0, -1e6};
                  }},
        GoodValue{"SmallestLevelRecord",
                  [](Json& f) {
                      // The nameplate rule divides by this scale. The multiplier is left out here,
                      // so its default must be no larger than 0.01 for this row to pass: 0.01 /
                      // 0.001 = 10.
                      f["levels"][0]["vehicleScale"] = 0.001;
                      f["levels"][0]["expRequirement"] = 1;
                  }},
        // Out of the editor's ranges but harmless: no car, a chance that never fires, no step.
        GoodValue{"HarmlessOutOfRange",
                  [](Json& f) {
                      f["settings"]["aiCountToSpawn"] = -3;
                      f["settings"]["chanceOfTargetingVehicle"] = -5;
                      f["settings"]["maxAiCountThatCanDashSimultaneously"] = 0;
                      f["settings"]["cameraHeightChangeEase"] = 0;
                      // A zero is fine for this rate and a negative number for the death delay
                      // below, while gearSpawnRate refuses anything under 0.001.
                      f["settings"]["aiSpawnRate"] = 0;
                      f["settings"]["deathDelayTime"] = -1;
                  }},
        // The values of several fields together at their bounds.
        GoodValue{"LargestPourAndNameplate",
                  [](Json& f) {
                      // With the third record the largest pour is 500 x (3 - 1) = 1000, the limit
                      // itself.
                      f["settings"]["gearSpawnAmountPerLevel"] = 500;
                      f["levels"].push_back(f["levels"][1]);  // 1000 gears at the last record
                      // The first car's scale of 1 gives -10, the lower bound; the cars of scale
                      // 1.2 give about -8.3.
                      f["settings"]["vehicleUIScaleMultiplier"] = -10;
                  }}),
    [](const ::testing::TestParamInfo<GoodValue>& p) { return p.param.name; });

// Text the JSON library cannot write: repeated keys, deep nesting, broken syntax.
struct BadText {
    const char* name;
    // A function, so texts of a megabyte are built when their case runs and not while the tests
    // are being registered.
    std::function<std::string()> text;
    const char* field;    // must appear in the message
    const char* problem;  // must appear in the message
};

void PrintTo(const BadText& c, std::ostream* os) {
    *os << c.name;
}

// The minimal file's text (keys in sorted order) with `from` replaced by `to`, once.
std::string Edited(const std::string& from, const std::string& to) {
    // dump() without an indent writes no spaces, so `from` must be in that form, such as
    // "dashTime":2. The first match is the one replaced.
    std::string text = MinimalFile().dump();
    size_t at = text.find(from);
    // If `from` is not found, the check fails and replace throws out_of_range, so a case never
    // goes on with the unchanged text.
    EXPECT_NE(at, std::string::npos) << from;
    return text.replace(at, from.size(), to);
}

class RefusedSettingsText : public ::testing::TestWithParam<BadText> {};

TEST_P(RefusedSettingsText, IsRefusedWithOneBoundedLine) {
    // The text goes to the parser as it is; passing it through a Json value first would drop the
    // repeated keys that several rows are about.
    SettingsLoad load = ParseGameSettings(GetParam().text(), "test.json");
    EXPECT_FALSE(load.Ok());
    EXPECT_EQ(load.error.rfind("test.json: ", 0), 0u) << load.error;
    EXPECT_NE(load.error.find(GetParam().field), std::string::npos) << load.error;
    EXPECT_NE(load.error.find(GetParam().problem), std::string::npos) << load.error;
    ExpectOneBoundedLine(load.error);
}

INSTANTIATE_TEST_SUITE_P(
    Table, RefusedSettingsText,
    ::testing::Values(
        // A second empty level table must not hide the first.
        // An integer past 64 bits is read as a decimal number, yet it is an integer.
        BadText{"IntegerPastSixtyFourBits",
                [] {
                    // The number is 2 to the 64th, one more than an unsigned 64-bit integer holds.
                    // The field is not in the minimal file, so no repeated key gets in the way.
                    return Edited(R"("dashCooldown":5)",
                                  R"("aiCountToSpawn":18446744073709551616,"dashCooldown":5)");
                },
                "settings.aiCountToSpawn", "integer out of the 32-bit range"},
        BadText{"NegativeIntegerPastSixtyFourBits",
                [] {
                    // Below the smallest signed 64-bit integer, so the negative side takes the
                    // same path as the positive one.
                    return Edited(R"("dashCooldown":5)",
                                  R"("initialGearAmount":-99999999999999999999,"dashCooldown":5)");
                },
                "settings.initialGearAmount", "integer out of the 32-bit range"},
        BadText{"DuplicateTopLevelKey",
                [] { return Edited("\"levels\":", "\"levels\":[],\"levels\":"); }, "levels",
                "duplicate key"},
        BadText{"DuplicateSetting",
                [] { return Edited("\"dashTime\":2", "\"dashTime\":2,\"dashTime\":0"); },
                "settings.dashTime", "duplicate key"},
        BadText{"DuplicateKeyInALevelRecord",
                [] {
                    // Only the second record has a scale of 1.2, so the path must be levels[1].
                    // The repeated value 0 would break the scale's own rule, yet the message has
                    // to name the duplicate.
                    return Edited("\"vehicleScale\":1.2",
                                  "\"vehicleScale\":1.2,\"vehicleScale\":0");
                },
                "levels[1].vehicleScale", "duplicate key"},
        BadText{"DuplicateHandlingName",
                [] { return Edited("\"Nimble\":{", "\"Nimble\":{},\"Nimble\":{"); },
                "handlingSettings.Nimble", "duplicate key"},
        BadText{"DuplicateLongKeyWithControlCharacters",
                [] {
                    // The doubled backslash puts a JSON escape into the text, so the parser
                    // decodes it to an escape character. The message must show that character as
                    // \x1b again and cut the million letters behind it.
                    std::string key = "\\u001b[2J" + std::string(1 << 20, 'd');
                    return Edited("\"dashTime\":2",
                                  "\"" + key + "\":1,\"" + key + "\":2,\"dashTime\":2");
                },
                "settings.\\x1b[2Jddd", "\u2026: duplicate key"},
        BadText{"DuplicateKeyDeepBelowLongKeys",
                [] {
                    std::string open, close;
                    // The outer object, these thirty and the innermost one make 32 levels, exactly
                    // the depth allowed. The refusal is thus for the repeated key and not for the
                    // nesting, and the path of over 3000 characters has to be cut.
                    for (int i = 0; i < 30; ++i) {
                        // The letter changes with the level and starts over at 'a' after 26.
                        open += "{\"" + std::string(100, static_cast<char>('a' + i % 26)) + "\":";
                        close += "}";
                    }
                    return "{\"settings\":" + open + "{\"k\":1,\"k\":2}" + close + "}";
                },
                "settings.aaaa", "\u2026: duplicate key"},
        BadText{"DeepNesting",
                [] {
                    // The brackets balance, so the text is valid JSON and the depth limit is the
                    // only reason to refuse it. A parser that recursed for each bracket could run
                    // out of stack here.
                    return "{\"settings\":" + std::string(100000, '[') + std::string(100000, ']') +
                           "}";
                },
                "settings[0][0]", "nested deeper than 32 levels"},
        BadText{"ControlCharactersInASyntaxError",
                [] { return std::string("{\"settings\": \x1b[2J\n\r\x7f}"); }, "not valid JSON",
                "<U+001B>"},
        BadText{"LongUnterminatedString",
                [] { return "{\"settings\": \"" + std::string(1 << 20, 'x'); }, "not valid JSON",
                "\u2026"},
        BadText{"InvalidUtf8InAKey", [] { return std::string("{\"se\xfftings\": {}}"); },
                "not valid JSON", "\\xff"}),
    [](const ::testing::TestParamInfo<BadText>& p) { return p.param.name; });

TEST(SettingsFile, RuleTableInTheAssetsReadmeIsTheFieldTables) {
    // getenv gives null when the variable is not set, and building a string from null is
    // undefined; the fatal check ends the test first.
    const char* root = std::getenv("ARENA_SOURCE_DIR");
    ASSERT_NE(root, nullptr) << "ARENA_SOURCE_DIR names the source tree (set by CTest)";
    std::ifstream in(std::string(root) + "/assets/README.md");
    std::stringstream readme;
    // If the file cannot be opened, the stream stays empty and the search below fails with the
    // text to paste.
    readme << in.rdbuf();
    // The generated rules must stand in the readme word for word, so a change to a rule or its
    // wording also needs the readme updated.
    EXPECT_NE(readme.str().find(SettingsRulesMarkdown()), std::string::npos)
        << "assets/README.md must carry the rules of the field table; paste this:\n"
        << SettingsRulesMarkdown();
}

TEST(SettingsFile, InvalidJsonIsRefusedWithItsPosition) {
    SettingsLoad load =
        ParseGameSettings("{\n  \"settings\": {\n    \"dashTime\": 2,,\n", "x.json");
    EXPECT_FALSE(load.Ok());
    EXPECT_EQ(load.error.rfind("x.json: not valid JSON: ", 0), 0u) << load.error;
    EXPECT_NE(load.error.find("line 3"), std::string::npos) << load.error;
    // The text holds line breaks, but the message may not repeat one: it must stay a single line.
    EXPECT_EQ(load.error.find('\n'), std::string::npos) << load.error;
}

TEST(SettingsFile, EmptyTextIsNotValidJson) {
    // Empty text is a syntax error; it is not taken as an empty object with everything left out.
    SettingsLoad load = ParseGameSettings("", "x.json");
    EXPECT_FALSE(load.Ok());
    EXPECT_EQ(load.error.rfind("x.json: not valid JSON", 0), 0u) << load.error;
}

class SettingsFileOnDisk : public ::testing::Test {
protected:
    void SetUp() override {
        // The test's name and the process number make the folder unique, so tests that run at the
        // same time in separate processes do not touch each other's files.
        dir_ = std::filesystem::temp_directory_path() /
               ("arena_settings_" +
                std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "_" +
                std::to_string(::getpid()));
        std::filesystem::create_directories(dir_);
    }
    // Removes the folder with all it holds, including the pipe and the huge file that some tests
    // make.
    void TearDown() override { std::filesystem::remove_all(dir_); }
    std::string Write(const std::string& name, const std::string& text) {
        std::filesystem::path p = dir_ / name;
        // The unnamed stream closes at the end of the statement, so the text is written out before
        // the path is returned.
        std::ofstream(p) << text;
        return p.string();
    }
    std::filesystem::path dir_;
};

TEST_F(SettingsFileOnDisk, ReadsAFileAndNamesItInMessages) {
    // Indented this time, unlike the one-line text of the parsing tests.
    std::string good = Write("good.json", MinimalFile().dump(2));
    EXPECT_TRUE(LoadGameSettingsFile(good).Ok());

    Json broken = MinimalFile();
    broken["settings"]["gearSpawnRate"] = 0;
    std::string bad = Write("bad.json", broken.dump(2));
    SettingsLoad load = LoadGameSettingsFile(bad);
    // The given path stands first and in full. That works because it is short and plain: long
    // names are cut and control characters escaped.
    EXPECT_EQ(load.error, bad +
                              ": settings.gearSpawnRate: must be at least 0.001 (is 0): period of "
                              "the gear spawn timer");
}

TEST_F(SettingsFileOnDisk, MissingFileIsRefused) {
    std::string path = (dir_ / "absent.json").string();
    SettingsLoad load = LoadGameSettingsFile(path);
    EXPECT_FALSE(load.Ok());
    // The last part is the system's own text for the error.
    EXPECT_EQ(load.error, path + ": cannot open the file: No such file or directory");
}

// Paths that are not a regular file of a reasonable size are refused before they are read:
// none of these may block, read without end or report anything but what the path is.
TEST_F(SettingsFileOnDisk, WhatIsNotARegularFileIsRefusedForWhatItIs) {
    std::filesystem::path fifo = dir_ / "pipe.json";
    // Nobody writes to this pipe, so an ordinary open for reading would wait forever and hang the
    // test.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // The pipe and the folder both end in .json, so a check of the name alone would let them
    // through.
    std::filesystem::path folder = dir_ / "folder.json";
    std::filesystem::create_directories(folder);
    struct Case {
        std::string path;
        const char* problem;
    };
    // /dev/zero never ends and /dev/null reads as empty. Without a look at the kind of file, the
    // first would be read without limit and the second reported as broken JSON.
    const std::vector<Case> cases = {
        {folder.string(), "cannot read: it is a directory, not a regular file"},
        {fifo.string(), "cannot read: it is a named pipe, not a regular file"},
        {"/dev/zero", "cannot read: it is a device, not a regular file"},
        {"/dev/null", "cannot read: it is a device, not a regular file"},
        // A regular file whose reading fails: the kernel refuses to read this one at offset 0.
        {"/proc/self/mem", "cannot read the file: Input/output error"},
    };
    for (const Case& c : cases) {
        SettingsLoad load = LoadGameSettingsFile(c.path);
        EXPECT_FALSE(load.Ok());
        // The whole message is compared, so a syntax error or a wrong kind of file in its place
        // would show.
        EXPECT_EQ(load.error, c.path + ": " + c.problem);
    }
}

TEST_F(SettingsFileOnDisk, AFileAtTheSizeCapIsReadAndOneByteMoreIsNot) {
    std::string text = MinimalFile().dump();
    // The minimal text is far shorter than the cap, so resize only adds spaces and the JSON stays
    // whole.
    text.resize(kMaxSettingsFileBytes, ' ');  // JSON allows trailing white space
    std::string atCap = Write("at-cap.json", text);
    SettingsLoad load = LoadGameSettingsFile(atCap);
    EXPECT_TRUE(load.Ok()) << load.error;

    // The extra space is harmless as JSON; just the size can be the reason to refuse.
    std::string past = Write("past-cap.json", text + " ");
    load = LoadGameSettingsFile(past);
    // The byte counts are written out: 4194304 is 4 x 1024 x 1024. Changing the cap means changing
    // this text and the one in the swapping test.
    EXPECT_EQ(load.error, past +
                              ": cannot read: it holds 4194305 bytes, more than the 4194304 a "
                              "settings file may hold");
}

// The path may name another file by the time it is opened: a huge sparse file swapped in for
// a small one between the look and the open is refused by its own size, never read into a
// buffer of that size. A second thread swaps the two while the first loads.
TEST_F(SettingsFileOnDisk, AFileSwappedInAfterTheSizeCheckIsRefusedByItsOwnSize) {
    const std::string small = Write("small.json", MinimalFile().dump());
    const std::string huge = (dir_ / "huge.json").string();
    {
        // resize_file needs a file that exists, so one byte is written first. The rest is a hole
        // that takes up almost no disk space.
        std::ofstream(huge).put(' ');
        std::error_code error;
        std::filesystem::resize_file(huge, std::uintmax_t{100} << 30, error);  // 100 GB, sparse
        // Some file systems cannot hold such a file. The skip leaves the test here, before the
        // thread is started, so there is nothing to join.
        if (error) {
            GTEST_SKIP() << "no sparse file here: " << error.message();
        }
    }
    const std::string path = (dir_ / "settings.json").string();
    const std::string next = (dir_ / "next.json").string();
    // The path must exist before the first load, as a file not found would be counted as a refusal
    // with the wrong message.
    std::filesystem::copy_file(small, path);
    std::atomic<bool> done{false};
    std::thread swapper([&] {
        // Big and small take turns, so the new link never points to the file that the path already
        // names. For two links to one file, rename would do nothing and leave both names.
        for (bool big = true; !done.load(); big = !big) {
            // A link cannot be made over an existing name, so the old one is removed first;
            // removing a name that is not there is no error.
            std::filesystem::remove(next);
            std::filesystem::create_hard_link(big ? huge : small, next);
            // rename replaces the path in one step, so at every moment it names either the small
            // or the huge file and is never absent. This is why the loop accepts no other error
            // than the size.
            std::filesystem::rename(next, path);
        }
    });
    // Until the huge file was seen, at least 2000 loads, whatever the machine's load.
    int refused = 0;
    // The limit of a million ends the loop if the huge file never turns up; the check after it
    // then fails instead of the test running on forever.
    for (int i = 0; i < 2000 || (refused == 0 && i < 1000000); ++i) {
        SettingsLoad load = LoadGameSettingsFile(path);
        // A load that succeeds has read the small file. Both outcomes are expected here, in an
        // order that differs from run to run.
        if (!load.Ok()) {
            ++refused;
            // The number of bytes is left out of the comparison; what counts is that the refusal
            // is for the size.
            EXPECT_NE(load.error.find("bytes, more than the 4194304 a settings file may hold"),
                      std::string::npos)
                << load.error;
        }
    }
    // The thread uses this function's variables by reference, so it must be joined before they go.
    // The loop uses EXPECT, since an ASSERT would return past the join and end the program with
    // the thread still running.
    done = true;
    swapper.join();
    EXPECT_GT(refused, 0) << "the huge file was seen";
}

TEST_F(SettingsFileOnDisk, AFileNameIsShownEscapedAndCut) {
    // The name has 217 bytes, within the 255 that Linux file systems usually allow, yet long
    // enough that the message must cut it.
    std::string name = "bad\nname\x1b[2J" + std::string(200, 'n') + ".json";
    // A lone brace gives a syntax error, which puts the file's name into a message.
    Write(name, "{");
    SettingsLoad load = LoadGameSettingsFile((dir_ / name).string());
    EXPECT_FALSE(load.Ok());
    // The folder comes before the name in the path, so the part shown must reach past it to the
    // start of the name.
    EXPECT_NE(load.error.find("bad\\nname\\x1b[2Jnnn"), std::string::npos) << load.error;
    EXPECT_NE(load.error.find("\u2026: not valid JSON"), std::string::npos) << load.error;
    ExpectOneBoundedLine(load.error);
}

// The shipped asset: the file the game starts on.
class ShippedSettings : public ::testing::Test {
protected:
    void SetUp() override {
        const char* root = std::getenv("ARENA_SOURCE_DIR");
        ASSERT_NE(root, nullptr) << "ARENA_SOURCE_DIR names the source tree (set by CTest)";
        load_ = LoadGameSettingsFile(std::string(root) + "/assets/settings.json");
        // A fatal failure in SetUp keeps the test body from running, so the bodies may use the
        // settings without checking them again.
        ASSERT_TRUE(load_.Ok()) << load_.error;
    }
    // Valid only after SetUp has passed; a refused load has no settings to refer to.
    const GameSettings& S() const { return *load_.settings; }
    SettingsLoad load_;
};

TEST_F(ShippedSettings, HasAModelForEachOfTenLevelsAndDistinctHandlingByStage) {
    ASSERT_GE(S().TotalModelCount(), 10);
    // Levels count from 1 up to and including the number of models.
    for (int level = 1; level <= S().TotalModelCount(); ++level) {
        const Level& l = S().GetLevel(level);
        EXPECT_NE(l.VehicleVisual(), nullptr);
        EXPECT_NE(l.VehicleSettings(), nullptr);
        EXPECT_GT(l.VehicleScale(), 0.0f) << "level " << level;
        EXPECT_GT(l.ExpRequirement(), 0) << "level " << level;
        // The first level has none before it to compare with. Equal scales on neighbouring levels
        // are fine; a car that shrinks on a level-up is not.
        if (level > 1) {
            EXPECT_GE(l.VehicleScale(), S().GetLevel(level - 1).VehicleScale())
                << "level " << level;
        }
    }
}

TEST_F(ShippedSettings, PlaysAsAPhoneMatch) {
    EXPECT_GE(S().AiCountToSpawn(), 12);
    EXPECT_LE(S().AiCountToSpawn(), 18);
    // Speeds fall with the level but never to a standstill; a dash is faster than any car.
    EXPECT_GT(S().CalculateSpeedValue(S().TotalModelCount() + 10), 0.0f);
    // Speeds fall with the level, so level 1 is the fastest ordinary car and the one the dash has
    // to beat.
    EXPECT_GT(S().BoostSpeed(), S().CalculateSpeedValue(1));
    // The steering step is the multiplier times the frame time, so at zero a car could no longer
    // turn. Level 30 tests that the decrease per level stops in time.
    EXPECT_GT(S().CalculateAISteeringValue(30), 0.0f);
    EXPECT_GT(S().CalculateSteeringValue(30), 0.0f);
    // The first level-up needs only a few of the gears lying about at the start.
    EXPECT_LE(S().GetLevel(1).ExpRequirement(), 5 * S().InitialGearLevel());
    EXPECT_GE(S().InitialGearAmount(), 50);
    EXPECT_FALSE(S().flags.empty());
    // At least one name for each computer car, so that a full field does not force two of them to
    // share one.
    EXPECT_GE(S().Names.size(), static_cast<size_t>(S().AiCountToSpawn()));
}

}  // namespace
}  // namespace GameAssets::Scripts::GameSettingsNamespace

namespace GameAssets::Scripts::GameSettingsNamespace {
namespace {

// ---- overlays: setting fields laid over settings already read ----

TEST(SettingsOverlay, NamedFieldsTakeTheirValuesAndTheRestStaysAsLoaded) {
    SettingsLoad base = Parse(MinimalFile());
    ASSERT_TRUE(base.Ok()) << base.error;
    // The fields stand at the top level of the overlay, without the settings group of a full file.
    // The result is a new object next to the base.
    SettingsLoad load = ApplySettingsOverlay(
        *base.settings,
        R"({"dashCooldown": 0.5, "spawnShieldTime": 0, "aiTemplateToSpawn": "Rival",
            "minimapBelowPlayerLevelColor": [0.5, 0.25, 0, 1]})",
        "over.json");
    ASSERT_TRUE(load.Ok()) << load.error;
    const GameSettings& s = *load.settings;
    EXPECT_EQ(s.GetDashCooldown(), 0.5f);
    // Zero is a real value here and not a sign for "left out": the shield time must come out as 0.
    EXPECT_EQ(s.SpawnShieldTime(), 0.0f);
    EXPECT_EQ(s.aiTemplateToSpawn->name, "Rival");
    // The second entry of the list, green, is the member y.
    EXPECT_EQ(s.minimapBelowPlayerLevelColor.y, 0.25f);
    // Left out: the loaded values, the level table and its shared handling included.
    EXPECT_EQ(s.GetDashTime(), 2.0f);
    EXPECT_EQ(s.flags.size(), 1u);
    ASSERT_EQ(s.TotalModelCount(), 2);
    // The same record as in the base, not an equal copy: the overlay's result shares the handling
    // settings.
    EXPECT_EQ(s.GetLevel(2).VehicleSettings(), base.settings->GetLevel(2).VehicleSettings());
    // The base is a copy's source, never changed.
    EXPECT_EQ(base.settings->GetDashCooldown(), 5.0f);
    // An empty overlay gives the base back as it was.
    SettingsLoad same = ApplySettingsOverlay(*base.settings, "{}", "empty.json");
    ASSERT_TRUE(same.Ok()) << same.error;
    EXPECT_EQ(same.settings->GetDashCooldown(), 5.0f);
}

struct BadOverlay {
    const char* name;
    const char* overlay;
    // Unlike in the tables above, the full text is given, so a change in wording has to be made
    // here as well.
    const char* error;  // the whole line
};

void PrintTo(const BadOverlay& c, std::ostream* os) {
    *os << c.name;
}

class RefusedSettingsOverlay : public ::testing::TestWithParam<BadOverlay> {};

// The base is loaded without a resolver and accepts any template name; the overlay is then applied
// with one that knows a single name.
TEST_P(RefusedSettingsOverlay, IsRefusedByTheSettingsRules) {
    SettingsLoad base = Parse(MinimalFile());
    ASSERT_TRUE(base.Ok()) << base.error;
    const TemplateResolver known = [](std::string_view name) -> arena::TemplateRef {
        // Builds a new template at each call for the known name and gives null for the rest, so
        // Tank is refused.
        return name == "ComputerCar"
                   ? std::make_shared<arena::Template>(arena::Template{.name = std::string(name)})
                   : nullptr;
    };
    SettingsLoad load = ApplySettingsOverlay(*base.settings, GetParam().overlay, "o.json", known);
    EXPECT_FALSE(load.Ok());
    // Fields are named as if they stood in the settings group, so a settings group in an overlay
    // is reported as settings.settings. The repeated key is named without that prefix.
    EXPECT_EQ(load.error, GetParam().error);
    ExpectOneBoundedLine(load.error);
}

// No naming function is given, so the tests are numbered by row and adding one in the middle
// shifts the rest. In the row across fields, 11 / 1 = 11 breaks the bound at the first record,
// while the second, 11 / 1.2, would pass.
INSTANTIATE_TEST_SUITE_P(
    Overlays, RefusedSettingsOverlay,
    ::testing::Values(
        BadOverlay{"UnknownField", R"({"spawnShield": 0})",
                   "o.json: settings.spawnShield: unknown field"},
        // An overlay holds setting fields, not a settings file's groups.
        BadOverlay{"TheFileLayout", R"({"settings": {"dashTime": 1}})",
                   "o.json: settings.settings: unknown field"},
        BadOverlay{"TheLevelTable", R"({"levels": []})", "o.json: settings.levels: unknown field"},
        BadOverlay{"WrongType", R"({"deathDelayTime": "0.3"})",
                   "o.json: settings.deathDelayTime: expected a number, got a string"},
        BadOverlay{"FieldRule", R"({"gearSpawnRate": 0})",
                   "o.json: settings.gearSpawnRate: must be at least 0.001 (is 0): period of the "
                   "gear spawn timer"},
        BadOverlay{"EntriesRule", R"({"flags": []})",
                   "o.json: settings.flags: must hold at least one entry: each computer car "
                   "shows one at random; an empty name is no picture"},
        // Fine on its own, too large for the loaded level table.
        BadOverlay{"RuleAcrossFields", R"({"vehicleUIScaleMultiplier": 11})",
                   "o.json: levels[0].vehicleScale: settings.vehicleUIScaleMultiplier divided by "
                   "it must be from -10 to 10 (is 11): the nameplate's scale at the level; its "
                   "labels are drawn in proportion, into images the size of their rectangles"},
        BadOverlay{"UnknownTemplate", R"({"aiTemplateToSpawn": "Tank"})",
                   "o.json: settings.aiTemplateToSpawn: unknown template 'Tank'"},
        BadOverlay{"DuplicateKey", R"({"dashTime": 1, "dashTime": 2})",
                   "o.json: dashTime: duplicate key (the same object names it twice)"},
        BadOverlay{"NotAnObject", R"([{"dashTime": 1}])",
                   "o.json: (top level): expected an object of settings fields, got a list"},
        BadOverlay{"NotJson", "dashTime=1",
                   "o.json: not valid JSON: parse error at line 1, column 1: syntax error while "
                   "parsing value - invalid literal; "
                   "last read: 'd'"}));

TEST_F(SettingsFileOnDisk, AnOverlayFileIsReadAsASettingsFileIs) {
    SettingsLoad base = Parse(MinimalFile());
    ASSERT_TRUE(base.Ok()) << base.error;
    const std::string good = Write("good.json", R"({"dashTime": 3})");
    // Overlay files take the base first and the path second; the base is reused for the later
    // loads because it is never changed.
    SettingsLoad load = LoadSettingsOverlayFile(*base.settings, good);
    ASSERT_TRUE(load.Ok()) << load.error;
    EXPECT_EQ(load.settings->GetDashTime(), 3.0f);

    const std::string bad = Write("bad.json", R"({"dashTime": -1})");
    // Just the start is compared, which is enough to show that the file's path and the usual field
    // path are both there.
    EXPECT_EQ(LoadSettingsOverlayFile(*base.settings, bad)
                  .error.rfind(bad + ": settings.dashTime: must be at least", 0),
              0u);
    // The folder itself serves as a path that is no regular file; the refusal must read as it does
    // for a settings file.
    EXPECT_EQ(LoadSettingsOverlayFile(*base.settings, dir_.string()).error,
              dir_.string() + ": cannot read: it is a directory, not a regular file");
}

// The browser tests' overlays (e2e/overlays/) over the shipped file: every one is accepted, and
// each gives its mode the values it plays with.
TEST_F(ShippedSettings, TheTestOverlaysApplyOverIt) {
    // Used without a null check, since SetUp has already required the variable.
    const std::string dir = std::string(std::getenv("ARENA_SOURCE_DIR")) + "/e2e/overlays/";
    SettingsLoad quick = LoadSettingsOverlayFile(S(), dir + "quickdeath.json");
    ASSERT_TRUE(quick.Ok()) << quick.error;
    const GameSettings& q = *quick.settings;
    // Every new computer car starts two to four levels above the player and chases cars, close
    // by; no start shield, a short wait for the end screen, a dash ready soon and rivals that
    // come in slowly.
    EXPECT_EQ(q.MINAiLevelRelativeToPlayer(), -2);
    EXPECT_EQ(q.MAXAiLevelRelativeToPlayer(), 4);
    EXPECT_EQ(q.ChanceOfTargetingVehicle(), 100);
    // The shipped value or 12, whichever is smaller. If the shipped boundary were tuned down to
    // 10, the overlay would have to say 10 too, so retuning the asset can call for a change in the
    // overlays.
    EXPECT_EQ(q.AISpawnBoundary(), std::min(S().AISpawnBoundary(), 12));
    EXPECT_EQ(q.DeathDelayTime(), std::min(S().DeathDelayTime(), 0.3f));
    EXPECT_EQ(q.SpawnShieldTime(), 0.0f);
    EXPECT_EQ(q.GetDashCooldown(), std::min(S().GetDashCooldown(), 0.5f));
    // The opposite direction: the time between new cars is the shipped one or 6, whichever is
    // longer.
    EXPECT_EQ(q.AiSpawnRate(), std::max(S().AiSpawnRate(), 6.0f));

    // Laid over the shipped settings again, not over the result of the first overlay, so the two
    // modes do not mix.
    SettingsLoad calm = LoadSettingsOverlayFile(S(), dir + "calm.json");
    ASSERT_TRUE(calm.Ok()) << calm.error;
    // Computer cars come in at once and chase only gears.
    EXPECT_EQ(calm.settings->ChanceOfTargetingVehicle(), 0);
    EXPECT_EQ(calm.settings->MAXAiCountThatCanDashSimultaneously(), 0);
    // No longer than 0.05, and no longer than the shipped rate either.
    EXPECT_EQ(calm.settings->AiSpawnRate(), std::min(S().AiSpawnRate(), 0.05f));
}

}  // namespace
}  // namespace GameAssets::Scripts::GameSettingsNamespace
