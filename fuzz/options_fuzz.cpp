// Fuzzes the runner's command line: the input is split at zero bytes into arguments. A refusal
// must be one bounded line; an accepted command line must hold what the runner relies on.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz_check.h"
#include "options.h"

namespace {

void Require(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "accepted options break a rule: %s\n", what);
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<std::string> args = {"arena_sim"};
    std::string current;
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == 0) {
            args.push_back(current);
            current.clear();
        } else {
            current += static_cast<char>(data[i]);
        }
    }
    args.push_back(current);
    std::vector<const char*> argv;
    for (const std::string& a : args) {
        argv.push_back(a.c_str());
    }
    arena::sim::ParsedOptions parsed =
        arena::sim::ParseOptions(static_cast<int>(argv.size()), argv.data(), "settings.json");
    if (!parsed.error.empty()) {
        arena::fuzz::CheckRefusal(parsed.error);
        return 0;
    }
    const arena::sim::Options& o = parsed.options;
    Require(o.seconds > 0 && o.seconds <= 24 * 60 * 60, "the run's length is out of range");
    Require(!o.settingsPath.empty(), "no settings file");
    double last = 0;
    for (const arena::sim::ScheduledTrigger& t : o.fire) {
        Require(t.time >= last, "the triggers are not in time order");
        Require(t.time < o.seconds, "a trigger comes after the end of the run");
        arena::fuzz::CheckRefusal(t.text);  // shown in messages: the same bounds
        last = t.time;
    }
    return 0;
}
