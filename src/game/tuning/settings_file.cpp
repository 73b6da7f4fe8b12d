#include "game/tuning/settings_file.h"

#include <cmath>
#include <cstdint>
#include <fstream>
#include <limits>
#include <map>
#include <sstream>
#include <variant>

#include <nlohmann/json.hpp>

namespace GameAssets::Scripts::GameSettingsNamespace {
namespace {

using Json = nlohmann::json;

// Builds the document like the library's own reader, but keeps the message of a syntax error
// instead of raising it.
class QuietDomReader : public nlohmann::detail::json_sax_dom_parser<Json> {
public:
    explicit QuietDomReader(Json& result) : json_sax_dom_parser(result, false) {}

    template <class Exception>
    bool parse_error(std::size_t /*position*/, const std::string& /*lastToken*/,
                     const Exception& ex) {
        message = ex.what();
        return false;
    }

    std::string message;
};

// "[json.exception.parse_error.101] parse error at line 2, column 5: ..." -> the part after
// the bracket, on one line.
std::string SyntaxProblem(std::string message) {
    if (!message.empty() && message.front() == '[') {
        size_t close = message.find("] ");
        if (close != std::string::npos) {
            message.erase(0, close + 2);
        }
    }
    for (char& c : message) {
        if (c == '\n' || c == '\r') {
            c = ' ';
        }
    }
    return message;
}

std::string TypeName(const Json& v) {
    if (v.is_number_integer()) {
        return "an integer";
    }
    if (v.is_number_float()) {
        return "a decimal number";
    }
    if (v.is_boolean()) {
        return "a boolean";
    }
    if (v.is_string()) {
        return "a string";
    }
    if (v.is_array()) {
        return "a list";
    }
    if (v.is_object()) {
        return "an object";
    }
    return "null";
}

// Reads values into records and keeps the first problem found.
class Reader {
public:
    Reader(std::string_view fileName, const TemplateResolver& resolve)
        : fileName_(fileName), resolve_(resolve) {}

    bool Failed() const { return !error_.empty(); }
    const std::string& Error() const { return error_; }

    bool Fail(const std::string& field, const std::string& problem) {
        if (error_.empty()) {
            error_ = fileName_ + ": " + field + ": " + problem;
        }
        return false;
    }
    bool WrongType(const std::string& field, const std::string& expected, const Json& v) {
        return Fail(field, "expected " + expected + ", got " + TypeName(v));
    }

