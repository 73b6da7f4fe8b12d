/*
 * Checks the stream sources (Subject, ReplaySubject, ReactiveProperty and ReactiveCollection) and
 * the handles and bags that end subscriptions. Delivery happens inside the emitting call, so a
 * callback may emit, subscribe, dispose or complete while an emission is still running. Many tests
 * pin down the order that results, usually by logging from two or more subscribers into one list.
 * Handles are kept in named variables because destroying one ends its pipeline.
 */
#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/rx/rx.h"
#include "platform/rx/rx_test_support.h"

namespace arena::rx {
namespace {

using testing::Recorder;

TEST(Subject, DeliversToCurrentSubscribersInSubscriptionOrder) {
    Subject<int> subject;
    std::vector<std::string> log;
    // A plain Subject keeps nothing, so this 0 must not turn up in the log.
    subject.OnNext(0);  // nobody listens yet
    Subscription a =
        subject.AsObservable() | Subscribe([&](int v) { log.push_back("a" + std::to_string(v)); });
    Subscription b =
        subject.AsObservable() | Subscribe([&](int v) { log.push_back("b" + std::to_string(v)); });
    subject.OnNext(1);
    a.Dispose();
    subject.OnNext(2);
    EXPECT_EQ(log, (std::vector<std::string>{"a1", "b1", "b2"}));
}

TEST(Subject, SubscriptionMadeDuringEmissionGetsOnlyLaterValues) {
    Subject<int> subject;
    std::vector<int> late;
    // Lives outside the callback, since a local handle would end the new pipeline as soon as the
    // callback returned.
    Subscription inner;
    Subscription outer =
        subject.AsObservable() | Subscribe([&](int v) {
            if (v == 1) {
                // Subscribes in the middle of the emission of 1. The new subscriber must not be
                // reached by that same emission, so its first value is 2.
                inner = subject.AsObservable() | Subscribe([&](int w) { late.push_back(w); });
            }
        });
    subject.OnNext(1);
    subject.OnNext(2);
    subject.OnNext(3);
    EXPECT_EQ(late, (std::vector<int>{2, 3}));
}

// Three subscribers; during value 1 the first disposes the one named by `victim`.
struct DisposeCase {
    const char* name;
    int victim;  // 0: itself, 1: the next one, 2: the last one
    std::vector<std::string> expected;
};

// Makes GoogleTest print the case name for a failing parameter instead of its bytes.
void PrintTo(const DisposeCase& c, std::ostream* os) {
    *os << c.name;
}

class DisposeDuringEmission : public ::testing::TestWithParam<DisposeCase> {};

TEST_P(DisposeDuringEmission, DisposedSubscriberGetsNothingMoreNotEvenTheCurrentValue) {
    const DisposeCase& c = GetParam();
    Subject<int> subject;
    std::vector<std::string> log;
    Subscription subs[3];
    for (int i = 0; i < 3; ++i) {
        // The callback refers to the whole array and not to its own handle. All three handles are
        // assigned by the time value 1 is emitted, so any of them can be the victim.
        subs[i] = subject.AsObservable() | Subscribe([&, i](int v) {
                      log.push_back(std::to_string(i) + ":" + std::to_string(v));
                      if (i == 0 && v == 1) {
                          // In the "self" case this ends the pipeline whose callback is running,
                          // and the next line still reads the captures. The closure therefore has
                          // to stay alive until the call returns.
                          subs[c.victim].Dispose();
                          subs[c.victim].Dispose();  // twice is harmless
                      }
                  });
    }
    subject.OnNext(1);
    subject.OnNext(2);
    EXPECT_EQ(log, c.expected);
    // Whichever victim is chosen, two subscribers remain.
    EXPECT_EQ(subject.HasObservers(), true);
}

// In "self", subscriber 0 has already logged 0:1 and misses only value 2. In "next" and "last" the
// victim has not been reached yet, so it misses value 1 as well.
INSTANTIATE_TEST_SUITE_P(
    Cases, DisposeDuringEmission,
    ::testing::Values(DisposeCase{"self", 0, {"0:1", "1:1", "2:1", "1:2", "2:2"}},
                      DisposeCase{"next", 1, {"0:1", "2:1", "0:2", "2:2"}},
                      DisposeCase{"last", 2, {"0:1", "1:1", "0:2", "1:2"}}),
    [](const auto& param) { return std::string(param.param.name); });

TEST(Subject, NestedEmissionReachesEverySubscriberBeforeTheOuterOneGoesOn) {
    Subject<int> subject;
    std::vector<std::string> log;
    Subscription a = subject.AsObservable() | Subscribe([&](int v) {
                         log.push_back("a" + std::to_string(v));
                         if (v == 1) {
                             // Runs a complete emission of 2 inside that of 1. The second
                             // subscriber therefore sees 2 before 1, an order that subscribers
                             // must be able to cope with when an earlier one emits again.
                             subject.OnNext(2);
                         }
                     });
    Subscription b =
        subject.AsObservable() | Subscribe([&](int v) { log.push_back("b" + std::to_string(v)); });
    subject.OnNext(1);
    EXPECT_EQ(log, (std::vector<std::string>{"a1", "a2", "b2", "b1"}));
}

TEST(Subject, TerminalEventEndsDeliveryAndReachesLateSubscribers) {
    for (const bool withError : {false, true}) {
        SCOPED_TRACE(withError ? "error" : "completion");
        Subject<int> subject;
        Recorder<int> early;
        Recorder<int> late;
        Subscription s1 = subject.AsObservable() | early.Sink();
        subject.OnNext(1);
        if (withError) {
            subject.OnError(std::make_exception_ptr(std::runtime_error("boom")));
        } else {
            subject.OnCompleted();
        }
        // Neither this value nor the completion after it may have an effect, because the first
        // terminal event is final. In the error round, a completion that got through would break
        // the expected count of 0.
        subject.OnNext(2);
        subject.OnCompleted();
        Subscription s2 = subject.AsObservable() | late.Sink();

        EXPECT_EQ(early.values, std::vector<int>{1});
        EXPECT_TRUE(late.values.empty());
        // In the completion round each recorder gets one completion: the early one at the event,
        // the late one while subscribing. In the error round both hold an error instead.
        EXPECT_EQ(early.completions + late.completions, withError ? 0 : 2);
        EXPECT_EQ(early.Errored() && late.Errored(), withError);
        EXPECT_FALSE(subject.HasObservers());
    }
}

TEST(Subject, CompletionDuringEmissionStopsTheValueUnderWay) {
    Subject<int> subject;
    Recorder<int> second;
    // Completes the subject before the second subscriber has been given the value 1. That
    // subscriber must see only the completion, since no value may follow the end.
    Subscription first = subject.AsObservable() | Subscribe([&](int) { subject.OnCompleted(); });
    Subscription s = subject.AsObservable() | second.Sink();
    subject.OnNext(1);
    EXPECT_TRUE(second.values.empty());
    EXPECT_EQ(second.completions, 1);
}

TEST(Subject, DestroyedSubjectLeavesItsStreamSilent) {
    // The optional allows the subject to be destroyed at a chosen point while the stream taken
    // from it lives on.
    std::optional<Subject<int>> subject(std::in_place);
    Observable<int> stream = subject->AsObservable();
    Recorder<int> before;
    Subscription s1 = stream | before.Sink();
    // Destruction is not an end event: neither the earlier nor the later subscriber hears a
    // completion.
    subject.reset();
    Recorder<int> after;
    Subscription s2 = stream | after.Sink();
    s1.Dispose();  // the handle outlives the subject safely
    EXPECT_EQ(before.completions + after.completions, 0);
    EXPECT_TRUE(after.values.empty());
}

TEST(Subject, UnhandledErrorEndsThePipelineAndGoesToTheHook) {
    static int reported = 0;
    const UnhandledErrorHook previous =
        SetUnhandledErrorHook([](std::exception_ptr) { ++reported; });
    Subject<int> subject;
    std::vector<int> got;
    // The throw happens in Map, above a subscriber without an error handler, so the error has
    // nowhere to go but the hook.
    Subscription failing = subject.AsObservable() | Map([](int v) -> int {
                               if (v == 2) {
                                   throw std::runtime_error("no owner");
                               }
                               return v;
                           }) |
                           Subscribe([&](int v) { got.push_back(v); });
    Subscription other = subject.AsObservable() | Subscribe([&](int v) { got.push_back(10 * v); });
    for (int v : {1, 2, 3}) {
        subject.OnNext(v);  // the emitter sees no exception
    }
    SetUnhandledErrorHook(previous);
    // Value 1 gives 1 and 10. Value 2 fails in the first pipeline, so only 20 arrives, and 3 gives
    // only 30 because that pipeline has ended.
    EXPECT_EQ(got, (std::vector<int>{1, 10, 20, 30}));
    EXPECT_EQ(reported, 1);
}

// ---- ReplaySubject -------------------------------------------------------------------

struct ReplayCase {
    std::vector<int> before;  // emitted before the late subscription
    std::vector<int> after;
    std::vector<int> expected;  // what the late subscriber gets
};

TEST(ReplaySubject, ReplaysOnlyTheLastValueThenFollows) {
    // Covers no earlier value, no later value, and several of both. In the last case 1 and 2 are
    // forgotten, so the late subscriber gets 3 by replay and 4 live.
    const ReplayCase cases[] = {
        {{}, {5}, {5}},
        {{1}, {}, {1}},
        {{1, 2, 3}, {4}, {3, 4}},
    };
    for (const ReplayCase& c : cases) {
        ReplaySubject<int> subject;
        for (int v : c.before) {
            subject.OnNext(v);
        }
        Recorder<int> late;
        Subscription s = subject.AsObservable() | late.Sink();
        for (int v : c.after) {
            subject.OnNext(v);
        }
        EXPECT_EQ(late.values, c.expected);
    }
}

TEST(ReplaySubject, AfterCompletionReplaysLastValueThenCompletes) {
    ReplaySubject<int> subject;
    subject.OnNext(7);
    subject.OnCompleted();
    // Ignored after completion, and it must not replace the stored 7 that a late subscriber
    // receives.
    subject.OnNext(8);
    Recorder<int> late;
    Subscription s = subject.AsObservable() | late.Sink();
    EXPECT_EQ(late.values, std::vector<int>{7});
    EXPECT_EQ(late.completions, 1);
}

TEST(ReplaySubject, SubscriberThatEmitsDuringReplayGetsBothValuesInOrder) {
    ReplaySubject<int> subject;
    subject.OnNext(1);
    std::vector<int> got;
    Subscription s = subject.AsObservable() | Subscribe([&](int v) {
                         got.push_back(v);
                         if (v == 1) {
                             // Runs while the subscribe call is still replaying 1. The new value
                             // must reach this subscriber once: neither lost because the
                             // subscription is only being set up, nor delivered again by the
                             // replay.
                             subject.OnNext(2);
                         }
                     });
    EXPECT_EQ(got, (std::vector<int>{1, 2}));
    EXPECT_EQ(subject.Last(), 2);
}

// ---- ReactiveProperty ----------------------------------------------------------------

TEST(ReactiveProperty, CurrentValueAtOnceThenOnlyDistinctValues) {
    ReactiveProperty<int> property(3);
    Recorder<int> rec;
    Subscription s = property | rec.Sink();
    ASSERT_EQ(rec.values, std::vector<int>{3});  // inside the subscribe call
    // Each value is compared with the current one, not with all earlier ones. The leading 3 and
    // the repeated 4 and 3 are dropped, but the 3 after 5 is a change and is delivered.
    for (int v : {3, 4, 4, 5, 3, 3}) {
        property = v;
    }
    EXPECT_EQ(rec.values, (std::vector<int>{3, 4, 5, 3}));
    EXPECT_EQ(property.Value(), 3);
}

TEST(ReactiveProperty, DeliversInsideTheAssignmentInSubscriptionOrder) {
    ReactiveProperty<int> property(0);
    std::vector<std::string> log;
    Subscription a = property | Subscribe([&](int v) { log.push_back("a" + std::to_string(v)); });
    Subscription b = property | Subscribe([&](int v) { log.push_back("b" + std::to_string(v)); });
    // Removes the entries that both subscribers logged for the initial 0 while subscribing.
    log.clear();
    property.SetValue(1);
    log.push_back("after");
    EXPECT_EQ(log, (std::vector<std::string>{"a1", "b1", "after"}));
}

TEST(ReactiveProperty, AssignmentDuringDeliverySupersedesTheOlderValue) {
    // Like a level-up step: the first subscriber takes 10 off whenever the value reaches 10.
    ReactiveProperty<int> exp(0);
    std::vector<std::string> log;
    Subscription a = exp | Subscribe([&](int v) {
                         log.push_back("a" + std::to_string(v));
                         if (v >= 10) {
                             // Assigns again while the older value is still being delivered. 25
                             // leads to 15 and then to 5, each step nested in the one before. When
                             // the calls unwind, the deliveries of 15 and 25 must stop, so the
                             // second subscriber sees only 5 and never a value that is out of
                             // date.
                             exp = v - 10;
                         }
                     });
    Subscription b = exp | Subscribe([&](int v) { log.push_back("b" + std::to_string(v)); });
    log.clear();
    exp = 25;
    EXPECT_EQ(log, (std::vector<std::string>{"a25", "a15", "a5", "b5"}));
    EXPECT_EQ(exp.Value(), 5);
}

TEST(ReactiveProperty, SubscriberAddedDuringDeliveryGetsCurrentValueOnce) {
    ReactiveProperty<int> property(0);
    std::vector<int> late;
    Subscription inner;
    Subscription outer = property | Subscribe([&](int v) {
                             if (v == 1) {
                                 // The new subscriber gets 1 as the current value while
                                 // subscribing. The delivery of 1 still under way must then pass
                                 // it by, or 1 would be recorded twice.
                                 inner = property | Subscribe([&](int w) { late.push_back(w); });
                             }
                         });
    property = 1;
    property = 2;
    EXPECT_EQ(late, (std::vector<int>{1, 2}));
}

// ---- ReactiveCollection --------------------------------------------------------------

TEST(ReactiveCollection, AnnouncesChangesWithIndexAndCount) {
    ReactiveCollection<std::string> list;
    // Added before anyone observes, so there is no add event for it. It shows up only as the count
    // of 1 that the count stream delivers on subscription.
    list.Add("x");
    std::vector<std::string> log;
    Subscription s1 = list.ObserveAdd() | Subscribe([&](const CollectionAddEvent<std::string>& e) {
                          log.push_back("+" + e.value + "@" + std::to_string(e.index));
                      });
    Subscription s2 =
        list.ObserveRemove() | Subscribe([&](const CollectionRemoveEvent<std::string>& e) {
            log.push_back("-" + e.value + "@" + std::to_string(e.index));
        });
    Subscription s3 = list.ObserveCountChanged() |
                      Subscribe([&](int n) { log.push_back("#" + std::to_string(n)); });

    list.Add("y");
    list.Add("z");
    EXPECT_TRUE(list.Remove("y"));
    // A value that is not in the list changes nothing and announces nothing.
    EXPECT_FALSE(list.Remove("nope"));
    list.RemoveAt(0);
    list.Add("w");
    // Removes from the back, so each announced index is valid at the time: w at 1, then z at 0.
    // The count is announced once at the end, as 0, and not after each element.
    list.Clear();
    list.Clear();  // empty: nothing to announce

    // Each single add or remove is followed by the new count. The index in a remove event is the
    // position before the removal, such as 1 for y in {x, y, z}.
    EXPECT_EQ(log, (std::vector<std::string>{"#1", "+y@1", "#2", "+z@2", "#3", "-y@1", "#2", "-x@0",
                                             "#1", "+w@1", "#2", "-w@1", "-z@0", "#0"}));
    EXPECT_TRUE(list.empty());
}

TEST(ReactiveCollection, ReadsLikeAList) {
    ReactiveCollection<int> list;
    for (int v : {4, 5, 6}) {
        list.Add(v);
    }
    EXPECT_EQ(list.size(), 3u);
    EXPECT_EQ(list[1], 5);
    EXPECT_TRUE(list.Contains(6));
    EXPECT_EQ(std::vector<int>(list.begin(), list.end()), (std::vector<int>{4, 5, 6}));
}

// ---- Subscriptions and bags ----------------------------------------------------------

struct Owner {
    DisposeBag bag;
    // Returns a reference, so that pipelines are bound to the owner's own bag and end when the
    // owner is destroyed.
    DisposeBag& Disposables() { return bag; }
};

TEST(Subscription, HandleEndsThePipelineWhenDestroyedOrOverwritten) {
    Subject<int> subject;
    std::vector<int> got;
    {
        Subscription s = subject.AsObservable() | Subscribe([&](int v) { got.push_back(v); });
        subject.OnNext(1);
        // Assigning to the handle ends the pipeline it held before. Value 2 is therefore recorded
        // once, as 20, and not also as 2 by the first subscriber.
        s = subject.AsObservable() | Subscribe([&](int v) { got.push_back(10 * v); });
        subject.OnNext(2);
    }
    subject.OnNext(3);
    EXPECT_EQ(got, (std::vector<int>{1, 20}));
    EXPECT_FALSE(subject.HasObservers());
}

TEST(Subscription, AddToBindsToTheOwnersLifetime) {
    Subject<int> subject;
    std::vector<int> got;
    {
        Owner owner;
        (subject.AsObservable() | Subscribe([&](int v) { got.push_back(v); })).AddTo(owner);
        subject.OnNext(1);
    }
    subject.OnNext(2);
    EXPECT_EQ(got, std::vector<int>{1});
}

TEST(Subscription, AddToSeveralOwnersEndsWithTheFirstOfThem) {
    Subject<int> subject;
    std::vector<int> got;
    // Declared outside the block so that it outlives the other owner, whose end alone must stop
    // the pipeline.
    Owner longLived;
    {
        Owner shortLived;
        (subject.AsObservable() | Subscribe([&](int v) {
             got.push_back(v);
         })).AddTo(longLived, shortLived);
        subject.OnNext(1);
    }
    subject.OnNext(2);
    // This bag may still hold a handle to the pipeline that has already ended, so disposing it
    // again has to do nothing.
    longLived.bag.DisposeAll();  // the second handle is harmless
    EXPECT_EQ(got, std::vector<int>{1});
}

TEST(DisposeBag, DisposeAllEndsEverythingAndLeavesTheBagUsable) {
    Subject<int> subject;
    DisposeBag bag;
    std::vector<int> got;
    for (int k : {1, 2}) {
        (subject.AsObservable() | Subscribe([&, k](int v) { got.push_back(k * v); })).AddTo(bag);
    }
    subject.OnNext(1);
    // Ends both pipelines, so 2 is not recorded. The bag accepts a new one afterwards, which turns
    // 3 into 103.
    bag.DisposeAll();
    subject.OnNext(2);
    (subject.AsObservable() | Subscribe([&](int v) { got.push_back(100 + v); })).AddTo(bag);
    subject.OnNext(3);
    EXPECT_EQ(got, (std::vector<int>{1, 2, 103}));
}

// A long-lived owner that binds many short pipelines keeps only the live ones.
TEST(DisposeBag, PipelinesThatEndedOnTheirOwnDoNotPileUp) {
    Subject<int> live;
    DisposeBag bag;
    int liveHits = 0;
    // These three must survive the cleanup of ended entries, which the final hit count verifies.
    for (int k = 0; k < 3; ++k) {
        (live.AsObservable() | Subscribe([&](int) { ++liveHits; })).AddTo(bag);
    }
    for (int k = 0; k < 1000; ++k) {
        Subject<int> shortLived;
        (shortLived.AsObservable() | First() | Subscribe([](int) {})).AddTo(bag);
        // Each round binds two pipelines that end, 2000 in all, one ending after it was bound and
        // one before.
        shortLived.OnNext(k);                    // ends the pipeline after it was bound
        (Just() | Subscribe([] {})).AddTo(bag);  // ended before it was bound
    }
    // Three pipelines are live. The limit leaves room for a bag that clears ended entries now and
    // then instead of at once, but not for one that keeps them all.
    EXPECT_LE(bag.Size(), 40u);
    live.OnNext(1);
    EXPECT_EQ(liveHits, 3);
}

}  // namespace
}  // namespace arena::rx
