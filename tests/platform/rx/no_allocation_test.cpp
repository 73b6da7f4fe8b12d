// Emitting must not allocate: this file replaces the global operator new of the test binary
// with one that counts while a section is being measured.

#include <gtest/gtest.h>

#include <vector>

#include "platform/base/counting_allocator.h"
#include "platform/rx/rx.h"
#include "platform/rx/rx_test_support.h"

namespace arena::rx {
namespace {

using testing::Clock;

// Guards the other tests: if the counter missed this vector's buffer, their zero counts would
// prove nothing.
TEST(NoAllocation, CounterSeesAllocations) {
    EXPECT_GE(AllocationsDuring([] { std::vector<int> v(100); }), 1u);
}

TEST(NoAllocation, SubjectAndPropertyEmissionThroughOperators) {
    Subject<int> subject;
    ReactiveProperty<int> property(0);
    int sum = 0;
    std::vector<Subscription> subs;
    for (int i = 0; i < 8; ++i) {
        // Do adds 3v and the subscriber takes it off again, so 2 gives +6 and -6. Skip(1) is used
        // up by the warm-up value 0, which leaves the measured values balanced.
        subs.push_back(subject.AsObservable() | Filter([](int v) { return v % 2 == 0; }) |
                       Map([](int v) { return v * 3; }) | Do([&](int v) { sum += v; }) | Skip(1) |
                       Subscribe([&](int v) { sum -= v; }));
        subs.push_back(property | TakeWhile([](int v) { return v >= 0; }) |
                       Subscribe([&](int v) { sum += v; }));
    }
    subs.push_back(Merge(subject.AsObservable(), property.AsObservable()) |
                   Subscribe([&](int v) { sum += v; }));
    subs.push_back(CombineLatest(std::vector{subject.AsObservable(), property.AsObservable()}) |
                   Subscribe([&](const std::vector<int>& v) { sum += v[0]; }));
    subject.OnNext(0);  // warm-up: CombineLatest builds its list once

    // All subscriptions exist by now, so only emission is measured.
    const std::size_t count = AllocationsDuring([&] {
        for (int i = 1; i <= 1000; ++i) {
            subject.OnNext(i);
            property = i;
        }
    });
    EXPECT_EQ(count, 0u);
    // Shows that the pipelines really ran. Each i adds 8i through the property, 2i through Merge
    // and 2i through CombineLatest, 12 * 500500 = 6006000 in total.
    EXPECT_NE(sum, 0);
}

TEST(NoAllocation, DisposingDuringEmission) {
    Subject<int> subject;
    // Sized up front, because the callbacks index into it while handles are still being assigned.
    std::vector<Subscription> subs(64);
    for (std::size_t i = 0; i < subs.size(); ++i) {
        subs[i] = subject.AsObservable() | Subscribe([&subs, i](int v) {
                      if (static_cast<std::size_t>(v) == i) {
                          subs[(i + 1) % subs.size()].Dispose();
                      }
                  });
    }
    const std::size_t count = AllocationsDuring([&] {
        // Only even values are sent, so subscriber 0 disposes 1 and subscriber 62 disposes 63. The
        // disposing subscribers are never victims themselves, which gives 32 disposals, each in
        // the middle of an emission.
        for (int v = 0; v < 64; v += 2) {
            subject.OnNext(v);
        }
    });
    EXPECT_EQ(count, 0u);
}

TEST(NoAllocation, FrameStepWithEveryFrameTimersAndDelaysInSteadyState) {
    Clock clock;
    Subject<int> source;
    long total = 0;
    std::vector<Subscription> subs;
    for (int i = 0; i < 100; ++i) {
        subs.push_back(EveryFrame() |
                       Subscribe([&](std::uint64_t f) { total += static_cast<long>(f); }));
    }
    subs.push_back(Interval(0.1) |
                   Subscribe([&](std::uint64_t t) { total += static_cast<long>(t); }));
    subs.push_back(source.AsObservable() | Delay(0.3) | Subscribe([&](int v) { total += v; }));
    subs.push_back(source.AsObservable() | DelayFrames(2) | Subscribe([&](int v) { total += v; }));
    subs.push_back(source.AsObservable() | ThrottleFrames(1) |
                   Subscribe([&](int v) { total += v; }));
    // Two values per frame put more than one entry into the queues at a time. In the two delay
    // pipelines i and -i cancel out, so a nonzero total has to come from the others.
    auto frame = [&](int i) {
        source.OnNext(i);
        source.OnNext(-i);
        clock.Step();
    };
    // At 0.1 per step this covers 2.0 of game time, well past the 0.3 delay and the two-frame
    // delay, so entries are already leaving the queues as fast as they arrive.
    for (int i = 0; i < 20; ++i) {
        frame(i);  // warm-up: queues and rings reach their working size
    }
    const std::size_t count = AllocationsDuring([&] {
        for (int i = 0; i < 500; ++i) {
            frame(i);
        }
    });
    EXPECT_EQ(count, 0u);
    EXPECT_NE(total, 0);
}

}  // namespace
}  // namespace arena::rx