    bool Read(const std::string& field, const Json& v, int& out) {
        if (!v.is_number_integer()) {
            return WrongType(field, "an integer", v);
        }
        if (v.is_number_unsigned()
                ? v.get<uint64_t>() > uint64_t{INT32_MAX}
                : (v.get<int64_t>() < INT32_MIN || v.get<int64_t>() > INT32_MAX)) {
            return Fail(field, "integer out of the 32-bit range");
        }
        out = static_cast<int>(v.get<int64_t>());
        return true;
    }
    bool Read(const std::string& field, const Json& v, float& out) {
        if (!v.is_number()) {
            return WrongType(field, "a number", v);
        }
        double d = v.get<double>();
        if (!std::isfinite(static_cast<float>(d))) {
            return Fail(field, "number too large");
        }
        out = static_cast<float>(d);
        return true;
    }
    bool Read(const std::string& field, const Json& v, bool& out) {
        if (!v.is_boolean()) {
            return WrongType(field, "true or false", v);
        }
        out = v.get<bool>();
        return true;
    }
    bool Read(const std::string& field, const Json& v, uint32_t& out) {
        if (!v.is_number_integer() || (!v.is_number_unsigned() && v.get<int64_t>() < 0)) {
            return WrongType(field, "a layer mask (an integer of 0 or more)", v);
        }
        if (v.get<uint64_t>() > uint64_t{UINT32_MAX}) {
            return Fail(field, "layer mask out of the 32-bit range");
        }
        out = static_cast<uint32_t>(v.get<uint64_t>());
        return true;
    }
    bool Read(const std::string& field, const Json& v, Color& out) {
        if (!v.is_array() || v.size() != 4) {
            return WrongType(field, "a colour [r, g, b, a]", v);
        }
        float c[4] = {};
        for (size_t i = 0; i < 4; ++i) {
            if (!Read(field + "[" + std::to_string(i) + "]", v[i], c[i])) {
                return false;
            }
        }
        out = Color{c[0], c[1], c[2], c[3]};
        return true;
    }
    bool Read(const std::string& field, const Json& v, arena::TemplateRef& out) {
        if (v.is_null()) {
            out = nullptr;
            return true;
        }
        if (!v.is_string() || v.get_ref<const std::string&>().empty()) {
            return WrongType(field, "a template name (or null)", v);
        }
        return ResolveTemplate(field, v.get_ref<const std::string&>(), out);
    }
    bool Read(const std::string& field, const Json& v, std::vector<std::string>& out) {
        if (!v.is_array()) {
            return WrongType(field, "a list of strings", v);
        }
        out.clear();
        for (size_t i = 0; i < v.size(); ++i) {
            if (!v[i].is_string()) {
                return WrongType(field + "[" + std::to_string(i) + "]", "a string", v[i]);
            }
            out.push_back(v[i].get<std::string>());
        }
        return true;
    }
    bool Read(const std::string& field, const Json& v, std::vector<Sprite>& out) {
        std::vector<std::string> names;
        if (!Read(field, v, names)) {
            return false;
        }
        out.clear();
        for (size_t i = 0; i < names.size(); ++i) {
            if (names[i].empty()) {
                return Fail(field + "[" + std::to_string(i) + "]", "empty picture name");
            }
            out.push_back(Sprite{names[i]});
        }
        return true;
    }

