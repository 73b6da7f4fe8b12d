/*
 * Steps a test clock by hand and checks on which frame timers, delays and throttles deliver, and
 * how the scheduler behind them orders, cancels and drops work. A Clock has to exist before a time
 * operator is subscribed, because the operators use the current scheduler and fail a check without
 * one. The two table tests drive a pipeline through a list of time scales and compare the recorded
 * frames, while the single tests cover completion, errors, order inside a frame step and lifetime.
 * Values pushed between steps come after the current frame's step, and their delay counts from
 * that frame.
 */
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/rx/rx.h"
#include "platform/rx/rx_test_support.h"

namespace arena::rx {
namespace {

using testing::AssertThrows;
using testing::Clock;
using testing::Recorder;
using testing::Timeline;

using Frames = std::vector<std::uint64_t>;

// Each frame is 0.1 s of game time at time scale 1.
struct TimerCase {
    const char* name;
    std::function<Observable<std::uint64_t>()> timer;
    // The clock reaches this frame before the subscription, so the frame's own step is already
    // over. Expected frames stay absolute: a 0.3 s timer subscribed at frame 2 ticks at 5.
    std::uint64_t subscribeAtFrame;
    std::vector<double> scales;  // time scale of frames 1, 2, ...; 1 after the list
    Frames expected;             // frames of the first five ticks (fewer if it completes)
};

// GoogleTest finds this by argument-dependent lookup and prints the case name on a failure instead
// of the struct's raw bytes.
void PrintTo(const TimerCase& c, std::ostream* os) {
    *os << c.name;
}

class TimerTiming : public ::testing::TestWithParam<TimerCase> {};

TEST_P(TimerTiming, TicksInTheFirstFrameStepThatReachesTheirDueTime) {
    const TimerCase& c = GetParam();
    Clock clock;
    clock.StepTo(c.subscribeAtFrame);
    Frames got;
    // Timer(0) ticks inside this call, before any step, which is how frame 0 gets into the list.
    // Take(5) ends the periodic timers. The callback writes to got, so got is declared first and
    // outlives the subscription.
    Subscription s =
        c.timer() | Take(5) | Subscribe([&](std::uint64_t) { got.push_back(clock.frame()); });
    for (int f = 0; f < 30; ++f) {
        // The scale must be set before the step it applies to. The frame number before the step
        // serves as the list index: at frame 0, scales[0] governs the step to frame 1.
        const std::size_t next = static_cast<std::size_t>(clock.frame());
        clock.timeScale = next < c.scales.size() ? c.scales[next] : 1.0;
        clock.Step();
    }
    EXPECT_EQ(got, c.expected);
}

const TimerCase kTimerCases[] = {
    {"DueZeroTicksInsideSubscribe", [] { return Timer(0); }, 0, {}, {0}},
    {"DueOnAFrame", [] { return Timer(0.3); }, 0, {}, {3}},
    {"DueBetweenFrames", [] { return Timer(0.25); }, 0, {}, {3}},
    {"DueCountsFromSubscription", [] { return Timer(0.3); }, 2, {}, {5}},
    {"PausedClockHoldsTheTimer", [] { return Timer(0.3); }, 0, {1, 0, 0, 0}, {6}},
    {"PeriodicFromZero", [] { return Timer(0, 0.2); }, 0, {}, {0, 2, 4, 6, 8}},
    {"PeriodicAfterDue", [] { return Timer(0.3, 0.1); }, 0, {}, {3, 4, 5, 6, 7}},
    {"IntervalFirstTickAfterOnePeriod", [] { return Interval(0.2); }, 1, {}, {3, 5, 7, 9, 11}},
    {"PausedInterval", [] { return Interval(0.2); }, 0, {1, 1, 0, 0, 1}, {2, 6, 8, 10, 12}},
    // A period shorter than a frame: at most one tick per frame step, the rest follows.
    {"AtMostOneTickPerFrameStep", [] { return Timer(0.1, 0.05); }, 0, {}, {1, 2, 3, 4, 5}},
};

// The case name becomes the test name's suffix, so it must be unique within the table and stay
// alphanumeric.
INSTANTIATE_TEST_SUITE_P(Table, TimerTiming, ::testing::ValuesIn(kTimerCases),
                         [](const auto& param) { return std::string(param.param.name); });

TEST(Timer, OneShotCompletesAfterItsTick) {
    Clock clock;
    Recorder<std::uint64_t> once, periodic;
    Subscription s1 = Timer(0.2) | once.Sink();
    Subscription s2 = Interval(0.1) | periodic.Sink();
    clock.Steps(5);
    // The braces build a vector holding the single value 0, the one-shot's only tick; Frames(0)
    // would be an empty vector.
    EXPECT_EQ(once.values, Frames{0});
    EXPECT_EQ(once.completions, 1);
    EXPECT_EQ(periodic.values, (Frames{0, 1, 2, 3, 4}));  // tick indices
    EXPECT_EQ(periodic.completions, 0);
}

// The trap run of a dash: ticks from the start, ended by a timer of the run's length. The
// end timer is subscribed first, so it wins a tie with a tick.
TEST(Timer, TicksUntilAnEndTimer) {
    Clock clock;
    Timeline<std::uint64_t> ticks;
    Subscription s = Timer(0, 0.1) | TakeUntil(Timer(0.3)) | clock.Into(ticks);
    clock.Steps(6);
    // Pairs are frame, then value. At frame 3 both a tick and the end timer are due, and the end
    // runs first, so there is no {3, 3}.
    EXPECT_EQ(ticks, (Timeline<std::uint64_t>{{0, 0}, {1, 1}, {2, 2}}));
}

// ---- Delays ----------------------------------------------------------------------------

// Values are emitted after the frame step of their frame (as the physics step or late work
// of that frame would).
struct DelayCase {
    const char* name;
    std::function<Observable<char>(Observable<char>)> pipeline;
    // Must be sorted by frame: the test walks it with one cursor, and an entry for a frame already
    // passed would block the ones behind it.
    Timeline<char> input;
    std::vector<double> scales;
    Timeline<char> expected;
};

void PrintTo(const DelayCase& c, std::ostream* os) {
    *os << c.name;
}

class DelayTiming : public ::testing::TestWithParam<DelayCase> {};

TEST_P(DelayTiming, DeliversOnTheExpectedFrames) {
    const DelayCase& c = GetParam();
    Clock clock;
    Subject<char> source;
    Timeline<char> got;
    Subscription s = c.pipeline(source.AsObservable()) | clock.Into(got);
    std::size_t next = 0;
    // Thirteen steps, so inputs up to frame 12 are pushed and the clock ends at frame 13.
    for (int f = 0; f <= 12; ++f) {
        // Pushes this frame's values before stepping on, several in a row for a burst, so a value
        // at frame 3 arrives after whatever frame 3's step delivered.
        while (next < c.input.size() && c.input[next].first == clock.frame()) {
            source.OnNext(c.input[next++].second);
        }
        const std::size_t i = static_cast<std::size_t>(clock.frame());
        clock.timeScale = i < c.scales.size() ? c.scales[i] : 1.0;
        clock.Step();
    }
    EXPECT_EQ(got, c.expected);
}

const DelayCase kDelayCases[] = {
    {"DelayKeepsArrivalOrder",
     [](auto o) { return o | Delay(0.2); },
     {{1, 'a'}, {1, 'b'}, {2, 'c'}},
     {},
     {{3, 'a'}, {3, 'b'}, {4, 'c'}}},
    {"DelayBetweenFrames", [](auto o) { return o | Delay(0.15); }, {{1, 'a'}}, {}, {{3, 'a'}}},
    {"DelayPausedByTimeScaleZero",
     [](auto o) { return o | Delay(0.2); },
     {{1, 'a'}},
     {1, 1, 0, 0},
     {{5, 'a'}}},
    {"DelayFramesCountsFrames",
     [](auto o) { return o | DelayFrames(2); },
     {{1, 'a'}, {1, 'b'}, {3, 'c'}},
     {},
     {{3, 'a'}, {3, 'b'}, {5, 'c'}}},
    {"DelayFramesIgnoresTimeScale",
     [](auto o) { return o | DelayFrames(1); },
     {{1, 'a'}},
     {0, 0, 0},
     {{2, 'a'}}},
    {"ThrottleOneFrameKeepsTheLastOfABurst",
     [](auto o) { return o | ThrottleFrames(1); },
     {{1, 'a'}, {1, 'b'}, {3, 'c'}, {4, 'd'}, {4, 'e'}},
     {},
     {{2, 'b'}, {4, 'c'}, {5, 'e'}}},
    {"ThrottleNewerValuePostpones",
     [](auto o) { return o | ThrottleFrames(2); },
     {{1, 'a'}, {1, 'b'}, {3, 'c'}, {4, 'd'}, {4, 'e'}},
     {},
     {{3, 'b'}, {6, 'e'}}},
    {"FramesThenTime",
     [](auto o) { return o | DelayFrames(1) | Delay(0.2); },
     {{1, 'a'}},
     {},
     {{4, 'a'}}},
};

INSTANTIATE_TEST_SUITE_P(Table, DelayTiming, ::testing::ValuesIn(kDelayCases),
                         [](const auto& param) { return std::string(param.param.name); });

TEST(Delay, CompletionWaitsForPendingValuesErrorDoesNot) {
    Clock clock;
    Subject<int> a, b;
    Recorder<int> delayed, failed;
    Subscription s1 = a.AsObservable() | Delay(0.2) | delayed.Sink();
    Subscription s2 = b.AsObservable() | DelayFrames(1) | failed.Sink();
    a.OnNext(1);
    a.OnCompleted();
    b.OnNext(1);
    b.OnError(std::make_exception_ptr(std::runtime_error("x")));
    // No step has run yet. The completion is held behind the queued 1, while the error has already
    // passed through.
    EXPECT_EQ(delayed.completions, 0);
    EXPECT_TRUE(failed.Errored());
    clock.Steps(3);
    EXPECT_EQ(delayed.values, std::vector<int>{1});
    EXPECT_EQ(delayed.completions, 1);
    // The 1 queued for frame 1 was discarded by the error and must not turn up after it.
    EXPECT_TRUE(failed.values.empty());
}

TEST(ThrottleFrames, CompletionDeliversTheHeldValueAtOnce) {
    Clock clock;
    Subject<int> source;
    Recorder<int> rec;
    Subscription s = source.AsObservable() | ThrottleFrames(3) | rec.Sink();
    source.OnNext(1);
    source.OnNext(2);
    source.OnCompleted();
    EXPECT_EQ(rec.values, std::vector<int>{2});
    EXPECT_EQ(rec.completions, 1);
    // Steps past the frame where the throttle would have delivered 2, to show that the flush on
    // completion does not leave a second delivery behind.
    clock.Steps(4);
    EXPECT_EQ(rec.values, std::vector<int>{2});
}

// A destroyed car's replacement waits a second; leaving the match drops a waiting one.
TEST(TakeUntil, DropsValuesStillWaitingInDelaysUpstream) {
    for (const bool byFrames : {false, true}) {
        SCOPED_TRACE(byFrames ? "DelayFrames" : "Delay");
        Clock clock;
        Subject<Unit> disabled;
        // Replays the 2 as soon as TakeUntil subscribes. The filter below has to swallow it, or
        // the pipeline would end before a value ever entered the delay.
        ReplaySubject<int> destination;
        destination.OnNext(2);  // in a match
        // Both variants wait ten frames. TakeUntil comes after the delay because a completion
        // entering Delay waits for pending values, so ending the source side would still let the
        // waiting spawn through.
        auto delayed = byFrames ? disabled.AsObservable() | DelayFrames(10)
                                : disabled.AsObservable() | Delay(1.0);
        int spawned = 0;
        Subscription s =
            delayed | TakeUntil(destination.AsObservable() | Filter([](int d) { return d != 2; })) |
            Subscribe([&] { ++spawned; });
        clock.Step();
        disabled.OnNext(Unit{});
        clock.Steps(3);
        destination.OnNext(3);  // the match ends before the delay is over
        // The value was pushed at frame 1 and would be due at 11. This runs to frame 24, so a
        // surviving entry would show.
        clock.Steps(20);
        EXPECT_EQ(spawned, 0);
        // Ending downstream also has to unsubscribe through the delay from the source.
        EXPECT_FALSE(disabled.HasObservers());
    }
}

// ---- The frame step ------------------------------------------------------------------

TEST(Scheduler, FrameStepRunsEveryFrameThenTimersThenFrameDelays) {
    Clock clock;
    Subject<int> source;
    std::vector<std::string> log;
    // Subscribed in the reverse of the order they run in.
    Subscription frames = source.AsObservable() | DelayFrames(2) |
                          Subscribe([&](int) { log.push_back("frame-delay"); });
    // Timers run by due time, and equal due times by subscription order. The 0.15 s one falls
    // between frames 1 and 2, so all three fire in frame 2.
    Subscription later = Timer(0.2) | Subscribe([&] { log.push_back("timer-0.2"); });
    Subscription sooner = Timer(0.15) | Subscribe([&] { log.push_back("timer-0.15"); });
    Subscription same = Timer(0.2) | Subscribe([&] { log.push_back("timer-0.2-second"); });
    Subscription every = EveryFrame() | Filter([](std::uint64_t f) { return f == 2; }) |
                         Subscribe([&] { log.push_back("every-frame"); });
    // Pushed at frame 0, so the two-frame delay is also due in frame 2 and every phase has work in
    // the same step.
    source.OnNext(0);
    clock.Steps(2);
    EXPECT_EQ(log, (std::vector<std::string>{"every-frame", "timer-0.15", "timer-0.2",
                                             "timer-0.2-second", "frame-delay"}));
}

TEST(Scheduler, EveryFrameFollowsSubscriptionAndDisposalRulesOfEmissions) {
    Clock clock;
    Timeline<std::uint64_t> first, late;
    // Lives outside the callback because destroying a Subscription ends it; a local one would be
    // gone before frame 2.
    Subscription lateSub;
    Subscription a = EveryFrame() | Subscribe([&](std::uint64_t f) {
                         first.emplace_back(clock.frame(), f);
                         if (f == 1) {
                             lateSub = EveryFrame() | clock.Into(late);
                         }
                     });
    Subscription b = EveryFrame() | Subscribe([&](std::uint64_t f) {
                         if (f == 3) {
                             a.Dispose();
                             lateSub.Dispose();  // later in this same emission: gets no frame 3
                         }
                     });
    clock.Steps(4);
    // The first observer runs before the one that disposes it, so it still records frame 3. The
    // late one subscribes during frame 1's emission and therefore starts at 2.
    EXPECT_EQ(first, (Timeline<std::uint64_t>{{1, 1}, {2, 2}, {3, 3}}));
    EXPECT_EQ(late, (Timeline<std::uint64_t>{{2, 2}}));
    EXPECT_EQ(clock.scheduler().EveryFrameObservers(), 1u);
}

// An item queued while its own phase runs waits for the next frame step, even when due; one
// queued for a later phase of the same step runs in it.
TEST(Scheduler, ItemQueuedDuringItsOwnPhaseWaitsForTheNextFrameStep) {
    Clock clock;
    Timeline<int> got;
    Subscription zeroDelay, zeroFrames;
    Subscription s = Timer(0.1) | Subscribe([&] {
                         zeroDelay = Return(1) | Delay(0) | clock.Into(got);
                         zeroFrames = Return(2) | DelayFrames(0) | clock.Into(got);
                     });
    clock.Steps(3);
    // The timer fires in frame 1. The frame-delay phase is still to come, so 2 arrives in that
    // step, while the zero time delay joins the phase already running and waits for frame 2.
    EXPECT_EQ(got, (Timeline<int>{{1, 2}, {2, 1}}));
}

// The spawner's wave: take-while below N, one frame, then the spawn rate.
TEST(Scheduler, FeedbackLoopThroughFrameAndTimeDelays) {
    Clock clock;
    ReactiveProperty<int> spawned(0);
    Frames spawnFrames;
    bool done = false;
    Subscription s = spawned | TakeWhile([](int n) { return n < 3; }) | DelayFrames(1) |
                     Delay(0.2) |
                     Subscribe(
                         [&] {
                             spawnFrames.push_back(clock.frame());
                             // Setting the property emits again from inside the timer phase and
                             // starts the next round: one frame plus 0.2 s, so spawns are three
                             // frames apart, at 3, 6 and 9. Setting 3 fails the take-while, which
                             // completes the pipeline instead of queueing a fourth.
                             spawned = spawned.Value() + 1;
                         },
                         [&] { done = true; });
    clock.Steps(15);
    EXPECT_EQ(spawnFrames, (Frames{3, 6, 9}));
    EXPECT_EQ(spawned.Value(), 3);
    EXPECT_TRUE(done);
}

TEST(Scheduler, CancelledEntriesDoNotPileUp) {
    Clock clock;
    Subject<int> source;
    // Both subscriptions die at the end of each pass, leaving two cancelled entries that no step
    // ever reaches. Without compaction 20000 would remain; the limit below leaves room for some
    // not yet removed.
    for (int i = 0; i < 10000; ++i) {
        Subscription t = Timer(1000.0) | Subscribe([] {});
        Subscription d = source.AsObservable() | DelayFrames(1000) | Subscribe([](int) {});
        source.OnNext(i);
    }
    EXPECT_LT(clock.scheduler().QueuedTimeEntries() + clock.scheduler().QueuedFrameEntries(), 300u);
    // Entries still alive survive compaction and run.
    int fired = 0;
    Subscription keep = Timer(0.1) | Subscribe([&] { ++fired; });
    // Surrounds the live timer with cancelled ones, so removing them must not lose it or disturb
    // its due time.
    for (int i = 0; i < 1000; ++i) {
        Subscription t = Timer(5.0) | Subscribe([] {});
    }
    clock.Steps(2);
    EXPECT_EQ(fired, 1);
}

TEST(Scheduler, SubscribingATimeOperatorWithoutACurrentSchedulerFailsClearly) {
    AssertThrows asserts;
    // A scheduler left current by an earlier test would make the subscription succeed, so stop
    // here in that case.
    ASSERT_EQ(Scheduler::CurrentOrNull(), nullptr);
    try {
        Subscription s = Timer(1.0) | Subscribe([] {});
        FAIL() << "expected the check to fail";
    } catch (const std::logic_error& e) {
        EXPECT_NE(std::string(e.what()).find("MakeCurrent"), std::string::npos);
    }
}

TEST(Scheduler, CurrentScopeRestoresThePreviousScheduler) {
    Scheduler outer;
    Scheduler::CurrentScope a(outer);
    {
        Scheduler inner;
        // Destroyed before inner, being declared after it, so the current pointer goes back to
        // outer while inner still exists.
        Scheduler::CurrentScope b(inner);
        EXPECT_EQ(&Scheduler::Current(), &inner);
    }
    EXPECT_EQ(&Scheduler::Current(), &outer);
}

TEST(Scheduler, PipelinesMayOutliveTheirScheduler) {
    Subscription pending;
    Subscription throttled;
    Subject<int> source;
    {
        Clock clock;
        pending = source.AsObservable() | Delay(1.0) | Subscribe([](int) {});
        throttled = source.AsObservable() | ThrottleFrames(1) | Subscribe([](int) {});
        // Leaves an entry queued in both operators when the clock goes away, so the later Dispose
        // calls have to cope with a scheduler that no longer exists.
        source.OnNext(1);
    }
    pending.Dispose();
    throttled.Dispose();
    EXPECT_FALSE(source.HasObservers());
}

}  // namespace
}  // namespace arena::rx
