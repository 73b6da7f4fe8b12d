/*
 * Turns the command line into Options, going through the arguments from left to right and stopping
 * at the first problem. Small parsers check numbers and the trigger list, and what they reject
 * becomes a one-line error. The trigger times are compared with the run's length only after the
 * last argument, so the order of --fire, --seconds and --matches does not matter. A caller must
 * look at the error first, since the options may be half filled when it is set.
 */
#include "options.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <sstream>
#include <string_view>

#include "game/tuning/printable.h"

namespace arena::sim {
namespace {

using GameAssets::Scripts::GameManagement::ParseTrigger;
using GameAssets::Scripts::GameSettingsNamespace::Printable;

// In seconds, 86400. It is both the upper bound of --seconds and the length of a run that only
// --matches limits; the error text of --seconds spells the number out and must change with it.
constexpr double kLongestRun = 24 * 60 * 60;

// Default stream formatting keeps messages short: 10 prints as "10", where std::to_string would
// give "10.000000".
std::string FormatSeconds(double seconds) {
    std::ostringstream out;
    out << seconds;
    return out.str();
}

// strtod, as the browser build's standard library has no from_chars for floating point; held
// to from_chars' grammar: no leading blanks, plus sign or hexadecimal.
bool ParseSeconds(std::string_view text, double& out) {
    // The empty test must come first, as front() needs a character. The x is looked for anywhere
    // because a sign can precede it, as in "-0x10".
    if (text.empty() || text.front() == '+' ||
        std::isspace(static_cast<unsigned char>(text.front())) ||
        text.find_first_of("xX") != std::string_view::npos) {
        return false;
    }
    // strtod needs a terminated string, which a view into the middle of a --fire list is not.
    const std::string copy(text);
    char* end = nullptr;
    // strtod sets errno on a range error but does not clear it on success, so an old ERANGE would
    // reject a good number.
    errno = 0;
    const double value = std::strtod(copy.c_str(), &end);
    // Refuses trailing text ("5s" stops at the s), overflow ("1e999"), and "inf" and "nan", which
    // strtod itself accepts.
    if (end != copy.c_str() + copy.size() || errno == ERANGE || !std::isfinite(value)) {
        return false;
    }
    out = value;
    return true;
}

// Also reads --flag and --matches. An unsigned from_chars takes no minus sign, so "-1" fails, as
// does a value beyond 64 bits. For "12x" the result is false although out already holds 12, so
// callers must not use out after a failure.
bool ParseSeed(std::string_view text, uint64_t& out) {
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, out);
    return ec == std::errc{} && ptr == end && !text.empty();
}

// Returns an empty string on success. On an error, out keeps the items read before the bad one.
std::string ParseFireList(std::string_view list, std::vector<ScheduledTrigger>& out) {
    if (list.empty()) {
        return "--fire: expected TRIGGER@SECONDS[,TRIGGER@SECONDS...], got nothing";
    }
    size_t start = 0;
    // The bound includes the end so that a trailing comma is an error: in "StartGame@1," the next
    // start is 12, the list's size, and the empty item there has no '@'.
    while (start <= list.size()) {
        size_t comma = list.find(',', start);
        std::string_view item = list.substr(
            start, comma == std::string_view::npos ? std::string_view::npos : comma - start);
        // Splits at the first '@'; a second one lands in the time and makes it invalid.
        size_t at = item.find('@');
        if (at == std::string_view::npos) {
            return "--fire: '" + Printable(item) + "' is not TRIGGER@SECONDS";
        }
        std::string_view name = item.substr(0, at);
        auto trigger = ParseTrigger(name);
        if (!trigger) {
            return "--fire: unknown trigger '" + Printable(name) +
                   "' (one of StartGame, FinishGame, Respawn, ToMainMenu)";
        }
        double time = 0;
        if (!ParseSeconds(item.substr(at + 1), time) || time < 0) {
            return "--fire: '" + Printable(item) +
                   "': the time must be a number of seconds of 0 or more";
        }
        out.push_back({*trigger, time, Printable(item)});
        if (comma == std::string_view::npos) {
            break;
        }
        start = comma + 1;
    }
    // Run fires from the front and waits for each item in turn, so a late trigger listed first
    // would hold back the others. Being stable, the sort keeps triggers of equal time in the order
    // typed.
    std::stable_sort(
        out.begin(), out.end(),
        [](const ScheduledTrigger& a, const ScheduledTrigger& b) { return a.time < b.time; });
    return {};
}

}  // namespace

// The defaults quoted here are plain text; keep them in step with the initial values in Options.
std::string Usage() {
    return "usage: arena sim [options]\n"
           "Runs the game headless at 60 frames per game second and writes its events, one JSON\n"
           "object per line.\n"
           "  --settings FILE   the settings file (default: the shipped assets/settings.json)\n"
           "  --overlay FILE    a JSON object of setting fields laid over the settings, e.g.\n"
           "                    e2e/overlays/quickdeath.json (checked as the settings file is)\n"
           "  --seed N          seed of the game's random numbers (default 1)\n"
           "  --seconds S       game seconds to run (default 10)\n"
           "  --fire LIST       triggers to fire, e.g. StartGame@1,FinishGame@5 (at most one per\n"
           "                    frame, each once the game clock has reached its time)\n"
           "  --events FILE     write the events there instead of to standard output\n"
           "  --name TEXT       the name typed into the main menu before its Play button starts\n"
           "                    a match (StartGame goes through the menu's Play button)\n"
           "  --flag N          the flag choice (from 0) picked in the main menu before Play\n"
           "  --bot NAME        who drives the player's car: hunter (default: gears, prey,\n"
           "                    keeps off bigger cars and traps), gears, or none\n"
           "  --matches N       play N matches (Respawn after each end screen) and end the run\n"
           "                    with the last; one \"match\" summary record each\n"
           "  --draw            build each frame's picture as a screen would (headless): slower,\n"
           "                    the same events\n"
           "  --help            this text\n"
           "Exit status: 0 done; 1 a trigger was refused by the game; 2 bad options or settings;\n"
           "3 the events could not be written (a full disk, a closed pipe).\n";
}

