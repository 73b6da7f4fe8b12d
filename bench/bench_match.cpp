// One frame of a match: the real scenes with the player's car and computer cars built from
// their template, all held in place, gears scattered over the floor and traps laid, stepped
// headless (game logic, physics, the renderer's culling and batching without a GPU). The same
// at ten times the objects on ten times the floor, and the allocations of a steady frame.
//
// This file replaces the global operator new of the benchmark binary with one that counts
// while a section is being measured.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

#include "content/game_templates.h"
#include "content/scenes.h"
#include "game/flow/game_scene_manager.h"
#include "game/flow/game_state.h"
#include "game/flow/scopes/app_scope.h"
#include "game/tuning/settings_file.h"
#include "game/vehicle/player_vehicle.h"
#include "game/vehicle/vehicle_level_manager.h"
#include "platform/core/engine.h"
#include "platform/di/lifetime_scope.h"
#include "platform/pool/object_pool.h"
#include "platform/render/renderer.h"
#include "platform/vehicle/vehicle_physics.h"

// The binary's operator new counts the allocations of a measured frame.
#include "platform/base/counting_allocator.h"

namespace arena {
namespace {

namespace gs = GameAssets::Scripts;
using gs::GameSettingsNamespace::GameSettings;

constexpr double kFrame = 1.0 / 60.0;

struct MatchSize {
    int computerCars;
    int gears;
    int traps;
    float floorScale;  // of the floor's area
};

// A match of `size` after its first second: every car stands, the gears lie where the spawner
// scattered them, the traps stay where they were laid.
class MatchBench {
public:
    explicit MatchBench(const MatchSize& size) {
        auto load = gs::GameSettingsNamespace::LoadGameSettingsFile(ARENA_SETTINGS_FILE,
                                                                    content::FindTemplate);
        if (!load.Ok()) {
            std::fprintf(stderr, "%s\n", load.error.c_str());
            std::abort();
        }
        auto settings = std::make_shared<GameSettings>(*load.settings);
        const float side = std::sqrt(size.floorScale);
        settings->aiCountToSpawn = 0;  // the cars below are placed by hand
        settings->infiniteAISpawn = false;
        settings->initialGearAmount = size.gears;
        settings->gearSpawnRadius *= side;
        // Held in place: every car's driving and dashing still think, but no engine runs (the
        // handling of every level keeps it off through each model change).
        for (auto& level : settings->levels) {
            if (level.vehicleSettings) {
                auto handling =
                    std::make_shared<gs::GameSettingsNamespace::VehicleHandlingSettings>(
                        *level.vehicleSettings);
                handling->autoStartEngine = false;
                level.vehicleSettings = handling;
            }
        }
        engine_.RequireSystem<render::Renderer>().SetSurface({540, 960, 540, 960});
        content::RegisterScenes(engine_, settings);
        engine_.LoadScene(gs::GameManagement::GameSceneManager::MenuScene);
        engine_.Step(kFrame);
        auto* scope = di::FindScope<gs::DI::AppScope>(engine_);
        scope->GetContainer().Resolve<gs::GameManagement::GameState>().Fire(
            gs::GameManagement::StateTriggers::StartGame);
        engine_.Step(kFrame);

        Random& random = engine_.GetRandom();
        const float half = settings->GearSpawnRadius();
        // The cars on a grid over the floor, apart from each other and from the player's car
        // (cars that touch would destroy each other).
        const int columns = static_cast<int>(std::ceil(std::sqrt(size.computerCars + 1.0f)));
        const float spacing = 2 * half / static_cast<float>(columns);
        int placed = 0;
        for (int cell = 0; placed < size.computerCars; ++cell) {
            const Vec3 at{-half + spacing * (static_cast<float>(cell % columns) + 0.5f), 0,
                          -half + spacing * (static_cast<float>(cell / columns) + 0.5f)};
            if ((at - content::kPlayerStart).Length() < spacing) {
                continue;
            }
            ++placed;
            GameObject& car =
                engine_.Instantiate(*content::ComputerCarTemplateFor(*settings), at,
                                    Quat::AngleAxis(random.Range(0.0f, 360.0f), Vec3::Up()));
            // Held in place: its driving and dashing still think, its engine does not run.
            car.GetComponentInChildren<vehicle::VehiclePhysics>()->StopEngine();
        }
        // Traps between the cars, none under a car (a car on a trap that is not its own dies).
        for (int i = 0; i < size.traps; ++i) {
            const Vec3 at{-half + spacing * static_cast<float>(random.Range(1, columns)), 0,
                          -half + spacing * (static_cast<float>(random.Range(0, columns)) + 0.5f)};
            if ((at - content::kPlayerStart).Length() < spacing) {
                --i;
                continue;
            }
            pool::Spawn(engine_, content::TrapObjectTemplate(), at, Quat::Identity());
        }
        // Models in place, first pops over, pools and caches warm.
        for (int i = 0; i < 90; ++i) {
            engine_.Step(kFrame);
        }
        if (engine_.FindFirstObjectOfType<gs::Car::PlayerVehicle>() == nullptr ||
            static_cast<int>(gs::Car::VehicleLevelManager::LevelManagers().size()) !=
                size.computerCars + 1) {
            std::fprintf(stderr, "the match did not settle: %zu cars\n",
                         gs::Car::VehicleLevelManager::LevelManagers().size());
            std::abort();
        }
    }
    void Frame() { engine_.Step(kFrame); }

private:
    Engine engine_;
};

constexpr MatchSize kSizes[2] = {{50, 2000, 500, 1}, {500, 20000, 5000, 10}};

void BM_MatchFrame(benchmark::State& state) {
    const MatchSize& size = kSizes[state.range(0)];
    MatchBench match(size);
    for (auto _ : state) {
        match.Frame();
    }
    state.counters["cars"] = size.computerCars + 1;
    state.counters["gears"] = size.gears;
    state.counters["traps"] = size.traps;
}
BENCHMARK(BM_MatchFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// Operator new calls per steady frame of the first size, over one second of frames.
void BM_MatchFrameAllocations(benchmark::State& state) {
    MatchBench match(kSizes[0]);
    double perFrame = 0;
    for (auto _ : state) {
        g_allocations = 0;
        g_counting = true;
        for (int i = 0; i < 60; ++i) {
            match.Frame();
        }
        g_counting = false;
        perFrame = static_cast<double>(g_allocations) / 60.0;
    }
    state.counters["allocsPerFrame"] = perFrame;
}
BENCHMARK(BM_MatchFrameAllocations)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace arena
