#include "game/tuning/settings_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <variant>

#include <nlohmann/json.hpp>

#include "game/tuning/printable.h"
#include "platform/base/file_kind.h"

namespace GameAssets::Scripts::GameSettingsNamespace {
namespace {

using Json = nlohmann::json;

// Objects and lists nest this deep at most; the real layout needs four levels.
constexpr int kDeepestNesting = 32;
// A syntax error quotes the text around it; this much of the quote is shown.
constexpr std::size_t kShownSyntaxBytes = 160;
// The place of a structural problem is shown up to this length.
constexpr std::size_t kShownPathBytes = 160;

// A number for a message: whole numbers in full, others with the fewest digits that read back
// as the same value, so a value just past a bound never shows as the bound itself.
std::string Number(double v) {
    if (v == std::floor(v) && std::fabs(v) < 1e15) {
        return std::to_string(static_cast<long long>(v));
    }
    char text[32];
    for (int digits = 6; digits <= 17; ++digits) {
        std::snprintf(text, sizeof text, "%.*g", digits, v);
        if (std::strtod(text, nullptr) == v) {
            break;
        }
    }
    return text;
}

// A single-precision setting as its file most likely wrote it: 1000000.1, not 1000000.125.
std::string Number(float v) {
    if (v == std::floor(v) && std::fabs(v) < 1e15f) {
        return std::to_string(static_cast<long long>(v));
    }
    char text[32];
    for (int digits = 6; digits <= 9; ++digits) {
        std::snprintf(text, sizeof text, "%.*g", digits, static_cast<double>(v));
        if (std::strtof(text, nullptr) == v) {
            break;
        }
    }
    return text;
}

// Builds the document like the library's own reader, but keeps the message of a syntax error
// instead of raising it, refuses a key given twice in one object (the library would keep the
// last one silently) and refuses nesting past kDeepestNesting.
class CheckedDomReader : public nlohmann::detail::json_sax_dom_parser<Json> {
public:
    using Base = nlohmann::detail::json_sax_dom_parser<Json>;
    // The false turns off the base class's own exceptions, so errors come back as a false return
    // from the parse. The document is filled in place through the reference, so it must outlive
    // this reader.
    explicit CheckedDomReader(Json& result) : Base(result, false) {}

    // The library's parser is a template over the handler type, so these methods hide the base
    // ones and are not virtual overrides. They take effect only when the parser is given a pointer
    // to this class, not to Base. Value() runs first so that a list entry is counted before it is
    // stored.
    bool null() { return Value() && Base::null(); }
    bool boolean(bool v) { return Value() && Base::boolean(v); }
    bool number_integer(number_integer_t v) { return Value() && Base::number_integer(v); }
    bool number_unsigned(number_unsigned_t v) { return Value() && Base::number_unsigned(v); }
    bool number_float(number_float_t v, const string_t& s) {
        return Value() && Base::number_float(v, s);
    }
    bool string(string_t& v) { return Value() && Base::string(v); }
    bool binary(binary_t& v) { return Value() && Base::binary(v); }

    bool start_object(std::size_t n) { return Open(true) && Base::start_object(n); }
    bool start_array(std::size_t n) { return Open(false) && Base::start_array(n); }
    bool end_object() {
        // A closing bracket drops the innermost frame, which makes the enclosing object or list
        // current again for the next key or entry. The pushes in Open() and these pops must stay
        // paired, or paths would name the wrong place.
        frames_.pop_back();
        return Base::end_object();
    }
    bool end_array() {
        frames_.pop_back();
        return Base::end_array();
    }
    bool key(string_t& k) {
        Frame& f = frames_.back();
        // The insert fails when the key is already in this object's set. The innermost frame still
        // remembers the previous key at that point, so the path is built from the outer frames and
        // the new key is appended by hand. A second "a" in the second record of "levels" gives
        // "levels" and "[1]" from the two outer frames, then ".a".
        if (!f.keys.insert(k).second) {
            field = Path(frames_.size() - 1);
            AppendKey(field, k);
            field = Cut(std::move(field));
            problem = "duplicate key (the same object names it twice)";
            return false;
        }
        // Remembered so that a path built while this key's value is being read ends in the right
        // name.
        f.key = k;
        return Base::key(k);
    }

    // Called by the library for malformed text and also for a number too large for a double, such
    // as 1e999. The wording is copied because the exception object belongs to the parser, and
    // returning false stops the parse.
    template <class Exception>
    bool parse_error(std::size_t /*position*/, const std::string& /*lastToken*/,
                     const Exception& ex) {
        syntax = ex.what();
        return false;
    }

    // At most one kind of failure is recorded per parse: either `syntax`, or `field` together with
    // `problem`. ParseGameSettings tells them apart by whether `problem` is empty.
    std::string syntax;   // a syntax error, as the library words it
    std::string field;    // or the place of a structural problem
    std::string problem;  // and the problem itself

private:
    // One open object or list. An object uses `keys` and `key`, a list uses `index`; the members
    // of the other kind stay at their defaults.
    struct Frame {
        bool object = false;
        std::set<std::string> keys;  // the keys read so far
        std::string key;             // the last key read
        std::size_t index = 0;       // the number of list entries read so far
    };