ParsedOptions ParseOptions(int argc, const char* const* argv, const std::string& defaultSettings) {
    ParsedOptions parsed;
    Options& o = parsed.options;
    o.settingsPath = defaultSettings;
    // Tells a typed "--seconds 10" from the default of 10, which --matches may replace.
    bool secondsGiven = false;
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        // Parsing goes on after this, so a bad argument later on the line still gives an error
        // instead of the help.
        if (arg == "--help" || arg == "-h") {
            o.help = true;
            continue;
        }
        if (arg == "--draw") {
            o.draw = true;
            continue;
        }
        std::string_view name = arg;
        std::string_view value;
        bool hasValue = false;
        // Only the first '=' splits, so "--name=a=b" has the value "a=b". hasValue keeps
        // "--name=", an empty value, apart from "--name", which takes the next argument.
        if (size_t eq = arg.find('='); arg.starts_with("--") && eq != std::string_view::npos) {
            name = arg.substr(0, eq);
            value = arg.substr(eq + 1);
            hasValue = true;
        }
        // Checked before a value is taken, so a mistyped last option is called unknown, not short
        // of its value. A new option with a value needs an entry here and a branch below; without
        // the branch it would be silently ignored.
        if (name != "--settings" && name != "--overlay" && name != "--seed" &&
            name != "--seconds" && name != "--fire" && name != "--events" && name != "--name" &&
            name != "--flag" && name != "--bot" && name != "--matches") {
            parsed.error = "unknown option '" + Printable(arg) + "'";
            return parsed;
        }
        if (!hasValue) {
            if (i + 1 >= argc) {
                parsed.error = std::string(name) + ": missing its value";
                return parsed;
            }
            // The next argument is taken whatever it looks like: "--name --draw" types "--draw" as
            // the name.
            value = argv[++i];
        }
        if (name == "--settings") {
            if (value.empty()) {
                parsed.error = "--settings: expected a file name";
                return parsed;
            }
            o.settingsPath = value;
        } else if (name == "--overlay") {
            if (value.empty()) {
                parsed.error = "--overlay: expected a file name";
                return parsed;
            }
            o.overlayPath = value;
        } else if (name == "--seed") {
            if (!ParseSeed(value, o.seed)) {
                parsed.error =
                    "--seed: expected a whole number of 0 or more, got '" + Printable(value) + "'";
                return parsed;
            }
        } else if (name == "--seconds") {
            if (!ParseSeconds(value, o.seconds) || o.seconds <= 0 || o.seconds > kLongestRun) {
                parsed.error =
                    "--seconds: expected a number of seconds above 0 and at most 86400, got '" +
                    Printable(value) + "'";
                return parsed;
            }
            secondsGiven = true;
        } else if (name == "--fire") {
            // A repeated --fire replaces the earlier list, as other repeated options replace their
            // values.
            o.fire.clear();
            if (std::string e = ParseFireList(value, o.fire); !e.empty()) {
                parsed.error = e;
                return parsed;
            }
        } else if (name == "--name") {
            // Recorded separately because an empty name is a valid choice.
            o.nameGiven = true;
            o.name = value;
        } else if (name == "--flag") {
            uint64_t flag = 0;
            // The bound keeps the cast to int in range; whether the menu has that choice is found
            // out when Play is pressed.
            if (!ParseSeed(value, flag) || flag > 1000) {
                parsed.error = "--flag: expected the number of a flag choice, from 0, got '" +
                               Printable(value) + "'";
                return parsed;
            }
            o.flag = static_cast<int>(flag);
        } else if (name == "--bot") {
            // Run treats a name it does not know as no bot, so a typo has to be caught here.
            if (value != "hunter" && value != "gears" && value != "none") {
                parsed.error =
                    "--bot: expected hunter, gears or none, got '" + Printable(value) + "'";
                return parsed;
            }
            o.bot = value;
        } else if (name == "--matches") {
            uint64_t matches = 0;
            // Zero is refused because in Options it means that no match count was given.
            if (!ParseSeed(value, matches) || matches < 1 || matches > 10000) {
                parsed.error = "--matches: expected a number of matches from 1 to 10000, got '" +
                               Printable(value) + "'";
                return parsed;
            }
            o.matches = static_cast<int>(matches);
        } else if (name == "--events") {
            // An empty path means standard output to main, so "--events=" would quietly write
            // there.
            if (value.empty()) {
                parsed.error = "--events: expected a file name";
                return parsed;
            }
            o.eventsPath = value;
        }
    }
    // Must precede the check below: "--matches 3 --fire StartGame@20" would fail against the
    // default 10 seconds but fits in 86400.
    if (o.matches > 0 && !secondsGiven) {
        o.seconds = kLongestRun;  // the matches end the run
    }
    // A trigger exactly at the end is refused too: FinishGame@10 in a run of 10 seconds. As the
    // list is sorted, the earliest offender is named.
    for (const ScheduledTrigger& t : o.fire) {
        if (t.time >= o.seconds) {
            parsed.error = "--fire: " + t.text + " comes at or after the end of the run (" +
                           (secondsGiven ? "--seconds " : "default --seconds ") +
                           FormatSeconds(o.seconds) + ")";
            return parsed;
        }
    }
    return parsed;
}

}  // namespace arena::sim
