// The settings reader on the shipped file and at its size cap: a file of exactly
// kMaxSettingsFileBytes that is read whole and then refused (a list of small numbers under an
// unknown key, the most values a file of that size holds), and one byte more, which is refused
// before it is read.

#include <benchmark/benchmark.h>

#include <unistd.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "game/tuning/settings_file.h"

namespace GameAssets::Scripts::GameSettingsNamespace {
namespace {

std::string ShippedText() {
    std::ifstream in(ARENA_SETTINGS_FILE);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A file of `bytes` bytes whose settings hold one unknown key with a list of ones.
std::string WriteNumbersFile(const std::string& name, size_t bytes) {
    std::string text = "{\"settings\": {\"junk\": [1";
    const std::string tail = "]}}";
    while (text.size() + 2 + tail.size() <= bytes) {
        text += ",1";
    }
    text += tail;
    text.resize(bytes, ' ');
    std::filesystem::path path = std::filesystem::temp_directory_path() /
                                 (name + "_" + std::to_string(::getpid()) + ".json");
    std::ofstream(path, std::ios::binary) << text;
    return path.string();
}

void BM_ParseShippedSettings(benchmark::State& state) {
    const std::string text = ShippedText();
    for (auto _ : state) {
        SettingsLoad load = ParseGameSettings(text, "settings.json");
        benchmark::DoNotOptimize(load);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ParseShippedSettings)->Unit(benchmark::kMicrosecond);

void BM_RefuseFileAtTheSizeCap(benchmark::State& state) {
    const std::string path = WriteNumbersFile("arena_bench_at_cap", kMaxSettingsFileBytes);
    for (auto _ : state) {
        SettingsLoad load = LoadGameSettingsFile(path);
        if (load.Ok()) {
            state.SkipWithError("the file at the cap was accepted");
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kMaxSettingsFileBytes));
    std::filesystem::remove(path);
}
BENCHMARK(BM_RefuseFileAtTheSizeCap)->Unit(benchmark::kMillisecond);

void BM_RefuseFileJustPastTheSizeCap(benchmark::State& state) {
    const std::string path = WriteNumbersFile("arena_bench_past_cap", kMaxSettingsFileBytes + 1);
    for (auto _ : state) {
        SettingsLoad load = LoadGameSettingsFile(path);
        if (load.Ok()) {
            state.SkipWithError("the file past the cap was accepted");
        }
    }
    std::filesystem::remove(path);
}
BENCHMARK(BM_RefuseFileJustPastTheSizeCap)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace GameAssets::Scripts::GameSettingsNamespace