    // The path of the value being read inside frames [0, n): "levels[1].vehicleScale".
    std::string Path(std::size_t n) const {
        std::string p;
        for (std::size_t i = 0; i < n; ++i) {
            const Frame& f = frames_[i];
            if (f.object) {
                AppendKey(p, f.key);
            } else {
                p += '[';
                // Value() has already counted the entry being read, so the count is one ahead of
                // its zero-based position: during the second entry the index is 2 and the path
                // shows [1].
                p += std::to_string(f.index - 1);
                p += ']';
            }
        }
        return p;
    }

    // A path of many long keys, cut at kShownPathBytes (never inside a character).
    static std::string Cut(std::string path) {
        if (path.size() <= kShownPathBytes) {
            return path;
        }
        std::size_t end = kShownPathBytes;
        // Looks at the first byte that would be dropped. If it is a UTF-8 continuation byte, the
        // cut would split a character, so the end moves back to that character's lead byte. With a
        // three-byte character at bytes 159 to 161, byte 160 is a continuation byte, the end
        // becomes 159 and the whole character goes. The ellipsis comes on top of the limit.
        while (end > 0 && (static_cast<unsigned char>(path[end]) & 0xC0u) == 0x80u) {
            --end;
        }
        path.resize(end);
        return path + "\u2026";
    }

    // The dot is written only between parts, so a path does not start with one. Keys go through
    // Printable because they are outside text, which makes the path fit for messages but not for
    // looking a value up again.
    static void AppendKey(std::string& path, const std::string& key) {
        if (!path.empty()) {
            path += '.';
        }
        path += Printable(key);
    }

    // Counts a list entry; every value passes here before it is stored.
    bool Value() {
        // A scalar at the top level has no frame around it, and an object's members are tracked by
        // key, so only a list counts here. The result is true in both cases, which lets callers
        // chain it with &&.
        if (!frames_.empty() && !frames_.back().object) {
            ++frames_.back().index;
        }
        return true;
    }

    bool Open(bool object) {
        // The new object or list is itself an entry of its parent, so it is counted there before
        // its own frame is pushed. Doing this before the depth test also gives the refusal the
        // right index.
        Value();
        // The frames counted here are those already open, so 32 nested levels pass and opening a
        // 33rd is refused. The refusal comes before the push and before the base class sees the
        // container.
        if (static_cast<int>(frames_.size()) >= kDeepestNesting) {
            field = Cut(Path(frames_.size()));
            // Keys may be empty strings, so even a deep path can come out with no text; the
            // message still needs a place to name.
            if (field.empty()) {
                field = "(top level)";
            }
            problem = "nested deeper than " + std::to_string(kDeepestNesting) + " levels";
            return false;
        }
        frames_.push_back(Frame{.object = object});
        return true;
    }

    std::vector<Frame> frames_;
};

// "[json.exception.parse_error.101] parse error at line 2, column 5: ..." -> the part after
// the bracket, on one line, with the quoted text cut short.
std::string SyntaxProblem(std::string message) {
    if (!message.empty() && message.front() == '[') {
        // Only a leading bracket is treated as the library's tag, and only up to the first "] "
        // after it. A message in another form passes through whole. Line breaks in the quoted text
        // are escaped by Printable.
        size_t close = message.find("] ");
        if (close != std::string::npos) {
            message.erase(0, close + 2);
        }
    }
    return Printable(message, kShownSyntaxBytes);
}

// The words follow "got" in a message. The integer test is true for signed and unsigned storage
// alike, so both read as "an integer". Parsed JSON text leaves just null for the last return.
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

using HandlingRef = std::shared_ptr<const VehicleHandlingSettings>;
using HandlingByName = std::map<std::string, HandlingRef>;

// Reads values into records and keeps the first problem found.
class Reader {
public:
    // The file name is made printable once here, since it starts the error message. The resolver
    // is kept by reference, so it must live as long as the Reader.
    Reader(std::string_view fileName, const TemplateResolver& resolve)
        : fileName_(Printable(fileName, 2 * kShownTextBytes)), resolve_(resolve) {}

    bool Failed() const { return !error_.empty(); }
    const std::string& Error() const { return error_; }
    // Lends the map that handling names are looked up in. It is not owned; ReadLevels sets it
    // before reading records and clears it when it succeeds.
    void SetHandling(const HandlingByName* handling) { handling_ = handling; }

    // Later calls do not replace the first message, so the earliest cause is the one reported. It
    // returns false so that a caller can report and give up in a single return statement.
    bool Fail(const std::string& field, const std::string& problem) {
        if (error_.empty()) {
            error_ = fileName_ + ": " + field + ": " + problem;
        }
        return false;
    }
    bool WrongType(const std::string& field, const std::string& expected, const Json& v) {
        return Fail(field, "expected " + expected + ", got " + TypeName(v));
    }

