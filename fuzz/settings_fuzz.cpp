// Fuzzes the settings reader, then plays every file it accepts: a headless match of the real
// application (the runner's own match loop, with the content's templates) for a few hundred
// frames. A crash, a sanitizer report, a timeout or a memory limit is a find; so is a refusal
// that is not one bounded line, and so is an accepted file whose match holds more heap than
// every match may (kMatchHeapBytes) or takes a frame past kSlowestFrameMs.
//
// An input that starts like JSON ('{' or white space) is the file's text. Any other input is a
// list of edits to the shipped file (set a value to a number, a string, a boolean, null, or
// remove it), so that most of these files are accepted and played: mutating raw text alone
// rarely gets past the syntax and the types.

#include <fuzzer/FuzzedDataProvider.h>
#include <sanitizer/allocator_interface.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string_view>
#include <vector>

#include "budget.h"
#include "content/scenes.h"
#include "event_log.h"
#include "fuzz_check.h"
#include "game/tuning/settings_file.h"
#include "options.h"
#include "run.h"

namespace {

using namespace GameAssets::Scripts;

// Into the match at 1 s, then 4 s of play: 300 frames in all.
arena::sim::Options MatchOptions() {
    arena::sim::Options o;
    o.settingsPath = "fuzz.json";
    o.seconds = 5;
    o.fire = {{GameManagement::StateTriggers::StartGame, 1.0, "StartGame@1"}};
    return o;
}

using Json = nlohmann::json;

// This thread's CPU time a frame may take under the sanitizers and the fuzzer's coverage, which
// slow the game several times over: ten times the 100 ms a frame of the release build keeps.
constexpr double kSlowestFrameMs = 1000;

// The shipped file and the JSON pointer of every value in it, objects and lists included.
struct Shipped {
    Json doc;
    std::vector<Json::json_pointer> places;

    Shipped() {
        std::ifstream in(ARENA_SHIPPED_SETTINGS);
        doc = Json::parse(in);
        Collect(doc, Json::json_pointer());
    }

    void Collect(const Json& v, const Json::json_pointer& at) {
        if (!at.empty()) {
            places.push_back(at);
        }
        if (v.is_object()) {
            for (const auto& [key, child] : v.items()) {
                Collect(child, at / key);
            }
        } else if (v.is_array()) {
            for (size_t i = 0; i < v.size(); ++i) {
                Collect(v[i], at / i);
            }
        }
    }
};

// A value for an edit: mostly numbers near the bounds that matter, sometimes anything.
Json EditValue(FuzzedDataProvider& in) {
    static const double kNear[] = {0,     -1,    1,          0.001,         0.0009, 1000,
                                   1001,  10000, 10001,      1e6,           -1e6,   1e7,
                                   1e-40, 0.5,   2147483647, -2147483648.0, 3.4e38, 1e-3,
                                   10,    11,    0.05,       -2146983648.0};
    switch (in.ConsumeIntegralInRange<int>(0, 7)) {
        case 0:
            return in.PickValueInArray(kNear);
        case 1:
            return in.ConsumeIntegral<int32_t>();
        case 2:
            return in.ConsumeIntegralInRange<int>(-3, 60);
        case 3: {
            double d = in.ConsumeFloatingPoint<double>();
            return std::isfinite(d) ? Json(d) : Json(0.0);
        }
        case 4:
            return in.ConsumeBool();
        case 5:
            return nullptr;
        case 6:
            return in.ConsumeRandomLengthString(64);
        default:
            return Json::array({in.ConsumeIntegralInRange<int>(-3, 3)});
    }
}

// The shipped file with the edits of `in` applied, as text.
std::string EditedShippedFile(FuzzedDataProvider& in) {
    static const Shipped* shipped = new Shipped();  // for the whole run
    Json doc = shipped->doc;
    for (int edits = 0; edits < 8 && in.remaining_bytes() > 0; ++edits) {
        const Json::json_pointer& at =
            shipped->places[in.ConsumeIntegralInRange<size_t>(0, shipped->places.size() - 1)];
        if (!doc.contains(at)) {
            continue;  // removed by an earlier edit
        }
        if (in.ConsumeIntegralInRange<int>(0, 9) == 0) {
            Json& parent = doc[at.parent_pointer()];
            if (parent.is_object()) {
                parent.erase(at.back());
            } else if (parent.is_array() && !parent.empty()) {
                parent.erase(parent.size() - 1);
            }
        } else {
            doc[at] = EditValue(in);
        }
    }
    return doc.dump(-1, ' ', false, Json::error_handler_t::replace);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > GameSettingsNamespace::kMaxSettingsFileBytes) {
        return -1;  // the file reader refuses these before it reads them
    }
    std::string edited;
    std::string_view text(reinterpret_cast<const char*>(data), size);
    if (size > 0 && data[0] != '{' && data[0] != ' ' && data[0] != '\n' && data[0] != '\t' &&
        data[0] != '\r') {
        FuzzedDataProvider in(data + 1, size - 1);
        edited = EditedShippedFile(in);
        text = edited;
    }
    GameSettingsNamespace::SettingsLoad load =
        GameSettingsNamespace::ParseGameSettings(text, "fuzz.json", arena::content::FindTemplate);
    if (!load.Ok()) {
        arena::fuzz::CheckRefusal(load.error);
        return 0;
    }
    static const arena::sim::Options options = MatchOptions();
    std::ostringstream events;
    arena::sim::EventLog log(events);
    std::string message;
    arena::sim::MatchBudget budget([] { return __sanitizer_get_current_allocated_bytes(); });
    arena::sim::RunMatch(options, load.settings, log, message, &budget);
    if (budget.PeakHeapGrowth() > arena::sim::kMatchHeapBytes ||
        budget.SlowestFrameMs() > kSlowestFrameMs) {
        std::fprintf(stderr,
                     "an accepted file's match held %zu bytes of heap (at most %zu) and took "
                     "%.0f ms in frame %llu (at most %.0f)\n",
                     budget.PeakHeapGrowth(), arena::sim::kMatchHeapBytes, budget.SlowestFrameMs(),
                     static_cast<unsigned long long>(budget.SlowestFrame()), kSlowestFrameMs);
        std::abort();
    }
    return 0;
}
