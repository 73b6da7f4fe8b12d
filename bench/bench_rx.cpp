// Stream layer: the per-frame cost of many every-frame subscribers and the cost of property
// assignments, the two hot paths of the game's pipelines.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "platform/rx/rx.h"

namespace {

using namespace arena::rx;

// One frame step with 10,000 every-frame subscriptions.
void BM_EveryFrame10kSubscribers(benchmark::State& state) {
    Scheduler scheduler;
    Scheduler::CurrentScope current(scheduler);
    std::uint64_t sum = 0;
    std::vector<Subscription> subscriptions;
    subscriptions.reserve(10000);
    for (int i = 0; i < 10000; ++i) {
        subscriptions.push_back(EveryFrame() | Subscribe([&sum](std::uint64_t f) { sum += f; }));
    }
    double time = 0.0;
    std::uint64_t frame = 0;
    for (auto _ : state) {
        time += 1.0 / 60.0;
        scheduler.BeginFrame(time, ++frame);
        scheduler.RunFrameStep();
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_EveryFrame10kSubscribers);

// The same, each subscriber behind a Filter, as `EveryFrame() | Filter(...)` pipelines are.
void BM_EveryFrame10kFiltered(benchmark::State& state) {
    Scheduler scheduler;
    Scheduler::CurrentScope current(scheduler);
    std::uint64_t sum = 0;
    bool open = true;
    std::vector<Subscription> subscriptions;
    for (int i = 0; i < 10000; ++i) {
        subscriptions.push_back(EveryFrame() | Filter([&open] { return open; }) |
                                Subscribe([&sum](std::uint64_t f) { sum += f; }));
    }
    double time = 0.0;
    std::uint64_t frame = 0;
    for (auto _ : state) {
        time += 1.0 / 60.0;
        scheduler.BeginFrame(time, ++frame);
        scheduler.RunFrameStep();
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_EveryFrame10kFiltered);

// 1,000,000 assignments of alternating distinct values to a property with one subscriber.
void BM_ReactiveProperty1MAssignments(benchmark::State& state) {
    ReactiveProperty<int> property(0);
    std::int64_t sum = 0;
    Subscription s = property | Subscribe([&sum](int v) { sum += v; });
    for (auto _ : state) {
        for (int i = 0; i < 1000000; ++i) {
            property = i & 1;
        }
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations() * 1000000);
}
BENCHMARK(BM_ReactiveProperty1MAssignments)->Unit(benchmark::kMillisecond);

}  // namespace