    // The reader keeps an integer past 64 bits as a decimal number; it is an integer all the
    // same, only out of range.
    static bool IsHugeInteger(const Json& v) {
        if (!v.is_number_float()) {
            return false;
        }
        const double d = v.get<double>();
        return std::isfinite(d) && d == std::floor(d) && std::fabs(d) >= 9223372036854775808.0;
    }

    bool Read(const std::string& field, const Json& v, int& out) {
        if (IsHugeInteger(v)) {
            return Fail(field, "integer out of the 32-bit range");
        }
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
        if (IsHugeInteger(v) && v.get<double>() > 0) {
            return Fail(field, "layer mask out of the 32-bit range");
        }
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
        for (std::string& name : names) {
            out.push_back(Sprite{std::move(name)});
        }
        return true;
    }
    bool Read(const std::string& field, const Json& v, HandlingRef& out) {
        if (!v.is_string()) {
            return WrongType(field, "the name of a handling settings record", v);
        }
        const std::string& name = v.get_ref<const std::string&>();
        if (handling_ == nullptr || handling_->count(name) == 0) {
            return Fail(field, "unknown handling settings '" + Printable(name) +
                                   "' (not in handlingSettings)");
        }
        out = handling_->at(name);
        return true;
    }

    bool ResolveTemplate(const std::string& field, const std::string& name,
                         arena::TemplateRef& out) {
        // With no resolver given, a name cannot be checked, so it gets a template that carries
        // just the name. The map keeps one per name, so two fields naming the same template in one
        // load receive the same object.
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
            return Fail(field, "unknown template '" + Printable(name) + "'");
        }
        return true;
    }

private:
    std::string fileName_;
    const TemplateResolver& resolve_;
    // Null means that no handling names can be resolved at present.
    const HandlingByName* handling_ = nullptr;
    std::map<std::string, arena::TemplateRef> bareTemplates_;
    std::string error_;
};

// ---- value rules ----

// The largest magnitude of any decimal setting: every formula and physics step multiplies a
// few settings together (a speed squared, a radius times a level, a speed times a time), and
// with each factor within a million such products stay far inside single precision, where a
// speed of 1e20 squared is already infinite and the next difference NaN.
constexpr double kLargestDecimal = 1e6;
// Kept apart from the row rules because CheckNumber uses it for decimals without a bound of their
// own, and SettingsRulesMarkdown prints it too.
constexpr const char* kLargestDecimalWhy =
    "products of a few settings (a speed squared, a radius times a level) must stay finite";

// The shortest duration or period: a timer fires at most once a frame anyway, and the dash
// gauge moves by the frame time divided by its durations, which must stay finite.
constexpr double kShortestTime = 0.001;
// Objects made in one frame, from one setting.
constexpr double kMostObjectsAtOnce = 10000;
// The most gears one pour makes: a car at the last level record pours gearSpawnAmountPerLevel
// for each record past the first (the pour counts levels up to the table's size), each a
// pooled object made in the frame of the death, and the arena's pool is meant for a few
// hundred. One level's share is held to it on its own too.
constexpr double kMostGearsPoured = 1000;

// What the game needs of a value beyond its type; a bound left out does not apply. Decimal
// numbers (colour channels included) always keep within ±kLargestDecimal as well.
struct Rule {
    // Both bounds are inclusive. They are compared as doubles, which hold every 32-bit integer and
    // every float exactly.
    std::optional<double> least;
    std::optional<double> most;
    // The messages append this text to a string, so a rule with a bound, `required` or `entries`
    // must supply it. It may stay null only for a field with no rule; the general decimal limit
    // brings its own text.
    const char* why = nullptr;  // what breaks outside the bounds
    bool required = false;      // must be given (a template: given and not null)
    bool entries = false;       // a list: at least one entry, and no entry empty
};

// Leaves the type check, and for decimals the general limit, as the only checks on the field.
Rule NoRule() {
    return {};
}
Rule AtLeast(double v, const char* why) {
    return {.least = v, .why = why};
}
Rule AtMost(double v, const char* why) {
    return {.most = v, .why = why};
}
Rule Within(double lo, double hi, const char* why) {
    return {.least = lo, .most = hi, .why = why};
}
Rule Entries(const char* why) {
    return {.why = why, .entries = true};
}
// Turns a rule into one for a field that must be given. A reason passed here replaces that of the
// inner rule; leaving it out keeps the inner one, so Required(NoRule()) needs a reason of its own.
Rule Required(Rule r, const char* why = nullptr) {
    r.required = true;
    if (why != nullptr) {
        r.why = why;
    }
    return r;
}

// A field of a record: its name in the file, where it lands and the rule of its value.
template <class Record>
struct FieldOf {
    using Target =
        std::variant<int Record::*, float Record::*, bool Record::*, uint32_t Record::*,
                     Color Record::*, arena::TemplateRef Record::*, std::vector<Sprite> Record::*,
                     std::vector<std::string> Record::*, HandlingRef Record::*>;
    const char* name;
    // The variant records the member's type along with its place, and std::visit later picks the
    // matching Read and check from it. A member of a type not listed cannot be put in a table
    // until it is added here, with a Read overload and, where it has rules, a branch in
    // CheckField.
    Target target;
    // A row without a rule falls back to this default: the macro then leaves just a trailing
    // comma, which an initializer list allows.
    Rule rule = {};
};

// One row of a field table: ARENA_FIELD(Record, field) for a field without a rule,
// ARENA_FIELD(Record, field, rule) for one with a rule.
#define ARENA_FIELD(Record, field, ...)     \
    FieldOf<Record> {                       \
#field, &Record::field, __VA_ARGS__ \
    }

// The one table of the settings: every field of GameSettings but the level table, which has
// its own group, one row per field in declared order.
const std::vector<FieldOf<GameSettings>>& SettingsFields() {
    static const std::vector<FieldOf<GameSettings>> fields = {
        ARENA_FIELD(GameSettings, aiTemplateToSpawn),
        ARENA_FIELD(GameSettings, aiCountToSpawn,
                    AtMost(500,
                           "cars of the initial wave, each a whole car made one after another, "
                           "and the cars kept in play; at 1000 a frame of this machine takes "
                           "100 ms (the editor goes to 50; 0 or less makes none)")),
        ARENA_FIELD(GameSettings, aiSpawnRate),
        ARENA_FIELD(GameSettings, chanceOfTargetingVehicle),
        ARENA_FIELD(GameSettings, aiSpawnBoundary,
                    Within(-kLargestDecimal, kLargestDecimal,
                           "half-width of the spawn square, a world length like the decimal "
                           "ones")),
        ARENA_FIELD(GameSettings, aiSpawnEmptyPositionSearchRadius),
        ARENA_FIELD(GameSettings, infiniteAISpawn),
        ARENA_FIELD(GameSettings, minAiLevelRelativeToPlayer,
                    Within(-1000, 1000,
                           "the draw negates it and adds it to the player's level, and a car's "
                           "level sets the gears it pours")),
        ARENA_FIELD(GameSettings, maxAiLevelRelativeToPlayer,
                    Within(-1000, 1000,
                           "the draw adds 1 to it and adds it to the player's level, and a car's "
                           "level sets the gears it pours")),
        ARENA_FIELD(GameSettings, maxAiCountThatCanDashSimultaneously),
        ARENA_FIELD(GameSettings, aiInitialWavePlayerClearance),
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
        ARENA_FIELD(GameSettings, initialGearAmount,
                    AtMost(kMostObjectsAtOnce,
                           "gears made in one frame when a match starts, which the pool does "
                           "not limit")),
        ARENA_FIELD(GameSettings, gearSpawnAmountPerLevel,
                    Within(0, kMostGearsPoured,
                           "gears poured in one frame per level of an exploding car; the count "
                           "is multiplied in unsigned 32 bits, where a negative one pours "
                           "millions")),
        ARENA_FIELD(GameSettings, initialGearPourRadius),
        ARENA_FIELD(GameSettings, gearPourRadiusMultiplyPerLevel),
        ARENA_FIELD(GameSettings, continuousGearSpawnAmount,
                    AtMost(kMostObjectsAtOnce,
                           "gears made at one spawn tick; the pool test adds it to the count of "
                           "gears out")),
        ARENA_FIELD(GameSettings, gearSpawnRate,
                    AtLeast(kShortestTime, "period of the gear spawn timer")),
        ARENA_FIELD(GameSettings, initialGearLevel,
                    Within(-1000000, 1000000,
                           "the gear worth is added to a car's experience at every pickup, in "
                           "32-bit integers")),
        ARENA_FIELD(GameSettings, gearLevelMultiplier),
        ARENA_FIELD(GameSettings, secondsRequiredToIncreaseGearLevel,
                    AtLeast(kShortestTime, "period of the gear worth's interval")),
        ARENA_FIELD(GameSettings, gearLevelIncreaseAmount,
                    Within(-1000000, 1000000,
                           "added to the gear worth at every increase, in 32-bit integers")),
        ARENA_FIELD(GameSettings, gearJumpPower),
        ARENA_FIELD(GameSettings, gearJumpNumber),
        ARENA_FIELD(GameSettings, gearJumpDuration),
        ARENA_FIELD(GameSettings, dashTime,
                    AtLeast(kShortestTime,
                            "a dash's stop timer and trap run; the gauge falls by the frame time "
                            "divided by it")),
        ARENA_FIELD(GameSettings, dashCooldown,
                    AtLeast(kShortestTime, "the gauge rises by the frame time divided by it")),
        ARENA_FIELD(GameSettings, aiRandomDashInterval),
        ARENA_FIELD(GameSettings, trapTemplate),
        ARENA_FIELD(GameSettings, trapInstantiateFrequency,
                    AtLeast(kShortestTime, "period of the trap timer of a dash")),
        ARENA_FIELD(GameSettings, increaseCameraHeightOnYAxisOnLevelUp),
        ARENA_FIELD(GameSettings, cameraHeightChangeEase,
                    AtLeast(0,
                            "a number of timer steps; a negative one has no meaning and, taken as "
                            "an unsigned count, never ends")),
        ARENA_FIELD(GameSettings, vehicleUIScaleMultiplier),
        ARENA_FIELD(GameSettings, vehicleUIPositionIncrease),
        ARENA_FIELD(GameSettings, deathDelayTime),
        ARENA_FIELD(GameSettings, doubleTapThreshold),
        ARENA_FIELD(GameSettings, spawnShieldTime),
        ARENA_FIELD(GameSettings, flags,
                    Entries("each computer car shows one at random; an empty name is no "
                            "picture")),
        ARENA_FIELD(GameSettings, Names,
                    Entries("each computer car shows one at random, and the end screen names the "
                            "killer by it (empty reads as no killer)")),
    };
    return fields;
}

// A record of the level table.
const std::vector<FieldOf<Level>>& LevelFields() {
    // All four fields are required, so a level that omits one is refused and never runs on a
    // default. The presence test comes before the bounds: an omitted vehicleScale is reported as
    // missing, and one of 0 as below 0.001.
    static const std::vector<FieldOf<Level>> fields = {
        ARENA_FIELD(Level, vehicleVisual, Required(NoRule(), "the car model shown at the level")),
        ARENA_FIELD(Level, vehicleScale,
                    Required(AtLeast(kShortestTime,
                                     "the car's scale; the nameplate is scaled by "
                                     "vehicleUIScaleMultiplier divided by it"))),
        ARENA_FIELD(Level, expRequirement,
                    Required(AtLeast(1,
                                     "below 0 a level-up re-enters itself without end; at 0 the "
                                     "experience bar shows 0 / 0"))),
        ARENA_FIELD(Level, vehicleSettings,
                    Required(NoRule(), "the handling the car's physics takes at the level")),
    };
    return fields;
}

const std::vector<FieldOf<VehicleHandlingSettings>>& HandlingFields() {
    // No row has a rule, so these fields are held to their types and the decimals to the general
    // limit, and none appears in the documentation table. All are optional: an empty object gives
    // a record of defaults.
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

std::string Bound(const char* verb, double bound, const std::string& value, const char* why) {
    return "must be " + std::string(verb) + " " + Number(bound) + " (is " + value + "): " + why;
}

// A broken rule: where and what; an empty problem when the value keeps to its rule.
struct Breach {
    // Can be narrower than the field itself: for one colour channel or list entry it ends in that
    // entry's index.
    std::string field;
    std::string problem;
};

// `decimal`: the value is a single-precision setting, shown as such.
Breach CheckNumber(const std::string& field, double value, const Rule& rule, bool decimal) {
    const auto shown = [&] { return decimal ? Number(static_cast<float>(value)) : Number(value); };
    if (rule.least && value < *rule.least) {
        return {field, Bound("at least", *rule.least, shown(), rule.why)};
    }
    if (rule.most && value > *rule.most) {
        return {field, Bound("at most", *rule.most, shown(), rule.why)};
    }
    if (decimal && std::fabs(value) > kLargestDecimal) {
        return {field,
                Bound(value < 0 ? "at least" : "at most",
                      value < 0 ? -kLargestDecimal : kLargestDecimal, shown(), kLargestDecimalWhy)};
    }
    return {};
}

// ---- rules across fields ----

// The largest scale of a car's nameplate, vehicleUIScaleMultiplier divided by the car's scale:
// its labels are drawn at a size in proportion, into images the size of their rectangles.
constexpr double kLargestNameplateScale = 10;

// A rule on values of several fields together, checked once every field keeps its own rule.
struct CrossRule {
    const char* fields;  // the values it combines, for the documentation
    std::string rule;
    const char* why;
    // The first breach in `settings`; an empty problem when the values keep to the rule.
    Breach (*check)(const GameSettings& settings, const CrossRule& self);
};

const std::vector<CrossRule>& CrossRules() {
    static const std::vector<CrossRule> rules = {
        {"`settings.gearSpawnAmountPerLevel` × (records of `levels` − 1)",
         "at most " + Number(kMostGearsPoured),
         "the gears of the largest pour, a car's at the last record, all made in one frame",
         [](const GameSettings& s, const CrossRule& self) -> Breach {
             const double records = static_cast<double>(s.levels.size());
             const double largest = static_cast<double>(s.gearSpawnAmountPerLevel) * (records - 1);
             if (largest <= kMostGearsPoured) {
                 return {};
             }
             return {"settings.gearSpawnAmountPerLevel",
                     "times the level records past the first (" + Number(records - 1) +
                         ") must be at most " + Number(kMostGearsPoured) + " (is " +
                         Number(largest) + "): " + self.why};
         }},
        {"`settings.vehicleUIScaleMultiplier` ÷ `levels[].vehicleScale`",
         "from " + Number(-kLargestNameplateScale) + " to " + Number(kLargestNameplateScale),
         "the nameplate's scale at the level; its labels are drawn in proportion, into images "
         "the size of their rectangles",
         [](const GameSettings& s, const CrossRule& self) -> Breach {
             for (size_t i = 0; i < s.levels.size(); ++i) {
                 // In single precision, as the car scales its nameplate.
                 const float plate = s.vehicleUIScaleMultiplier / s.levels[i].VehicleScale();
                 if (std::fabs(plate) > kLargestNameplateScale) {
                     return {"levels[" + std::to_string(i) + "].vehicleScale",
                             "settings.vehicleUIScaleMultiplier divided by it must be from " +
                                 Number(-kLargestNameplateScale) + " to " +
                                 Number(kLargestNameplateScale) + " (is " + Number(plate) +
                                 "): " + self.why};
                 }
             }
             return {};
         }},
    };
    return rules;
}

bool CheckCrossRules(Reader& reader, const GameSettings& settings) {
    for (const CrossRule& rule : CrossRules()) {
        Breach breach = rule.check(settings, rule);
        if (!breach.problem.empty()) {
            return reader.Fail(breach.field, breach.problem);
        }
    }
    return true;
}

template <class T>
bool IsEmptyEntry(const T& entry) {
    // A Sprite tells whether it names a picture through IsSet(), while a string has empty(); this
    // lets CheckField handle both list types in one branch.
    if constexpr (std::is_same_v<T, Sprite>) {
        return !entry.IsSet();
    } else {
        return entry.empty();
    }
}

// Checks the rule of one field on the value it holds after reading. `given` tells whether the
// file named the field, for the message of a default that breaks a rule.
template <class Record>
bool CheckField(Reader& reader, const std::string& path, const Record& record,
                const FieldOf<Record>& f, bool given) {
    std::string field = path + "." + f.name;
    const Rule& rule = f.rule;
    // Only the key's absence counts here. Without this test a required field left out would be
    // judged on its default value, which might well pass.
    if (rule.required && !given) {
        return reader.Fail(field, std::string("missing: ") + rule.why);
    }
    // The visited member pointer has a different type for each alternative, so the branches are
    // chosen at compile time and each compiles only for the values it can handle.
    Breach breach = std::visit(
        [&](auto member) -> Breach {
            using T = std::decay_t<decltype(record.*member)>;
            const T& v = record.*member;
            if constexpr (std::is_same_v<T, int>) {
                return CheckNumber(field, v, rule, false);
            } else if constexpr (std::is_same_v<T, float>) {
                return CheckNumber(field, v, rule, true);
            } else if constexpr (std::is_same_v<T, Color>) {
                const float c[4] = {v.x, v.y, v.z, v.w};
                for (int i = 0; i < 4; ++i) {
                    Breach b = CheckNumber(field + "[" + std::to_string(i) + "]", c[i], rule, true);
                    if (!b.problem.empty()) {
                        return b;
                    }
                }
                return {};
            } else if constexpr (std::is_same_v<T, arena::TemplateRef>) {
                // A required template given as null passes the test for a missing key and was
                // accepted by Read, so it has to be caught here.
                if (rule.required && v == nullptr) {
                    return {field, std::string("expected a template name, got null: ") + rule.why};
                }
                return {};
            } else if constexpr (std::is_same_v<T, std::vector<std::string>> ||
                                 std::is_same_v<T, std::vector<Sprite>>) {
                if (!rule.entries) {
                    return {};
                }
                if (v.empty()) {
                    return {field, std::string("must hold at least one entry: ") + rule.why};
                }
                for (size_t i = 0; i < v.size(); ++i) {
                    if (IsEmptyEntry(v[i])) {
                        return {field + "[" + std::to_string(i) + "]",
                                std::string("must not be empty: ") + rule.why};
                    }
                }
                return {};
            } else {
                // Booleans, layer masks and handling references end up here. Read has already
                // refused what they cannot hold, including a null handling, and their presence was
                // tested above.
                return {};
            }
        },
        f.target);
    if (breach.problem.empty()) {
        return true;
    }
    // The value at fault is then not in the file at all, so the message has to say where it came
    // from, or the reader would search the file for it in vain.
    if (!given) {
        breach.problem += " (left out, so the default of a fresh asset applies)";
    }
    return reader.Fail(breach.field, breach.problem);
}

// Reads the members of `object` named in `fields` into `record`, then checks every field's
// rule; any other member is refused. `onlyGiven`: the record already holds checked values
// (an overlay over loaded settings), and only the fields the object names are checked.
template <class Record>
bool ReadRecord(Reader& reader, const std::string& path, const Json& object,
                const std::vector<FieldOf<Record>>& fields, Record& record,
                bool onlyGiven = false) {
    if (!object.is_object()) {
        return reader.WrongType(path, "an object", object);
    }
    std::set<std::string> given;
    for (const auto& [key, value] : object.items()) {
        const FieldOf<Record>* field = nullptr;
        for (const auto& f : fields) {
            if (key == f.name) {
                field = &f;
                break;
            }
        }
        std::string where = path + "." + Printable(key);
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
        given.insert(key);
    }
    for (const auto& f : fields) {
        const bool named = given.count(f.name) > 0;
        if ((named || !onlyGiven) && !CheckField(reader, path, record, f, named)) {
            return false;
        }
    }
    return true;
}

bool ReadHandling(Reader& reader, const Json& group, HandlingByName& out) {
    if (!group.is_object()) {
        return reader.WrongType("handlingSettings", "an object of named handling settings", group);
    }
    for (const auto& [name, value] : group.items()) {
        // A fresh record per name, so values of one handling do not carry over into the next.
        VehicleHandlingSettings handling;
        if (!ReadRecord(reader, "handlingSettings." + Printable(name), value, HandlingFields(),
                        handling)) {
            return false;
        }
        // Stored as a pointer to const because several levels may share the record. The levels
        // keep it alive after the map is gone.
        out[name] = std::make_shared<const VehicleHandlingSettings>(handling);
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
    // Names in vehicleSettings can be resolved from here on. The map must therefore be complete
    // before this function is called.
    reader.SetHandling(&handling);
    for (size_t i = 0; i < group.size(); ++i) {
        Level level;
        std::string path = "levels[" + std::to_string(i) + "]";
        // ReadRecord would refuse this too, but its wording does not say that a level record was
        // expected.
        if (!group[i].is_object()) {
            return reader.WrongType(path, "a level record (an object)", group[i]);
        }
        if (!ReadRecord(reader, path, group[i], LevelFields(), level)) {
            return false;
        }
        // Appends in file order, so a record's position in the table equals its index in the
        // messages as long as `out` starts empty.
        out.push_back(std::move(level));
    }
    // Withdraws the borrowed map. The early returns above leave it set, but ParseGameSettings
    // reads nothing more after a failure.
    reader.SetHandling(nullptr);
    return true;
}

// ---- the rule table, for the documentation ----

std::string RuleText(const Rule& r) {
    std::string text;
    if (r.required) {
        text = "required";
    }
    // Puts "; " only between parts. A vehicleScale row becomes "required; at least 0.001", and a
    // field with both bounds gets a single part, such as "from -1000 to 1000".
    auto add = [&](const std::string& part) { text += (text.empty() ? "" : "; ") + part; };
    if (r.least && r.most) {
        add("from " + Number(*r.least) + " to " + Number(*r.most));
    } else if (r.least) {
        add("at least " + Number(*r.least));
    } else if (r.most) {
        add("at most " + Number(*r.most));
    }
    if (r.entries) {
        add("at least one entry, none empty");
    }
    return text;
}

template <class Record>
void RuleRows(std::ostringstream& out, const std::string& group,
              const std::vector<FieldOf<Record>>& fields) {
    for (const auto& f : fields) {
        const Rule& r = f.rule;
        // Rows without a rule are left out, which also keeps a null reason from reaching the
        // stream below.
        if (!r.required && !r.least && !r.most && !r.entries) {
            continue;
        }
        // The reason goes into the table cell as it stands, so a vertical bar or a line break in a
        // Rule's text would break the Markdown row.
        out << "| `" << group << f.name << "` | " << RuleText(r) << " | " << r.why << " |\n";
    }
}

}  // namespace

std::string SettingsRulesMarkdown() {
    std::ostringstream out;
    out << "- The file is a regular file of at most " << kMaxSettingsFileBytes << " bytes ("
        << (kMaxSettingsFileBytes >> 20) << " MiB), objects and lists nest at most "
        << kDeepestNesting << " deep, and no object names a key twice.\n";
    out << "- Every decimal number, colour channels included, lies from "
        << Number(-kLargestDecimal) << " to " << Number(kLargestDecimal) << ": "
        << kLargestDecimalWhy << ".\n";
    out << "- `levels` holds at least one record.\n\n";
    out << "| Field | Rule | Why |\n|---|---|---|\n";
    RuleRows(out, "settings.", SettingsFields());
    RuleRows(out, "levels[].", LevelFields());
    RuleRows(out, "handlingSettings.*.", HandlingFields());
    out << "\nValues of several fields together:\n\n| Values | Rule | Why |\n|---|---|---|\n";
    for (const CrossRule& r : CrossRules()) {
        out << "| " << r.fields << " | " << r.rule << " | " << r.why << " |\n";
    }
    return out.str();
}

namespace {

// Reads `text` into `doc`; false, with the problem in `reader`, on a syntax error, a key given
// twice or nesting too deep.
bool ParseDocument(Reader& reader, std::string_view text, Json& doc) {
    CheckedDomReader dom(doc);
    if (Json::sax_parse(text.begin(), text.end(), &dom)) {
        return true;
    }
    if (!dom.problem.empty()) {
        reader.Fail(dom.field, dom.problem);
    } else {
        reader.Fail("not valid JSON", SyntaxProblem(dom.syntax));
    }
    return false;
}

}  // namespace

SettingsLoad ParseGameSettings(std::string_view text, std::string_view fileName,
                               const TemplateResolver& resolveTemplate) {
    Reader reader(fileName, resolveTemplate);
    Json doc;
    if (!ParseDocument(reader, text, doc)) {
        return {nullptr, reader.Error()};
    }
    if (!doc.is_object()) {
        reader.WrongType("(top level)", "an object with settings, levels and handlingSettings",
                         doc);
        return {nullptr, reader.Error()};
    }
    for (const auto& [key, value] : doc.items()) {
        if (key != "settings" && key != "levels" && key != "handlingSettings") {
            reader.Fail(Printable(key),
                        "unknown field (expected settings, levels, handlingSettings)");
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
        CheckCrossRules(reader, *settings);
    }
    if (reader.Failed()) {
        return {nullptr, reader.Error()};
    }
    return {std::move(settings), {}};
}

SettingsLoad ApplySettingsOverlay(const GameSettings& base, std::string_view text,
                                  std::string_view overlayName,
                                  const TemplateResolver& resolveTemplate) {
    Reader reader(overlayName, resolveTemplate);
    Json doc;
    if (!ParseDocument(reader, text, doc)) {
        return {nullptr, reader.Error()};
    }
    if (!doc.is_object()) {
        reader.WrongType("(top level)", "an object of settings fields", doc);
        return {nullptr, reader.Error()};
    }
    auto settings = std::make_shared<GameSettings>(base);
    if (ReadRecord(reader, "settings", doc, SettingsFields(), *settings, true)) {
        CheckCrossRules(reader, *settings);
    }
    if (reader.Failed()) {
        return {nullptr, reader.Error()};
    }
    return {std::move(settings), {}};
}

namespace {

std::string NotRegular(mode_t mode) {
    return std::string("cannot read: it is ") + arena::FileKind(mode) + ", not a regular file";
}

// Takes the widest unsigned type because it is given both a size reported by the system and a
// count of bytes read.
std::string TooLarge(std::uintmax_t size) {
    return "cannot read: it holds " + std::to_string(size) + " bytes, more than the " +
           std::to_string(kMaxSettingsFileBytes) + " a settings file may hold";
}

// Closes a file descriptor when it goes out of scope.
struct FileCloser {
    // A negative value means that nothing was opened, so a failed open can be held here as well.
    // Keep it a single local object: a copy would close the same descriptor a second time.
    int fd;
    ~FileCloser() {
        if (fd >= 0) {
            ::close(fd);
        }
    }
};

// Reads the settings file at `path` into `text`; the problem when it cannot, else empty.
std::string ReadSettingsText(const std::string& path, std::string& text) {
    // Look before opening: opening a named pipe for reading waits for a writer, and a device
    // may never end.
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        return std::string("cannot open the file: ") + std::strerror(errno);
    }
    if (!S_ISREG(info.st_mode)) {
        return NotRegular(info.st_mode);
    }
    if (static_cast<std::uintmax_t>(info.st_size) > kMaxSettingsFileBytes) {
        return TooLarge(static_cast<std::uintmax_t>(info.st_size));
    }
    // The path may have been swapped since: open without waiting and look again.
    FileCloser file{::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC)};
    if (file.fd < 0) {
        return std::string("cannot open the file: ") + std::strerror(errno);
    }
    if (::fstat(file.fd, &info) != 0) {
        return std::string("cannot read the file: ") + std::strerror(errno);
    }
    if (!S_ISREG(info.st_mode)) {
        return NotRegular(info.st_mode);
    }
    // The file opened may not be the one looked at: its own size is checked too.
    if (static_cast<std::uintmax_t>(info.st_size) > kMaxSettingsFileBytes) {
        return TooLarge(static_cast<std::uintmax_t>(info.st_size));
    }
    // Read to one byte past the cap, which tells a file that grew past it from one that fills
    // it; the size seen above only sets the first allocation.
    text.reserve(static_cast<std::size_t>(info.st_size) + 1);
    char chunk[1 << 16];
    while (text.size() <= kMaxSettingsFileBytes) {
        ssize_t n = ::read(file.fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            return std::string("cannot read the file: ") + std::strerror(errno);
        }
        if (n == 0) {
            break;
        }
        text.append(chunk, static_cast<std::size_t>(n));
    }
    if (text.size() > kMaxSettingsFileBytes) {
        return TooLarge(text.size()) + " (it grew while being read)";
    }
    return {};
}

}  // namespace

SettingsLoad LoadGameSettingsFile(const std::string& path,
                                  const TemplateResolver& resolveTemplate) {
    std::string text;
    if (std::string problem = ReadSettingsText(path, text); !problem.empty()) {
        return {nullptr, Printable(path, 2 * kShownTextBytes) + ": " + problem};
    }
    return ParseGameSettings(text, path, resolveTemplate);
}

SettingsLoad LoadSettingsOverlayFile(const GameSettings& base, const std::string& path,
                                     const TemplateResolver& resolveTemplate) {
    std::string text;
    if (std::string problem = ReadSettingsText(path, text); !problem.empty()) {
        return {nullptr, Printable(path, 2 * kShownTextBytes) + ": " + problem};
    }
    return ApplySettingsOverlay(base, text, path, resolveTemplate);
}

}  // namespace GameAssets::Scripts::GameSettingsNamespace
