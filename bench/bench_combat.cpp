// One frame of a live fight: the real scenes with the computer cars spawned by the spawner,
// driving after their targets and dashing, dying and being replaced, gears scattered and traps
// laid, stepped headless (game logic and physics; no renderer). The same at ten times the cars,
// gears and traps on ten times the floor.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "content/game_templates.h"
#include "content/scenes.h"
#include "game/flow/app_scope.h"
#include "game/flow/game_scene_manager.h"
#include "game/flow/game_state.h"
#include "game/tuning/settings_file.h"
#include "game/vehicle/vehicle_level_manager.h"
#include "platform/core/engine.h"
#include "platform/di/lifetime_scope.h"
#include "platform/pool/object_pool.h"

namespace {

using namespace arena;
namespace gs = GameAssets::Scripts;

constexpr double kFrame = 1.0 / 60.0;

struct FightSize {
    int computerCars;
    int gears;
    int traps;
    float floorScale;  // area, relative to the shipped arena
};

class FightBench {
public:
    explicit FightBench(const FightSize& size) {
        auto load = gs::GameSettingsNamespace::LoadGameSettingsFile(ARENA_SETTINGS_FILE,
                                                                    content::FindTemplate);
        if (!load.Ok()) {
            std::fprintf(stderr, "%s\n", load.error.c_str());
            std::abort();
        }
        auto settings = std::make_shared<gs::GameSettingsNamespace::GameSettings>(*load.settings);
        const float side = std::sqrt(size.floorScale);
        // The settings of the benchmark: the whole field at once, dashing often, and a player
        // whose death never ends the match.
        settings->aiCountToSpawn = size.computerCars;
        settings->aiSpawnRate = 0;
        settings->infiniteAISpawn = true;
        settings->aiRandomDashInterval = 2;
        settings->maxAiCountThatCanDashSimultaneously = 5;
        settings->aiSpawnBoundary =
            static_cast<int>(static_cast<float>(settings->aiSpawnBoundary) * side);
        settings->initialGearAmount = size.gears;
        settings->gearSpawnRadius *= side;
        settings->deathDelayTime = 1e9f;
        content::RegisterScenes(engine_, settings);
        engine_.LoadScene(gs::GameManagement::GameSceneManager::MenuScene);
        engine_.Step(kFrame);
        auto* scope = di::FindScope<gs::DI::AppScope>(engine_);
        scope->GetContainer().Resolve<gs::GameManagement::GameState>().Fire(
            gs::GameManagement::StateTriggers::StartGame);
        engine_.Step(kFrame);
        Random& random = engine_.GetRandom();
        const float half = settings->GearSpawnRadius();
        for (int i = 0; i < size.traps; ++i) {
            pool::Spawn(engine_, content::TrapObjectTemplate(),
                        {random.Range(-half, half), 0, random.Range(-half, half)},
                        Quat::Identity());
        }
        // The wave in (one car a frame), models in place, pools and caches warm.
        for (int i = 0; i < size.computerCars + 180; ++i) {
            engine_.Step(kFrame);
        }
    }
    void Frame() { engine_.Step(kFrame); }
    size_t Cars() const { return gs::Car::VehicleLevelManager::LevelManagers().size(); }

private:
    Engine engine_;
};

constexpr FightSize kSizes[2] = {{50, 2000, 500, 1}, {500, 20000, 5000, 10}};

void BM_FightFrame(benchmark::State& state) {
    const FightSize& size = kSizes[state.range(0)];
    FightBench fight(size);
    size_t cars = 0;
    int64_t frames = 0;
    for (auto _ : state) {
        fight.Frame();
        cars += fight.Cars();
        ++frames;
    }
    state.counters["carsAlive"] = static_cast<double>(cars) / static_cast<double>(frames);
    state.counters["gears"] = size.gears;
    state.counters["traps"] = size.traps;
}
BENCHMARK(BM_FightFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(3.0);

}  // namespace
