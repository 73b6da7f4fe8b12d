// The headless runner of the real application: parses the command line, reads the settings and
// runs one match (run.h), writing its events one JSON object a line.

#include <cstdio>
#include <fstream>
#include <iostream>

#include "content/scenes.h"
#include "event_log.h"
#include "game/tuning/printable.h"
#include "game/tuning/settings_file.h"
#include "options.h"
#include "run.h"

#ifndef ARENA_DEFAULT_SETTINGS
#define ARENA_DEFAULT_SETTINGS "assets/settings.json"
#endif

namespace {

using namespace GameAssets::Scripts;
using GameSettingsNamespace::Printable;

// Returns the status it was given, so that a caller can report and leave in one statement.
int Fail(int status, const std::string& message) {
    std::fprintf(stderr, "arena sim: %s\n", message.c_str());
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace arena::sim;
    ParsedOptions parsed = ParseOptions(argc, argv, ARENA_DEFAULT_SETTINGS);
    if (!parsed.error.empty()) {
        return Fail(kBadInput, parsed.error + " (see --help)");
    }
    const Options& options = parsed.options;
    if (options.help) {
        std::fputs(Usage().c_str(), stdout);
        // stdout is buffered, so a full disk or closed pipe may show only when the text is
        // flushed.
        if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
            return Fail(kWriteFailed, "cannot write the help text to standard output");
        }
        return kDone;
    }
    GameSettingsNamespace::SettingsLoad load = GameSettingsNamespace::LoadGameSettingsFile(
        options.settingsPath, arena::content::FindTemplate);
    if (!load.Ok()) {
        // The loader's message is printed as it stands, without the prefix Fail would add.
        std::fprintf(stderr, "%s\n", load.error.c_str());
        return kBadInput;
    }
    std::ofstream file;
    if (!options.eventsPath.empty()) {
        // Opening truncates the file, so it waits until the options and settings have proved good;
        // a mistyped option leaves an earlier log intact.
        file.open(options.eventsPath, std::ios::out | std::ios::trunc);
        if (!file) {
            return Fail(kBadInput,
                        "--events: cannot write '" + Printable(options.eventsPath) + "'");
        }
    }
    // log keeps a reference to this stream, so file is declared at function level and stays open
    // until main returns.
    std::ostream& out = options.eventsPath.empty() ? std::cout : file;
    EventLog log(out);
    std::string message;
    int status = RunMatch(options, load.settings, log, message);
    // Only this failure needs the destination added to its message.
    if (status == kWriteFailed) {
        const std::string where = options.eventsPath.empty()
                                      ? "standard output"
                                      : "'" + Printable(options.eventsPath) + "'";
        return Fail(status, message + " (writing to " + where + ")");
    }
    // The message alone decides whether something is printed; the status is returned either way.
    if (!message.empty()) {
        return Fail(status, message);
    }
    return status;
}
