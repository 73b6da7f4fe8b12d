// Scene-object churn: loading and unloading a scene full of objects, and parenting objects in
// and out of a long root list, as pools do with thousands of gears.

#include <benchmark/benchmark.h>

#include "platform/core/engine.h"

namespace arena {
namespace {

class Spin final : public Component {
protected:
    void OnFrame() override { GetTransform().Rotate(Vec3::Up(), 1.0f); }
};

// One frame that loads a scene of `n` roots with a component each, one that unloads it.
void BM_LoadAndUnloadScene(benchmark::State& state) {
    const auto n = static_cast<int>(state.range(0));
    Engine engine;
    engine.RegisterScene("Empty", [](Scene&) {});
    engine.RegisterScene("Full", [n](Scene& s) {
        for (int i = 0; i < n; ++i) {
            s.CreateObject("o").AddComponent<Spin>();
        }
    });
    engine.LoadScene("Empty");
    engine.Step(0.02);
    for (auto _ : state) {
        engine.LoadScene("Full", LoadMode::Additive);
        engine.Step(0.02);
        engine.UnloadScene("Full");
        engine.Step(0.02);
    }
    state.counters["objects"] = n;
}
BENCHMARK(BM_LoadAndUnloadScene)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond);

// Moving the newest root under a holder and back, with `n` other roots around it.
void BM_ReparentAmongManyRoots(benchmark::State& state) {
    const auto n = static_cast<int>(state.range(0));
    Engine engine;
    for (int i = 0; i < n; ++i) {
        engine.CreateObject("root");
    }
    GameObject& holder = engine.CreateObject("holder");
    GameObject& moved = engine.CreateObject("moved");
    for (auto _ : state) {
        moved.GetTransform().SetParent(&holder.GetTransform());
        moved.GetTransform().SetParent(nullptr);
    }
    state.counters["roots"] = n;
}
BENCHMARK(BM_ReparentAmongManyRoots)->Arg(2000)->Arg(20000);

}  // namespace
}  // namespace arena
