/*
 * Drives each operator by hand and compares what comes out, when it completes and which sources it
 * still observes. Operators with one input share a table and a parameterized test, while those
 * that join several streams get a test per rule. Subjects serve as sources because they emit
 * inside OnNext, so results can be checked right after each call without a scheduler. A Recorder
 * at the end of a pipeline collects values, completions and the error. HasObservers on the source
 * then shows whether an early end also released the subscription upstream.
 */
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/rx/rx.h"
#include "platform/rx/rx_test_support.h"

namespace arena::rx {
namespace {

using testing::Recorder;

// Builds the exception pointer without a throw at the call site.
std::exception_ptr Boom(const char* what = "boom") {
    return std::make_exception_ptr(std::runtime_error(what));
}

// ---- One-input operators: one table, input values in, values out, then completion ------

struct PipeCase {
    const char* name;
    // The std::function and the Observable<int> result hide each operator's own type, so that
    // different pipelines fit into one table. The entries can therefore be generic lambdas.
    std::function<Observable<int>(Observable<int>)> pipeline;
    std::vector<int> input;
    std::vector<int> expected;
    bool completesEarly;  // completes before the source does
};

// GoogleTest finds this overload by argument type and prints the case name in failure messages
// instead of the raw bytes of the struct.
void PrintTo(const PipeCase& c, std::ostream* os) {
    *os << c.name;
}

class OneInputOperator : public ::testing::TestWithParam<PipeCase> {};

TEST_P(OneInputOperator, TransformsTheInputTimeline) {
    const PipeCase& c = GetParam();
    Subject<int> source;
    Recorder<int> rec;
    // Must come before the input loop, since a Subject does not keep values for later subscribers.
    Subscription s = c.pipeline(source.AsObservable()) | rec.Sink();
    for (int v : c.input) {
        source.OnNext(v);
    }
    EXPECT_EQ(rec.values, c.expected);
    EXPECT_EQ(rec.completions, c.completesEarly ? 1 : 0);
    EXPECT_EQ(source.HasObservers(), !c.completesEarly);  // an early end lets go of the source
    // Checks two things at once: a pipeline still running must pass this completion on, and one
    // that ended early must not report a second one.
    source.OnCompleted();
    EXPECT_EQ(rec.completions, 1);
}

// The inputs run on past the deciding value on purpose. In TakeWhile, {1, 2, 3, 1} ends at 3, so
// the last 1 must stay out although it satisfies the predicate. FirstWithoutMatch shows that First
// does not complete by itself while nothing matches.
const PipeCase kPipeCases[] = {
    {"Filter",
     [](auto o) { return o | Filter([](int v) { return v % 2 == 0; }); },
     {1, 2, 3, 4},
     {2, 4},
     false},
    {"Map", [](auto o) { return o | Map([](int v) { return v * 10; }); }, {1, 2}, {10, 20}, false},
    {"MapToOtherType",
     [](auto o) {
         // The element type changes to string in the middle and back again: 50 becomes "50" and
         // then its length, 2.
         return o | Map([](int v) { return std::to_string(v); }) |
                Map([](const std::string& s) { return static_cast<int>(s.size()); });
     },
     {5, 50, 500},
     {1, 2, 3},
     false},
    {"First", [](auto o) { return o | First(); }, {7, 8}, {7}, true},
    {"FirstMatching",
     [](auto o) { return o | First([](int v) { return v > 7; }); },
     {7, 8, 9},
     {8},
     true},
    {"TakeWhile",
     [](auto o) { return o | TakeWhile([](int v) { return v < 3; }); },
     {1, 2, 3, 1},
     {1, 2},
     true},
    {"Take", [](auto o) { return o | Take(2); }, {1, 2, 3}, {1, 2}, true},
    {"Skip", [](auto o) { return o | Skip(2); }, {1, 2, 3, 4}, {3, 4}, false},
    {"FirstWithoutMatch",
     [](auto o) { return o | First([](int v) { return v > 100; }); },
     {1, 2},
     {},
     false},
};

// The case names become part of the test names, so they have to be unique and made of letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(Table, OneInputOperator, ::testing::ValuesIn(kPipeCases),
                         [](const auto& param) { return std::string(param.param.name); });

TEST(Operators, DoRunsItsSideEffectBeforePassingTheValueOn) {
    Subject<int> source;
    std::vector<std::string> log;
    Subscription s = source.AsObservable() |
                     Do([&](int v) { log.push_back("do" + std::to_string(v)); }) |
                     Subscribe([&](int v) { log.push_back("got" + std::to_string(v)); });
    source.OnNext(1);
    EXPECT_EQ(log, (std::vector<std::string>{"do1", "got1"}));
}

TEST(Operators, UnitStreamsTakeFunctionsWithoutArguments) {
    int count = 0;
    // Just() without an argument carries a Unit, which the functions may leave out of their
    // parameter list. This line adds 5, and the next adds 1 in Do and 1 in the subscriber, giving
    // 7.
    Subscription s = Just() | Map([] { return 5; }) | Subscribe([&](int v) { count += v; });
    Subscription t = Just() | Do([&] { ++count; }) | Subscribe([&] { ++count; });
    EXPECT_EQ(count, 7);
}

TEST(Operators, TakeZeroCompletesWithoutSubscribing) {
    Recorder<std::uint64_t> rec;
    bool subscribed = false;
    // Just emits inside the subscribe call, so the flag would be set at once if Take(0) subscribed
    // to its source.
    auto source = Just() | Do([&] { subscribed = true; }) | Map([] { return std::uint64_t{1}; });
    Subscription s = source | Take(0) | rec.Sink();
    EXPECT_FALSE(subscribed);
    EXPECT_TRUE(rec.values.empty());
    EXPECT_EQ(rec.completions, 1);
}

// A user function that throws ends the pipeline with that error, and only that pipeline.
TEST(Operators, ExceptionInUserFunctionBecomesOnErrorDownstream) {
    using Make = std::function<Observable<int>(Observable<int>)>;
    // Each message carries the value that caused the throw, which lets the loop below tell the
    // first failure from a later one.
    const std::pair<const char*, Make> cases[] = {
        {"Map",
         [](auto o) {
             return o |
                    Map([](int v) -> int { throw std::runtime_error("map" + std::to_string(v)); });
         }},
        {"Filter",
         [](auto o) {
             return o | Filter([](int v) -> bool {
                        throw std::runtime_error("filter" + std::to_string(v));
                    });
         }},
        {"Do",
         [](auto o) {
             return o | Do([](int v) { throw std::runtime_error("do" + std::to_string(v)); });
         }},
        {"TakeWhile",
         [](auto o) {
             return o | TakeWhile([](int v) -> bool {
                        throw std::runtime_error("takewhile" + std::to_string(v));
                    });
         }},
    };
    for (const auto& [name, make] : cases) {
        SCOPED_TRACE(name);
        Subject<int> source;
        Recorder<int> failing;
        Recorder<int> bystander;
        Subscription s1 = make(source.AsObservable()) | failing.Sink();
        // Subscribed after the failing pipeline, so it gets 1 only if the emission carries on past
        // the exception.
        Subscription s2 = source.AsObservable() | bystander.Sink();
        source.OnNext(1);
        // The failed pipeline must not call its function again. If it did, the recorder would
        // overwrite its error with one that names 2, and the search for '1' would fail.
        source.OnNext(2);
        ASSERT_TRUE(failing.Errored());
        EXPECT_NE(failing.ErrorMessage().find('1'), std::string::npos);
        EXPECT_TRUE(failing.values.empty());
        EXPECT_EQ(bystander.values, (std::vector<int>{1, 2}));
    }
}

TEST(Operators, ErrorsPassThroughEveryOperator) {
    Subject<int> a;
    Subject<int> b;
    Subject<Observable<int>> outer;
    // Stored as functions so that nothing is subscribed until the loop runs. Each pipeline depends
    // on `a` for the error, while `b` stays open to show that one failing input is enough.
    const std::vector<std::function<Observable<int>()>> pipelines = {
        [&] {
            return a.AsObservable() | Filter([](int) { return true; }) |
                   Map([](int v) { return v; });
        },
        [&] { return a.AsObservable() | Skip(0) | TakeWhile([](int) { return true; }) | First(); },
        [&] { return Merge(a.AsObservable(), b.AsObservable()); },
        [&] { return a.AsObservable() | TakeUntil(b.AsObservable()); },
        [&] { return outer.AsObservable() | SwitchToLatest(); },
        [&] {
            return CombineLatest(std::vector{a.AsObservable(), b.AsObservable()}) |
                   Map([](const std::vector<int>& v) { return v[0]; });
        },
    };
    // Given its full size at once, because Sink captures the recorder's address. Growing the
    // vector later would move the recorders and leave those pointers dangling.
    std::vector<Recorder<int>> recs(pipelines.size());
    std::vector<Subscription> subs;
    for (std::size_t i = 0; i < pipelines.size(); ++i) {
        subs.push_back(pipelines[i]() | recs[i].Sink());
    }
    // SwitchToLatest listens to `a` only once the outer stream has handed it over, so this has to
    // precede the error.
    outer.OnNext(a.AsObservable());
    a.OnError(Boom());
    for (std::size_t i = 0; i < recs.size(); ++i) {
        EXPECT_TRUE(recs[i].Errored()) << "pipeline " << i;
    }
}

TEST(Operators, ThrowEmptyNeverAndReturn) {
    Recorder<int> thrown, empty, never, returned;
    Subscription s1 = Throw<int>(Boom()) | thrown.Sink();
    Subscription s2 = Empty<int>() | empty.Sink();
    Subscription s3 = Never<int>() | never.Sink();
    Subscription s4 = Return(4) | returned.Sink();
    EXPECT_TRUE(thrown.Errored());
    EXPECT_EQ(empty.completions, 1);
    // One sum covers both kinds of event: neither a value nor a completion may have arrived.
    EXPECT_EQ(never.completions + static_cast<int>(never.values.size()), 0);
    EXPECT_EQ(returned.values, std::vector<int>{4});
    EXPECT_EQ(returned.completions, 1);
}

// ---- Merge ---------------------------------------------------------------------------

TEST(Merge, InterleavesValuesAndCompletesWhenAllHaveCompleted) {
    Subject<int> a, b, c;
    Recorder<int> rec;
    Subscription s = Merge(a.AsObservable(), b.AsObservable(), c.AsObservable()) | rec.Sink();
    a.OnNext(1);
    b.OnNext(2);
    // With `a` and later `b` finished, the merged stream must stay open for `c`, so 4 still gets
    // through.
    a.OnCompleted();
    c.OnNext(3);
    b.OnCompleted();
    EXPECT_EQ(rec.completions, 0);
    c.OnNext(4);
    c.OnCompleted();
    EXPECT_EQ(rec.values, (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(rec.completions, 1);
}

TEST(Merge, FirstOfMergeDisposesAllSources) {
    Subject<Unit> timer, disabled;
    int fired = 0;
    Subscription s = Merge(timer.AsObservable(), disabled.AsObservable()) | First() |
                     Subscribe([&] { ++fired; });
    // One value from either source satisfies First, and its completion has to release both. The
    // following timer signal therefore finds no observer, and `fired` stays at 1.
    disabled.OnNext(Unit{});
    timer.OnNext(Unit{});
    EXPECT_EQ(fired, 1);
    EXPECT_FALSE(timer.HasObservers());
    EXPECT_FALSE(disabled.HasObservers());
}

TEST(Merge, EmptyListCompletesAtOnce) {
    Recorder<int> rec;
    // With no source there is nobody to report completion later, so it has to come from the
    // subscribe call itself.
    Subscription s = Merge(std::vector<Observable<int>>{}) | rec.Sink();
    EXPECT_EQ(rec.completions, 1);
}

// ---- CombineLatest -------------------------------------------------------------------

TEST(CombineLatest, EmitsOnceAllHaveEmittedThenOnEveryValue) {
    Subject<int> a, b, c;
    Recorder<std::vector<int>> rec;
    Subscription s =
        CombineLatest(std::vector{a.AsObservable(), b.AsObservable(), c.AsObservable()}) |
        rec.Sink();
    // (stream, value) in; lists out.
    const std::pair<int, int> input[] = {{0, 1}, {1, 2}, {0, 3}, {2, 4}, {1, 5}, {2, 6}};
    Subject<int>* streams[] = {&a, &b, &c};
    for (auto [stream, value] : input) {
        streams[stream]->OnNext(value);
    }
    // Nothing comes out until the third stream emits 4. By then 3 has replaced the first stream's
    // 1, so the first list is {3, 2, 4}, and 5 and 6 each change one slot after that.
    EXPECT_EQ(rec.values, (std::vector<std::vector<int>>{{3, 2, 4}, {3, 5, 4}, {3, 5, 6}}));
}

TEST(CombineLatest, StreamsWithCurrentValuesEmitOnceAtSubscription) {
    ReactiveProperty<int> x(1), y(2);
    Recorder<std::vector<int>> rec;
    Subscription s = CombineLatest(std::vector{x.AsObservable(), y.AsObservable()}) | rec.Sink();
    // Subscribing to x alone yields no list, and y's current value completes the set, so there is
    // one list and not two. The assertion also protects the later back() call from an empty
    // vector.
    ASSERT_EQ(rec.values, (std::vector<std::vector<int>>{{1, 2}}));
    y = 3;
    EXPECT_EQ(rec.values.back(), (std::vector<int>{1, 3}));
}

TEST(CombineLatest, Completion) {
    {
        SCOPED_TRACE("all complete after emitting");
        Subject<int> a, b;
        Recorder<std::vector<int>> rec;
        Subscription s =
            CombineLatest(std::vector{a.AsObservable(), b.AsObservable()}) | rec.Sink();
        a.OnNext(1);
        b.OnNext(2);
        a.OnCompleted();
        b.OnNext(3);  // a's last value still counts
        EXPECT_EQ(rec.completions, 0);
        b.OnCompleted();
        EXPECT_EQ(rec.values.back(), (std::vector<int>{1, 3}));
        EXPECT_EQ(rec.completions, 1);
    }
    {
        SCOPED_TRACE("one completes without a value");
        Subject<int> a, b;
        Recorder<std::vector<int>> rec;
        Subscription s =
            CombineLatest(std::vector{a.AsObservable(), b.AsObservable()}) | rec.Sink();
        a.OnNext(1);
        // Without a value from `b` no list can ever be formed, so the result completes at once and
        // lets go of `a`, although `a` is still running.
        b.OnCompleted();
        EXPECT_EQ(rec.completions, 1);
        EXPECT_FALSE(a.HasObservers());
    }
}

// ---- SwitchToLatest ------------------------------------------------------------------

TEST(SwitchToLatest, EachInnerStreamReplacesThePreviousSubscription) {
    Subject<int> inner1, inner2;
    Subject<Observable<int>> outer;
    Recorder<int> rec;
    Subscription s = outer.AsObservable() | SwitchToLatest() | rec.Sink();
    outer.OnNext(inner1.AsObservable());
    inner1.OnNext(1);
    outer.OnNext(inner2.AsObservable());
    inner1.OnNext(2);  // replaced: dropped
    inner2.OnNext(3);
    EXPECT_EQ(rec.values, (std::vector<int>{1, 3}));
    // Dropping stale values would not be enough: the replaced stream must also lose its observer.
    EXPECT_FALSE(inner1.HasObservers());
}

TEST(SwitchToLatest, CompletesWhenOuterAndCurrentInnerHaveCompleted) {
    Subject<int> inner1, inner2;
    Subject<Observable<int>> outer;
    Recorder<int> rec;
    Subscription s = outer.AsObservable() | SwitchToLatest() | rec.Sink();
    outer.OnNext(inner1.AsObservable());
    outer.OnNext(inner2.AsObservable());
    // After this the result depends on the current inner stream alone. The completion of `inner1`
    // must not be mistaken for it, since `inner2` has already taken its place.
    outer.OnCompleted();
    inner1.OnCompleted();  // not the current one
    EXPECT_EQ(rec.completions, 0);
    inner2.OnCompleted();
    EXPECT_EQ(rec.completions, 1);
}

TEST(SwitchToLatest, WithFunctionMapsEachValueToItsInnerStream) {
    // A registry entry that leaves when its object's destroy signal fires.
    Subject<Unit> destroyed;
    std::vector<std::string> log;
    // Just emits and completes while subscribing, so "added" is logged at once and the outer
    // stream is already over. The inner stream then decides when "done" comes.
    Subscription s = Just() | Do([&] { log.push_back("added"); }) |
                     SwitchToLatest([&] { return destroyed.AsObservable(); }) |
                     Subscribe([&] { log.push_back("removed"); }, [&] { log.push_back("done"); });
    EXPECT_EQ(log, std::vector<std::string>{"added"});
    destroyed.OnNext(Unit{});
    destroyed.OnCompleted();
    EXPECT_EQ(log, (std::vector<std::string>{"added", "removed", "done"}));
}

TEST(SwitchToLatest, NewInnerFromInsideTheCurrentInnersEmission) {
    Subject<int> inner1;
    ReactiveProperty<int> inner2(20);
    Subject<Observable<int>> outer;
    std::vector<int> got;
    Subscription s = outer.AsObservable() | SwitchToLatest() | Subscribe([&](int v) {
                         got.push_back(v);
                         if (v == 1) {
                             // Replaces `inner1` while it is still delivering 1. The property
                             // hands over its current value inside this nested call, so 20 arrives
                             // before the outer OnNext returns, and the later 2 is dropped.
                             outer.OnNext(inner2.AsObservable());
                         }
                     });
    outer.OnNext(inner1.AsObservable());
    inner1.OnNext(1);
    inner1.OnNext(2);
    EXPECT_EQ(got, (std::vector<int>{1, 20}));
}

// ---- TakeUntil -----------------------------------------------------------------------

TEST(TakeUntil, PassesValuesUntilTheOtherStreamEmits) {
    Subject<int> source;
    Subject<std::string> stop;
    Recorder<int> rec;
    Subscription s = source.AsObservable() | TakeUntil(stop.AsObservable()) | rec.Sink();
    source.OnNext(1);
    // The stop stream has another element type, and what it emits is not passed on. Its first
    // value completes the result and releases both streams.
    stop.OnNext("now");
    source.OnNext(2);
    EXPECT_EQ(rec.values, std::vector<int>{1});
    EXPECT_EQ(rec.completions, 1);
    EXPECT_FALSE(source.HasObservers());
    EXPECT_FALSE(stop.HasObservers());
}

TEST(TakeUntil, OtherThatCompletesSilentlyChangesNothing) {
    Subject<int> source;
    Subject<int> stop;
    Recorder<int> rec;
    Subscription s = source.AsObservable() | TakeUntil(stop.AsObservable()) | rec.Sink();
    // Only a value stops the source. A stop stream that completes without one leaves the pipeline
    // running.
    stop.OnCompleted();
    source.OnNext(1);
    EXPECT_EQ(rec.values, std::vector<int>{1});
    EXPECT_EQ(rec.completions, 0);
}

TEST(TakeUntil, ReplayedStopSignalEndsAtOnceWithoutSubscribingTheSource) {
    ReplaySubject<int> transitions;
    transitions.OnNext(2);
    ReactiveProperty<int> source(5);
    Recorder<int> staying, ending;
    // Ends on a transition whose destination is not 2: the replayed 2 does not end it.
    Subscription s1 = source |
                      TakeUntil(transitions.AsObservable() | Filter([](int d) { return d != 2; })) |
                      staying.Sink();
    // The stop stream has to be subscribed before the source: its replayed 2 ends the pipeline
    // during subscription, so the property's current 5 never gets through. In `s1` the filter
    // holds the same 2 back, and 5 arrives.
    Subscription s2 = source | TakeUntil(transitions.AsObservable()) | ending.Sink();
    EXPECT_EQ(staying.values, std::vector<int>{5});
    EXPECT_TRUE(ending.values.empty());
    EXPECT_EQ(ending.completions, 1);
    transitions.OnNext(3);
    EXPECT_EQ(staying.completions, 1);
}

}  // namespace
}  // namespace arena::rx