    bool ResolveTemplate(const std::string& field, const std::string& name,
                         arena::TemplateRef& out) {
        if (!resolve_) {
            auto& bare = bareTemplates_[name];
            if (!bare) {
                bare = std::make_shared<arena::Template>(arena::Template{.name = name});
            }
            out = bare;
            return true;
        }
        out = resolve_(name);
        if (!out) {
            return Fail(field, "unknown template '" + name + "'");
        }
        return true;
    }

private:
    std::string fileName_;
    const TemplateResolver& resolve_;
    std::map<std::string, arena::TemplateRef> bareTemplates_;
    std::string error_;
};

// A field of a record: its name in the file and where it lands.
template <class Record>
struct FieldOf {
    using Target = std::variant<int Record::*, float Record::*, bool Record::*, uint32_t Record::*,
                                Color Record::*, arena::TemplateRef Record::*,
                                std::vector<Sprite> Record::*, std::vector<std::string> Record::*>;
    const char* name;
    Target target;
};

#define ARENA_FIELD(Record, field) \
    FieldOf<Record> {              \
#field, &Record::field     \
    }

// Every field of GameSettings but the level table, which has its own group.
const std::vector<FieldOf<GameSettings>>& SettingsFields() {
    static const std::vector<FieldOf<GameSettings>> fields = {
        ARENA_FIELD(GameSettings, aiTemplateToSpawn),
        ARENA_FIELD(GameSettings, aiCountToSpawn),
        ARENA_FIELD(GameSettings, aiSpawnRate),
        ARENA_FIELD(GameSettings, chanceOfTargetingVehicle),
        ARENA_FIELD(GameSettings, aiSpawnBoundary),
        ARENA_FIELD(GameSettings, aiSpawnEmptyPositionSearchRadius),
        ARENA_FIELD(GameSettings, infiniteAISpawn),
        ARENA_FIELD(GameSettings, minAiLevelRelativeToPlayer),
        ARENA_FIELD(GameSettings, maxAiLevelRelativeToPlayer),
        ARENA_FIELD(GameSettings, maxAiCountThatCanDashSimultaneously),
        ARENA_FIELD(GameSettings, minimapBelowPlayerLevelColor),
        ARENA_FIELD(GameSettings, minimapSameLevelPlayerColor),
        ARENA_FIELD(GameSettings, minimapAbovePlayerLevelColor),
        ARENA_FIELD(GameSettings, waypointBelowPlayerLevelColor),
        ARENA_FIELD(GameSettings, waypointSamePlayerLevelColor),
        ARENA_FIELD(GameSettings, waypointAbovePlayerLevelColor),
        ARENA_FIELD(GameSettings, defaultSpeed),
        ARENA_FIELD(GameSettings, boostSpeed),
        ARENA_FIELD(GameSettings, defaultSteering),
        ARENA_FIELD(GameSettings, defaultAISteering),
        ARENA_FIELD(GameSettings, speedDecreasePerLevel),
        ARENA_FIELD(GameSettings, steeringDecreasePerLevel),
        ARENA_FIELD(GameSettings, aiSteeringDecreasePerLevel),
        ARENA_FIELD(GameSettings, minSpeed),
        ARENA_FIELD(GameSettings, minSteering),
        ARENA_FIELD(GameSettings, minAISteering),
        ARENA_FIELD(GameSettings, alwaysAccelerate),
        ARENA_FIELD(GameSettings, allowDoubleTapDash),
        ARENA_FIELD(GameSettings, gearSpawnRadius),
        ARENA_FIELD(GameSettings, initialGearAmount),
        ARENA_FIELD(GameSettings, gearSpawnAmountPerLevel),
        ARENA_FIELD(GameSettings, initialGearPourRadius),
        ARENA_FIELD(GameSettings, gearPourRadiusMultiplyPerLevel),
        ARENA_FIELD(GameSettings, continuousGearSpawnAmount),
        ARENA_FIELD(GameSettings, gearSpawnRate),
        ARENA_FIELD(GameSettings, initialGearLevel),
        ARENA_FIELD(GameSettings, gearLevelMultiplier),
        ARENA_FIELD(GameSettings, secondsRequiredToIncreaseGearLevel),
        ARENA_FIELD(GameSettings, gearLevelIncreaseAmount),
        ARENA_FIELD(GameSettings, gearJumpPower),
        ARENA_FIELD(GameSettings, gearJumpNumber),
        ARENA_FIELD(GameSettings, gearJumpDuration),
        ARENA_FIELD(GameSettings, dashTime),
        ARENA_FIELD(GameSettings, dashCooldown),
        ARENA_FIELD(GameSettings, aiRandomDashInterval),
        ARENA_FIELD(GameSettings, trapTemplate),
        ARENA_FIELD(GameSettings, trapInstantiateFrequency),
        ARENA_FIELD(GameSettings, increaseCameraHeightOnYAxisOnLevelUp),
        ARENA_FIELD(GameSettings, cameraHeightChangeEase),
        ARENA_FIELD(GameSettings, vehicleUIScaleMultiplier),
        ARENA_FIELD(GameSettings, vehicleUIPositionIncrease),
        ARENA_FIELD(GameSettings, deathDelayTime),
        ARENA_FIELD(GameSettings, doubleTapThreshold),
        ARENA_FIELD(GameSettings, flags),
        ARENA_FIELD(GameSettings, Names),
    };
    return fields;
}

const std::vector<FieldOf<VehicleHandlingSettings>>& HandlingFields() {
    static const std::vector<FieldOf<VehicleHandlingSettings>> fields = {
        ARENA_FIELD(VehicleHandlingSettings, acceleration),
        ARENA_FIELD(VehicleHandlingSettings, breakSpeed),
        ARENA_FIELD(VehicleHandlingSettings, maxSpeedToStartReverse),
        ARENA_FIELD(VehicleHandlingSettings, maxStrafingSpeed),
        ARENA_FIELD(VehicleHandlingSettings, gravity),
        ARENA_FIELD(VehicleHandlingSettings, drift),
        ARENA_FIELD(VehicleHandlingSettings, vehicleBodyTilt),
        ARENA_FIELD(VehicleHandlingSettings, forwardTilt),
        ARENA_FIELD(VehicleHandlingSettings, strafeTilt),
        ARENA_FIELD(VehicleHandlingSettings, angularDrag),
        ARENA_FIELD(VehicleHandlingSettings, autoStartEngine),
        ARENA_FIELD(VehicleHandlingSettings, looserGroundFollow),
        ARENA_FIELD(VehicleHandlingSettings, stayFlatInAir),
        ARENA_FIELD(VehicleHandlingSettings, turnInAir),
        ARENA_FIELD(VehicleHandlingSettings, turnWhenStationary),
        ARENA_FIELD(VehicleHandlingSettings, twoWheelTilt),
        ARENA_FIELD(VehicleHandlingSettings, stopSlopeSlide),
        ARENA_FIELD(VehicleHandlingSettings, slideThreshold),
        ARENA_FIELD(VehicleHandlingSettings, groundMask),
        ARENA_FIELD(VehicleHandlingSettings, steeringMultiplier),
    };
    return fields;
}

#undef ARENA_FIELD

// Reads the members of `object` named in `fields` into `record`; any other member is refused.
template <class Record>
bool ReadRecord(Reader& reader, const std::string& path, const Json& object,
                const std::vector<FieldOf<Record>>& fields, Record& record) {
    if (!object.is_object()) {
        return reader.WrongType(path, "an object", object);
    }
    for (const auto& [key, value] : object.items()) {
        const FieldOf<Record>* field = nullptr;
        for (const auto& f : fields) {
            if (key == f.name) {
                field = &f;
                break;
            }
        }
        std::string where = path + "." + key;
        if (field == nullptr) {
            return reader.Fail(where, "unknown field");
        }
        // The binding goes in by an init-capture: clang 14 (the web build) cannot capture one.
        bool ok = std::visit(
            [&, &json = value](auto member) { return reader.Read(where, json, record.*member); },
            field->target);
        if (!ok) {
            return false;
        }
    }
    return true;
}

using HandlingByName = std::map<std::string, std::shared_ptr<const VehicleHandlingSettings>>;

bool ReadHandling(Reader& reader, const Json& group, HandlingByName& out) {
    if (!group.is_object()) {
        return reader.WrongType("handlingSettings", "an object of named handling settings", group);
    }
    for (const auto& [name, value] : group.items()) {
        VehicleHandlingSettings handling;
        if (!ReadRecord(reader, "handlingSettings." + name, value, HandlingFields(), handling)) {
            return false;
        }
        out[name] = std::make_shared<const VehicleHandlingSettings>(handling);
    }
    return true;
}

bool ReadLevel(Reader& reader, const std::string& path, const Json& value,
               const HandlingByName& handling, Level& level) {
    if (!value.is_object()) {
        return reader.WrongType(path, "a level record (an object)", value);
    }
    bool hasVisual = false;
    bool hasHandling = false;
    for (const auto& [key, v] : value.items()) {
        std::string where = path + "." + key;
        if (key == "vehicleVisual") {
            if (!v.is_string() || v.get_ref<const std::string&>().empty()) {
                return reader.WrongType(where, "a template name", v);
            }
            if (!reader.ResolveTemplate(where, v.get<std::string>(), level.vehicleVisual)) {
                return false;
            }
            hasVisual = true;
        } else if (key == "vehicleScale") {
            if (!reader.Read(where, v, level.vehicleScale)) {
                return false;
            }
        } else if (key == "expRequirement") {
            if (!reader.Read(where, v, level.expRequirement)) {
                return false;
            }
        } else if (key == "vehicleSettings") {
            if (!v.is_string()) {
                return reader.WrongType(where, "the name of a handling settings record", v);
            }
            auto it = handling.find(v.get<std::string>());
            if (it == handling.end()) {
                return reader.Fail(where, "unknown handling settings '" + v.get<std::string>() +
                                              "' (not in handlingSettings)");
            }
            level.vehicleSettings = it->second;
            hasHandling = true;
        } else {
            return reader.Fail(where, "unknown field");
        }
    }
    if (!hasVisual) {
        return reader.Fail(path + ".vehicleVisual", "missing: every level needs a car model");
    }
    if (!hasHandling) {
        return reader.Fail(path + ".vehicleSettings",
                           "missing: every level needs handling settings");
    }
    return true;
}

bool ReadLevels(Reader& reader, const Json& group, const HandlingByName& handling,
                std::vector<Level>& out) {
    if (!group.is_array()) {
        return reader.WrongType("levels", "a list of level records", group);
    }
    if (group.empty()) {
        return reader.Fail("levels", "the level table must hold at least one record");
    }
    for (size_t i = 0; i < group.size(); ++i) {
        Level level;
        if (!ReadLevel(reader, "levels[" + std::to_string(i) + "]", group[i], handling, level)) {
            return false;
        }
        out.push_back(std::move(level));
    }
    return true;
}

// Values that would stall or break the game later even though their type is right.
bool CheckUsable(Reader& reader, const GameSettings& s) {
    const std::pair<const char*, float> positive[] = {
        {"settings.dashTime", s.dashTime},
        {"settings.dashCooldown", s.dashCooldown},
        {"settings.trapInstantiateFrequency", s.trapInstantiateFrequency},
        {"settings.gearSpawnRate", s.gearSpawnRate},
    };
    for (const auto& [field, value] : positive) {
        if (!(value > 0)) {
            std::ostringstream problem;
            problem << "must be greater than 0 (is " << value << ")";
            return reader.Fail(field, problem.str());
        }
    }
    if (s.flags.empty()) {
        return reader.Fail("settings.flags", "must name at least one flag picture");
    }
    if (s.Names.empty()) {
        return reader.Fail("settings.Names", "must hold at least one name");
    }
    return true;
}

}  // namespace

SettingsLoad ParseGameSettings(std::string_view text, std::string_view fileName,
                               const TemplateResolver& resolveTemplate) {
    Reader reader(fileName, resolveTemplate);
    Json doc;
    QuietDomReader dom(doc);
    if (!Json::sax_parse(text.begin(), text.end(), &dom)) {
        reader.Fail("not valid JSON", SyntaxProblem(dom.message));
        return {nullptr, reader.Error()};
    }
    if (!doc.is_object()) {
        reader.WrongType("(top level)", "an object with settings, levels and handlingSettings",
                         doc);
        return {nullptr, reader.Error()};
    }
    for (const auto& [key, value] : doc.items()) {
        if (key != "settings" && key != "levels" && key != "handlingSettings") {
            reader.Fail(key, "unknown field (expected settings, levels, handlingSettings)");
            return {nullptr, reader.Error()};
        }
    }

    auto settings = std::make_shared<GameSettings>();
    HandlingByName handling;
    if (auto it = doc.find("handlingSettings"); it != doc.end()) {
        ReadHandling(reader, *it, handling);
    }
    if (!reader.Failed()) {
        if (auto it = doc.find("settings"); it == doc.end()) {
            reader.Fail("settings", "missing");
        } else {
            ReadRecord(reader, "settings", *it, SettingsFields(), *settings);
        }
    }
    if (!reader.Failed()) {
        if (auto it = doc.find("levels"); it == doc.end()) {
            reader.Fail("levels", "missing: the game needs a level table");
        } else {
            ReadLevels(reader, *it, handling, settings->levels);
        }
    }
    if (!reader.Failed()) {
        CheckUsable(reader, *settings);
    }
    if (reader.Failed()) {
        return {nullptr, reader.Error()};
    }
    return {std::move(settings), {}};
}

SettingsLoad LoadGameSettingsFile(const std::string& path,
                                  const TemplateResolver& resolveTemplate) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return {nullptr, path + ": cannot open the file"};
    }
    std::ostringstream text;
    text << in.rdbuf();
    if (in.bad()) {
        return {nullptr, path + ": cannot read the file"};
    }
    return ParseGameSettings(text.str(), path, resolveTemplate);
}

}  // namespace GameAssets::Scripts::GameSettingsNamespace
