// The costliest files the settings reader accepts, each played for a match: the most heap the
// match held and its slowest frame (this thread's CPU time), against the bounds every accepted
// file keeps (apps/sim/budget.h: kMatchHeapBytes, no frame over 100 ms). Each case pushes the
// values of one cost to their bounds at once, the shipped file's match beside them.

#include <benchmark/benchmark.h>

#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#include "budget.h"
#include "content/scenes.h"
#include "event_log.h"
#include "game/tuning/settings_file.h"
#include "options.h"
#include "run.h"

namespace {

using Json = nlohmann::json;
namespace settings = GameAssets::Scripts::GameSettingsNamespace;

// One case of the benchmark: the label its run is reported under, and the change that turns the
// parsed shipped settings into that case.
struct Costly {
    const char* name;
    // Edits the document in place. A key that is not there yet is added by `[]` instead of
    // failing, so a misspelt name would leave the real setting at its shipped value.
    std::function<void(Json&)> edit;
};

// The position in this list is the benchmark's argument, and the list is built once, so references
// into it stay valid for the whole run.
const std::vector<Costly>& Cases() {
    static const std::vector<Costly> cases = {
        {"shipped", [](Json&) {}},
        {"most cars",
         [](Json& f) {
             f["settings"]["aiCountToSpawn"] = 500;
             f["settings"]["aiSpawnRate"] = 0;
         }},
        {"most gears, largest pours",
         [](Json& f) {
             f["settings"]["initialGearAmount"] = 10000;
             f["settings"]["gearSpawnAmountPerLevel"] = 111;
             f["settings"]["minAiLevelRelativeToPlayer"] = -1000;
             f["settings"]["maxAiLevelRelativeToPlayer"] = 1000;
             f["settings"]["deathDelayTime"] = 0;
         }},
        {"most cars and gears",
         [](Json& f) {
             f["settings"]["aiCountToSpawn"] = 500;
             f["settings"]["aiSpawnRate"] = 0;
             f["settings"]["initialGearAmount"] = 10000;
             f["settings"]["gearSpawnAmountPerLevel"] = 111;
         }},
        {"largest nameplates",
         [](Json& f) {
             f["settings"]["vehicleUIScaleMultiplier"] = 10;
             // Every level is changed, so the case holds whichever level a car has reached.
             for (Json& level : f["levels"]) {
                 level["vehicleScale"] = 1;
             }
         }},
        {"a million levels a pickup",
         [](Json& f) {
             f["settings"]["initialGearLevel"] = 1000000;
             for (Json& level : f["levels"]) {
                 level["expRequirement"] = 1;
             }
         }},
    };
    return cases;
}

// If the file cannot be opened the result is empty, and the JSON parser then throws on it.
std::string ShippedText() {
    std::ifstream in(ARENA_SETTINGS_FILE);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Parses a new copy of the shipped file for each case, so one case's edits never reach the next,
// and sends it back through the settings reader as text, so its checks apply to the edited values
// too.
void BM_CostliestAcceptedFile(benchmark::State& state) {
    const Costly& c = Cases()[static_cast<size_t>(state.range(0))];
    state.SetLabel(c.name);
    Json file = Json::parse(ShippedText());
    c.edit(file);
    settings::SettingsLoad load =
        settings::ParseGameSettings(file.dump(), "bench.json", arena::content::FindTemplate);
    // A case the reader turns down is reported as an error under its label, and no match is
    // played.
    if (!load.Ok()) {
        state.SkipWithError(load.error.c_str());
        return;
    }
    arena::sim::Options options;
    options.settingsPath = "bench.json";
    options.seconds = 30;
    options.fire = {{GameAssets::Scripts::GameManagement::StateTriggers::StartGame, 1.0, "Start"}};
    double slowest = 0, heap = 0;
    for (auto _ : state) {
        std::ostringstream events;
        arena::sim::EventLog log(events);
        // Made anew for each pass, so the peak and the slowest frame belong to this match alone.
        arena::sim::MatchBudget budget(arena::sim::MallocHeapBytes);
        std::string message;
        arena::sim::RunMatch(options, load.settings, log, message, &budget);
        slowest = budget.SlowestFrameMs();
        // Bytes to MiB: 268435456 / 1048576 gives 256.
        heap = static_cast<double>(budget.PeakHeapBytes()) / (1 << 20);
    }
    state.counters["slowest_frame_ms"] = slowest;
    state.counters["peak_heap_MiB"] = heap;
}
// Arguments 0 to 5 pick the six cases, so a case added to the list needs the upper end raised. One
// iteration plays one whole match.
BENCHMARK(BM_CostliestAcceptedFile)->DenseRange(0, 5)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
