// One frame of a full match: the real scenes with the computer cars spawned by the spawner,
// driving after their targets and dashing, gears scattered and traps laid, stepped headless
// (game logic and physics; no renderer). The same at ten times the cars, gears and traps on ten
// times the floor; the ratio of the two is the figure of how the frame grows.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "budget.h"
#include "content/game_templates.h"
#include "content/scenes.h"
#include "game/ai/ai_spawner.h"
#include "game/death/death.h"
#include "game/flow/game_scene_manager.h"
#include "game/flow/game_state.h"
#include "game/flow/scopes/app_scope.h"
#include "game/tuning/settings_file.h"
#include "game/vehicle/vehicle_level_manager.h"
#include "platform/core/engine.h"
#include "platform/di/lifetime_scope.h"
#include "platform/pool/object_pool.h"
#include "platform/render/camera.h"
#include "platform/rx/operators.h"

namespace {

using namespace arena;
namespace gs = GameAssets::Scripts;

constexpr double kFrame = 1.0 / 60.0;

struct FightSize {
    int computerCars;
    int gears;
    int traps;
    float floorScale;  // area, relative to the floor of the benchmark's 50-car match
};

// Side of the floor of the 50-car match relative to the shipped spawn area and gear field (so
// nine times their area); see the settings below.
constexpr float kFloorSide = 3.0f;

class FightBench {
public:
    // With `drawn`, the cameras stay on: the headless renderer culls, batches and builds the
    // trails and the UI as it would for a screen.
    // With `warm` false the match is only started: the wave comes in during the measured frames,
    // and the first models, nameplates, pools and caches are made in them.
    explicit FightBench(const FightSize& size, bool drawn = false, bool warm = true) {
        auto load = gs::GameSettingsNamespace::LoadGameSettingsFile(ARENA_SETTINGS_FILE,
                                                                    content::FindTemplate);
        if (!load.Ok()) {
            std::fprintf(stderr, "%s\n", load.error.c_str());
            std::abort();
        }
        auto settings = std::make_shared<gs::GameSettingsNamespace::GameSettings>(*load.settings);
        const float side = kFloorSide * std::sqrt(size.floorScale);
        // The settings of the benchmark keep the field driving and dashing through the measured
        // frames. Left to the shipped rules, fifty cars on the shipped floor among 500 traps
        // kill each other off faster than the spawner replaces them (any touch of two cars ends
        // one of them; about 30 alive on average even without the fixed traps in their way),
        // and the frame would measure a smaller fight. So:
        // - the computer cars chase gears only (chance 0 of targeting a car), which takes away
        //   the chases that end most of them;
        // - the floor is spaced out to kFloorSide times the shipped side, so chance meetings
        //   are rarer;
        // - the fixed traps lie in a ring outside the floor the cars and gears are on: they are
        //   in the physics world (every step tests them) but off the cars' paths, so the trap
        //   deaths left are those by the traps the dashing cars lay;
        // - every car that dies is replaced (the spawner's replacement rule, one second after
        //   the death), and the player's death never ends the match.
        // What still dies is part of the match (explosions, gear pours, replacements); the
        // benchmark reports the average count of cars alive and the deaths per game second.
        settings->aiCountToSpawn = size.computerCars;
        settings->aiSpawnRate = 0;
        settings->infiniteAISpawn = true;
        settings->chanceOfTargetingVehicle = 0;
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
        // The ring of fixed traps: from just past the corners of the floor the cars use to
        // half as far again.
        const float inner =
            1.5f * std::max(settings->GearSpawnRadius(),
                            static_cast<float>(settings->AISpawnBoundary()) * std::sqrt(2.0f));
        for (int i = 0; i < size.traps; ++i) {
            const float angle = random.Range(0.0f, 6.2831853f);
            const float radius = random.Range(inner, 1.5f * inner);
            pool::Spawn(engine_, content::TrapObjectTemplate(),
                        {radius * Cos(angle), 0, radius * Sin(angle)}, Quat::Identity());
        }
        if (auto* spawner = engine_.FindFirstObjectOfType<gs::AI::AISpawner>()) {
            (spawner->ObserveSpawn() | rx::Subscribe([this](const gs::AI::AISpawner::Spawn& s) {
                 if (auto* death = s.vehicle->GetComponentInChildren<gs::Death::Death>(true)) {
                     (death->ObserveExplode() | rx::Subscribe([this] {
                          ++deaths_;
                      })).AddTo(*s.vehicle);
                 }
             })).AddTo(spawner->GetGameObject());
        }
        // The wave in (one car a frame), models in place, pools and caches warm.
        for (int i = 0; warm && i < size.computerCars + 180; ++i) {
            engine_.Step(kFrame);
        }
        // Game logic and physics: the renderer stays (headless), with no camera to draw. Its
        // culling and batching are measured in bench_render and bench_match.
        std::vector<render::Camera*> cameras;
        for (Scene* scene : engine_.LoadedScenes()) {
            for (const auto& root : scene->Roots()) {
                root->GetComponentsInChildren<render::Camera>(cameras, true);
            }
        }
        for (render::Camera* camera : cameras) {
            camera->SetEnabled(drawn);
        }
    }
    // Not inlined, and not a tail call, so that a profile can tell the measured frames from
    // the setup.
    [[gnu::noinline]] void Frame() {
        engine_.Step(kFrame);
        benchmark::ClobberMemory();
    }
    // The computer cars in the registry of live cars.
    size_t Cars() const {
        size_t n = 0;
        for (const auto& car : gs::Car::VehicleLevelManager::LevelManagers()) {
            n += car.Get() != nullptr && !car->IsPlayer() ? 1 : 0;
        }
        return n;
    }
    int64_t Deaths() const { return deaths_; }

private:
    Engine engine_;
    int64_t deaths_ = 0;  // explosions of computer cars
};

constexpr FightSize kSizes[2] = {{50, 2000, 500, 1}, {500, 20000, 5000, 10}};

void BM_FightFrame(benchmark::State& state) {
    const FightSize& size = kSizes[state.range(0)];
    FightBench fight(size);
    size_t cars = 0;
    int64_t frames = 0;
    const int64_t deathsBefore = fight.Deaths();
    for (auto _ : state) {
        fight.Frame();
        cars += fight.Cars();
        ++frames;
    }
    state.counters["carsAlive"] = static_cast<double>(cars) / static_cast<double>(frames);
    state.counters["deathsPerSecond"] =
        static_cast<double>(fight.Deaths() - deathsBefore) / (static_cast<double>(frames) * kFrame);
    state.counters["gears"] = size.gears;
    state.counters["traps"] = size.traps;
}
BENCHMARK(BM_FightFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(3.0);

// The spread of a minute of frames of the 50-car fight, drawn by the headless renderer: the
// 50th, 95th and 99th percentiles and the worst of 3,600 frames' CPU time, in milliseconds.
// Hitches show in the last two. Arg 0: from a warm fight (the wave in, pools and caches
// filled); arg 1: from the frame after the match starts, the wave coming in, first nameplates,
// model swaps and pool growth included.
void BM_FightFrameSpread(benchmark::State& state) {
    constexpr int kFrames = 3600;
    const bool warm = state.range(0) == 0;
    for (auto _ : state) {
        state.PauseTiming();
        FightBench fight(kSizes[0], true, warm);
        state.ResumeTiming();
        std::vector<double> ms;
        ms.reserve(kFrames);
        for (int i = 0; i < kFrames; ++i) {
            const double start = arena::sim::ThreadCpuMs();
            fight.Frame();
            ms.push_back(arena::sim::ThreadCpuMs() - start);
        }
        const auto worst = std::max_element(ms.begin(), ms.end());
        state.counters["worstFrame"] = static_cast<double>(worst - ms.begin());
        std::sort(ms.begin(), ms.end());
        auto at = [&ms](double q) {
            return ms[std::min(ms.size() - 1,
                               static_cast<size_t>(q * static_cast<double>(ms.size())))];
        };
        state.counters["p50ms"] = at(0.50);
        state.counters["p95ms"] = at(0.95);
        state.counters["p99ms"] = at(0.99);
        state.counters["worstMs"] = ms.back();
        state.counters["over2ms"] = static_cast<double>(
            std::count_if(ms.begin(), ms.end(), [](double v) { return v > 2.0; }));
        state.counters["over8ms"] = static_cast<double>(
            std::count_if(ms.begin(), ms.end(), [](double v) { return v > 8.0; }));
    }
}
BENCHMARK(BM_FightFrameSpread)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
