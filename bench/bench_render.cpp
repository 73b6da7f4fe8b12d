// The renderer's CPU side, headless: batching, culling and instance packing of a frame with
// thousands of spinning gears, and particle simulation.

#include <benchmark/benchmark.h>

#include <vector>

#include "platform/core/random.h"
#include "platform/render/camera.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/particle_system.h"
#include "platform/render/renderer.h"

namespace {

using namespace arena;

// A gear-sized mesh: 256 triangles.
render::MeshRef GearLike() {
    std::vector<render::Vertex> v;
    std::vector<uint32_t> idx;
    // The step of 0.0245 radians times 256 comes to about 6.27, just under a full turn, so the
    // wedges go once round without overlapping. Each wedge spans only 0.02, which leaves a thin
    // gap to the next.
    for (int i = 0; i < 256; ++i) {
        float a = static_cast<float>(i) * 0.0245f;
        // Taken before the three pushes, so it is the index of this triangle's first vertex: for i
        // = 2 it is 6 and the triangle is 6, 7, 8. No vertices are shared, which makes 768 in all.
        uint32_t b = static_cast<uint32_t>(v.size());
        v.push_back({{std::cos(a) * 0.5f, std::sin(a) * 0.5f, 0}, {0, 0, -1}});
        v.push_back({{std::cos(a + 0.02f) * 0.5f, std::sin(a + 0.02f) * 0.5f, 0}, {0, 0, -1}});
        v.push_back({{0, 0, 0.1f}, {0, 0, -1}});
        idx.insert(idx.end(), {b, b + 1, b + 2});
    }
    return std::make_shared<render::Mesh>(std::move(v), std::move(idx));
}

void BM_DrawFrameOfSpinningGears(benchmark::State& state) {
    const int gears = static_cast<int>(state.range(0));
    const float half = static_cast<float>(state.range(1));  // half size of the gear field
    Engine engine;
    auto& renderer = engine.RequireSystem<render::Renderer>();
    renderer.SetSurface({540, 960, 540, 960});
    GameObject& cam = engine.CreateObject("Camera");
    cam.GetTransform().SetPositionAndRotation({0, 13, -9}, Quat::LookRotation({0, -13, 9}));
    cam.AddComponent<render::Camera>();
    render::MeshRef mesh = GearLike();
    std::vector<Transform*> spinning;
    Random random(7);
    for (int i = 0; i < gears; ++i) {
        GameObject& g = engine.CreateObject("Gear");
        g.GetTransform().SetPosition({random.Range(-half, half), 0.6f, random.Range(-half, half)});
        g.AddComponent<render::MeshRenderer>(mesh);
        spinning.push_back(&g.GetTransform());
    }
    // The rotations are timed along with the draw, so every gear's transform changes before each
    // frame. The engine itself is not stepped here.
    for (auto _ : state) {
        for (Transform* t : spinning) {
            t->Rotate(Vec3::Up(), 1.5f);
        }
        renderer.OnDraw();
        benchmark::DoNotOptimize(renderer.Stats().meshInstances);
    }
    state.counters["drawn"] = renderer.Stats().meshInstances;
    state.counters["culled"] = renderer.Stats().culledInstances;
    // Counts every gear in the field, culled ones included, so the item rate is not per drawn
    // gear.
    state.SetItemsProcessed(state.iterations() * gears);
}
// Over the game's 140 x 140 arena most gears are outside a phone's view; packed into 16 x 16
// around the car, all of them are drawn.
BENCHMARK(BM_DrawFrameOfSpinningGears)
    ->Args({300, 70})
    ->Args({2000, 70})
    ->Args({2000, 8})
    ->Unit(benchmark::kMicrosecond);

void BM_ParticlesEmittingByDistance(benchmark::State& state) {
    Engine engine;
    std::vector<render::ParticleSystem*> systems;
    for (int i = 0; i < 20; ++i) {
        GameObject& o = engine.CreateObject("Fx");
        render::ParticleSystemDef def;
        def.startLifetime = {0.5f, 0.8f};
        // Only movement emits: at 0.4 units a step and a rate of 8, about 3.2 particles per system
        // and step. With lifetimes of 30 to 48 steps, some 125 stay alive, below the cap of 256.
        def.emission = {.enabled = true, .rateOverTime = 0, .rateOverDistance = 8};
        def.maxParticles = 256;
        systems.push_back(&o.AddComponent<render::ParticleSystem>(def));
    }
    float x = 0;
    for (auto _ : state) {
        x += 0.4f;
        for (render::ParticleSystem* p : systems) {
            // The move comes before the simulation, which needs the new position to find the
            // distance travelled.
            p->GetTransform().SetPosition({x, 0, 0});
            p->Simulate(1.0f / 60);
        }
        benchmark::DoNotOptimize(systems.front()->Particles().size());
    }
    // An estimate from the first system, as all share one definition and path; the 20 must match
    // the creation loop.
    state.counters["particles"] = static_cast<double>(systems.front()->Particles().size() * 20);
}
BENCHMARK(BM_ParticlesEmittingByDistance)->Unit(benchmark::kMicrosecond);

}  // namespace
