/*
 * Checks when a pipeline ends and what it lets go of: at its stream's end, at an operator's early
 * end, with the scheduler, or at an exception. The SubscribeUntilEnd tests create a Clock before
 * subscribing, because its scheduler is what keeps these handle-less pipelines, and they watch
 * captured state through a weak_ptr. The error tests put a failing pipeline beside others on one
 * Subject and send further values after the failure. That shows both that the failed pipeline
 * stays ended and that the emitter keeps serving the rest.
 */
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "rx_test_support.h"

// Pipelines bound to no object (they live until their stream ends) and errors inside a
// pipeline (a throwing subscriber, a lookup that finds nothing).

namespace arena::rx::testing {
namespace {

// What a callback captures: alive while the pipeline holds it.
struct Capture {
    std::vector<int> got;
};

TEST(SubscribeUntilEnd, RunsUntilTheStreamEndsThenLetsGoOfItsCallbacks) {
    struct Case {
        const char* name;
        void (*end)(Subject<int>&);
        std::vector<int> expected;
    };
    const Case cases[] = {
        {"completion", [](Subject<int>& s) { s.OnCompleted(); }, {1, 2}},
        {"error",
         [](Subject<int>& s) { s.OnError(std::make_exception_ptr(std::runtime_error("x"))); },
         {1, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Clock clock;
        Subject<int> subject;
        auto capture = std::make_shared<Capture>();
        // Observes the capture without owning it, so its use count shows whether the pipeline's
        // closure still exists.
        std::weak_ptr<Capture> watch = capture;
        int ended = 0;
        subject.AsObservable() | SubscribeUntilEnd([capture](int v) { capture->got.push_back(v); },
                                                   [&ended](std::exception_ptr) { ++ended; },
                                                   [&ended] { ++ended; });
        // The test keeps its own owner to read the results later. Once `capture` is reset the
        // owners are `seen` and the closure inside the pipeline, so a final count of 1 means the
        // closure is gone.
        const std::shared_ptr<Capture> seen = capture;
        capture.reset();
        subject.OnNext(1);
        subject.OnNext(2);
        EXPECT_EQ(clock.scheduler().KeptUntilEnd(), 1u);
        c.end(subject);
        // Sent after the end, so 3 must not join the recorded {1, 2}.
        subject.OnNext(3);
        EXPECT_EQ(seen->got, c.expected);
        // Both end handlers raise the same counter, so 1 also rules out a completion that follows
        // an error.
        EXPECT_EQ(ended, 1);
        // The scheduler may drop ended pipelines in a periodic sweep, so the count is read only
        // after a full sweep interval has been stepped.
        clock.Steps(static_cast<int>(Scheduler::kDetachedSweepFrames));
        EXPECT_EQ(clock.scheduler().KeptUntilEnd(), 0u);
        EXPECT_EQ(watch.use_count(), 1) << "only the test's copy is left";
    }
}

TEST(SubscribeUntilEnd, AnOperatorThatEndsThePipelineEndsItToo) {
    Clock clock;
    Subject<int> subject;
    std::vector<int> got;
    subject.AsObservable() | First([](int v) { return v > 1; }) |
        SubscribeUntilEnd([&](int v) { got.push_back(v); });
    for (int v : {1, 2, 3}) {
        subject.OnNext(v);
    }
    // First skips 1, passes 2 and completes. The 3 then finds no observer left on the subject.
    EXPECT_EQ(got, (std::vector<int>{2}));
    EXPECT_FALSE(subject.HasObservers());
    // A stream that ends inside the subscribe call leaves nothing to keep.
    Just(7) | SubscribeUntilEnd([&](int v) { got.push_back(v); });
    EXPECT_EQ(got, (std::vector<int>{2, 7}));
    clock.Steps(static_cast<int>(Scheduler::kDetachedSweepFrames));
    EXPECT_EQ(clock.scheduler().KeptUntilEnd(), 0u);
}

// A stream that never ends (its subject goes away silently) must not keep the pipeline past
// the scheduler: under LeakSanitizer a leak here fails the run.
TEST(SubscribeUntilEnd, WhatNeverEndsIsDisposedWithTheScheduler) {
    auto capture = std::make_shared<Capture>();
    std::weak_ptr<Capture> watch = capture;
    {
        Clock clock;
        auto subject = std::make_unique<Subject<int>>();
        subject->AsObservable() | Delay(1.0) |
            SubscribeUntilEnd([capture](int v) { capture->got.push_back(v); });
        // From here on only the pipeline's closure owns the capture.
        capture.reset();
        subject->OnNext(1);  // waits in the delay
        subject.reset();
        // The value 1 is still waiting and no end was signalled, so the pipeline must still be
        // alive although its subject is gone.
        EXPECT_FALSE(watch.expired());
    }
    EXPECT_TRUE(watch.expired());
}

TEST(SubscribeErrors, AThrowingSubscriberEndsItsPipelineAndTheEmitterGoesOn) {
    Subject<int> subject;
    Recorder<int> failing;
    std::vector<int> seen;
    // Do sits above the throwing subscriber, so `seen` tells whether values still enter the
    // pipeline after the throw.
    Subscription s1 = subject.AsObservable() | Do([&](int v) { seen.push_back(v); }) |
                      Subscribe(
                          [&](int v) {
                              if (v == 2) {
                                  throw std::runtime_error("no target");
                              }
                              failing.values.push_back(v);
                          },
                          [&](std::exception_ptr e) { failing.error = std::move(e); });
    Recorder<int> other;
    // Subscribed second, so it is reached after the failing pipeline within each emission.
    // Receiving 2 proves that the throw did not cut the emission short.
    Subscription s2 = subject.AsObservable() | other.Sink();
    for (int v : {1, 2, 3}) {
        EXPECT_NO_THROW(subject.OnNext(v));
    }
    EXPECT_EQ(failing.values, (std::vector<int>{1}));
    EXPECT_EQ(failing.ErrorMessage(), "no target");
    EXPECT_EQ(seen, (std::vector<int>{1, 2})) << "the whole pipeline ended";
    EXPECT_EQ(other.values, (std::vector<int>{1, 2, 3}));
    EXPECT_TRUE(s1.IsFinished());
}

TEST(SubscribeErrors, WithoutAnErrorHandlerTheHookHearsIt) {
    // Static, so that the hook can reach it without a capture. It is cleared because it would
    // otherwise carry entries over when the test runs again in the same process.
    static std::vector<std::string> reported;
    reported.clear();
    const UnhandledErrorHook previous = SetUnhandledErrorHook([](std::exception_ptr e) {
        try {
            std::rethrow_exception(e);
        } catch (const std::exception& ex) {
            reported.emplace_back(ex.what());
        }
    });
    Subject<int> subject;
    int calls = 0;
    Subscription s = subject.AsObservable() | Subscribe([&](int) {
                         ++calls;
                         throw std::runtime_error("boom");
                     });
    subject.OnNext(1);
    subject.OnNext(2);
    // The hook is global, so the previous one goes back before the checks, for the tests that
    // follow.
    SetUnhandledErrorHook(previous);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(reported, (std::vector<std::string>{"boom"}));
}

struct Node {
    Node* next = nullptr;
    int value = 0;
};

// A lookup inside a pipeline: a missing result ends the pipeline as an error; nothing is
// dereferenced.
TEST(Require, AMissingLookupEndsThePipelineThroughItsErrorHandler) {
    // `head` has a successor with value 2, while `tail` has none, so emitting `tail` is the
    // failing lookup.
    Node tail{nullptr, 2};
    Node head{&tail, 1};
    Subject<Node*> subject;

    Recorder<int> viaMap;
    Subscription s1 = subject.AsObservable() |
                      MapRequired([](Node* n) { return n->next; }, "next") |
                      Map([](Node* n) { return n->value; }) | viaMap.Sink();
    Recorder<int> inSubscriber;
    Subscription s2 =
        subject.AsObservable() |
        Subscribe([&](Node* n) { inSubscriber.values.push_back(Require(n->next, "next").value); },
                  [&](std::exception_ptr e) { inSubscriber.error = std::move(e); });
    int quietCalls = 0;
    Subscription s3 = subject.AsObservable() | Subscribe([&](Node* n) {
                          ++quietCalls;
                          static_cast<void>(Require(n->next, "next"));
                      });

    subject.OnNext(&head);
    EXPECT_NO_THROW(subject.OnNext(&tail));
    // A pipeline still alive would record a second 2 here, or count a third quiet call.
    subject.OnNext(&head);
    for (Recorder<int>* r : {&viaMap, &inSubscriber}) {
        EXPECT_EQ(r->values, (std::vector<int>{2}));
        // Must stop the test on failure: the code below rethrows the stored exception, which is
        // undefined for a null pointer.
        ASSERT_TRUE(r->Errored());
        EXPECT_EQ(r->ErrorMessage(), "lookup failed: next");
        try {
            std::rethrow_exception(r->error);
        } catch (const LookupError&) {
        } catch (...) {
            ADD_FAILURE() << "not a LookupError";
        }
    }
    EXPECT_EQ(quietCalls, 2) << "ended quietly at the failed lookup";
    EXPECT_TRUE(s3.IsFinished());
}

}  // namespace
}  // namespace arena::rx::testing
