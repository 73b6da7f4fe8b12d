// The sound: its start-up (every effect synthesised and handed to a backend) and the audio
// work of a frame of a fifty-car match (the cues the frame raised played through the mixer,
// the hum followed, ended voices reaped), timed apart from the rest of the frame.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "content/game_sound.h"
#include "content/player_bot.h"
#include "content/scenes.h"
#include "content/sound_bank.h"
#include "content/sound_cues.h"
#include "game/flow/game_scene_manager.h"
#include "game/flow/game_state.h"
#include "game/flow/scopes/app_scope.h"
#include "game/tuning/settings_file.h"
#include "game/vehicle/player_vehicle.h"
#include "platform/audio/audio.h"
#include "platform/di/lifetime_scope.h"

namespace arena {
namespace {

namespace gs = GameAssets::Scripts;
constexpr double kFrame = 1.0 / 60.0;

// Synthesis of every sound and its buffers on the null backend.
void BM_SoundStartup(benchmark::State& state) {
    for (auto _ : state) {
        audio::Mixer mixer(std::make_unique<audio::NullBackend>(), content::kGameMix);
        for (const content::NamedSound& s : content::SynthesiseSounds()) {
            mixer.AddSound(s.name, s.data);
        }
        benchmark::DoNotOptimize(mixer.SoundCount());
    }
    state.SetLabel("every effect synthesised and buffered");
}
BENCHMARK(BM_SoundStartup)->Unit(benchmark::kMillisecond);

// A match with fifty computer cars and the player's fighting bot, ten seconds in. Each
// iteration steps a frame untimed, then times the frame's audio work: the cues it raised
// played again through the game's sound, and the sound's late step (listener, hum, voices).
void BM_AudioFrameFiftyCars(benchmark::State& state) {
    auto load =
        gs::GameSettingsNamespace::LoadGameSettingsFile(ARENA_SETTINGS_FILE, content::FindTemplate);
    if (!load.Ok()) {
        std::fprintf(stderr, "%s\n", load.error.c_str());
        std::abort();
    }
    auto settings = std::make_shared<gs::GameSettingsNamespace::GameSettings>(*load.settings);
    settings->aiCountToSpawn = 50;
    settings->infiniteAISpawn = true;
    Engine engine;
    auto& sound = engine.RequireSystem<content::GameSound>();
    auto& cues = engine.RequireSystem<content::SoundCues>();
    std::vector<content::Cue> raised;
    bool replaying = false;
    cues.AddListener([&](const content::Cue& c) {
        if (!replaying) {
            raised.push_back(c);
        }
    });
    content::RegisterScenes(engine, settings);
    engine.LoadScene(gs::GameManagement::GameSceneManager::MenuScene);
    engine.Step(kFrame);
    di::FindScope<gs::DI::AppScope>(engine)
        ->GetContainer()
        .Resolve<gs::GameManagement::GameState>()
        .Fire(gs::GameManagement::StateTriggers::StartGame);
    engine.Step(kFrame);
    if (auto* player = engine.FindFirstObjectOfType<gs::Car::PlayerVehicle>()) {
        player->GetGameObject().AddComponent<content::PlayerBot>();
    }
    while (engine.Time().time < 10) {
        engine.Step(kFrame);
    }
    size_t cueCount = 0;
    for (auto _ : state) {
        raised.clear();
        engine.Step(kFrame);
        const auto start = std::chrono::steady_clock::now();
        replaying = true;
        for (const content::Cue& c : raised) {
            cues.Raise(c.row->event, c.row->whose, c.row->killer, c.car, c.position);
        }
        replaying = false;
        sound.OnLateFrame();
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        cueCount += raised.size();
    }
    state.counters["cuesPerFrame"] =
        static_cast<double>(cueCount) / static_cast<double>(state.iterations());
    state.counters["voices"] = sound.GetMixer().ActiveVoices();
}
BENCHMARK(BM_AudioFrameFiftyCars)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(600);

}  // namespace
}  // namespace arena
