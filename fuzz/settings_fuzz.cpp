// Fuzzes the settings reader, then plays every file it accepts: a headless match of the real
// application (the runner's own match loop, with the content's templates) for a few hundred
// frames. A crash, a sanitizer report, a timeout or a memory limit is a find; so is a refusal
// that is not one bounded line.

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string_view>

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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > GameSettingsNamespace::kMaxSettingsFileBytes) {
        return -1;  // the file reader refuses these before it reads them
    }
    std::string_view text(reinterpret_cast<const char*>(data), size);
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
    arena::sim::RunMatch(options, load.settings, log, message);
    return 0;
}
