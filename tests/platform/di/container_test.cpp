/*
 * Exercises the dependency container from registration through build and resolve to disposal. A
 * builder collects registrations, Build turns them into a container, and singletons are then made
 * on first request, except for entry points, which Build makes and starts itself. The small
 * service types below count their making and write to a log that the fixture lends them, so tests
 * can assert on identity, number and order. Misuse ends the process with a message, which the
 * death tests match.
 */
#include "platform/di/container.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace arena::di {
namespace {

using Log = std::vector<std::string>;

struct Settings {
    int value = 0;
};

// Counts how often it was made and records its destruction.
struct Counter {
    // The count and the log pointer are static because the container makes the objects itself,
    // leaving a test no way to pass them in. The fixture resets them before each test.
    static inline int made = 0;
    static inline Log* log = nullptr;
    Counter() { ++made; }
    ~Counter() {
        if (log != nullptr) {
            log->push_back("~Counter");
        }
    }
};

// Constructor injection.
struct NeedsCounter {
    // Resolving inside the constructor means the Counter is complete before this object is, and
    // disposal order follows from that.
    explicit NeedsCounter(const Container& c) : counter(c.Resolve<Counter>()) {}
    ~NeedsCounter() {
        if (Counter::log != nullptr) {
            Counter::log->push_back("~NeedsCounter");
        }
    }
    Counter& counter;
};

// Method injection.
struct InjectedLater {
    // Used on a default-constructed object: the container calls Inject after making it, so the
    // pointer is null until then.
    void Inject(const Container& c) { counter = &c.Resolve<Counter>(); }
    Counter* counter = nullptr;
};

struct Unregistered {};

class ContainerTest : public ::testing::Test {
protected:
    void SetUp() override {
        Counter::made = 0;
        Counter::log = &log;
    }
    // The log dies with the fixture, so the static pointer is cleared first. Containers local to a
    // test body are gone by now and have already logged their destructors.
    void TearDown() override { Counter::log = nullptr; }
    Log log;
};

TEST_F(ContainerTest, SingletonIsMadeOnFirstResolveAndOnlyOnce) {
    ContainerBuilder b;
    b.RegisterSingleton<Counter>();
    auto c = b.Build();
    // Build only records how to make a singleton; nothing is constructed until the first resolve.
    EXPECT_EQ(Counter::made, 0);
    Counter& first = c->Resolve<Counter>();
    Counter& second = c->Resolve<Counter>();
    EXPECT_EQ(Counter::made, 1);
    EXPECT_EQ(&first, &second);
}

TEST_F(ContainerTest, ConstructorMethodAndFactoryInjectionShareOneSingleton) {
    ContainerBuilder b;
    // NeedsCounter is registered before the Counter it depends on. That works because dependencies
    // are looked up when an object is made, not when it is registered.
    b.RegisterSingleton<NeedsCounter>();
    b.RegisterSingleton<InjectedLater>();
    b.RegisterSingleton<Counter>();
    b.RegisterSingleton<Settings>([](const Container&) {
        auto s = std::make_unique<Settings>();
        s->value = 7;
        return s;
    });
    // A type that only a factory can make.
    struct OnlyByFactory {
        explicit OnlyByFactory(int v) : value(v) {}
        int value;
    };
    b.RegisterSingleton<OnlyByFactory>(
        [](const Container&) { return std::make_unique<OnlyByFactory>(9); });
    auto c = b.Build();
    Counter& counter = c->Resolve<Counter>();
    EXPECT_EQ(&c->Resolve<NeedsCounter>().counter, &counter);
    EXPECT_EQ(c->Resolve<InjectedLater>().counter, &counter);
    EXPECT_EQ(c->Resolve<Settings>().value, 7);
    EXPECT_EQ(c->Resolve<OnlyByFactory>().value, 9);
    EXPECT_EQ(Counter::made, 1);
}

TEST_F(ContainerTest, InstancesAreServedAsRegistered) {
    Settings owned{3};
    auto shared = std::make_shared<Settings>(Settings{4});
    ContainerBuilder b;
    // Registered by reference, the instance stays the caller's and must outlive the container;
    // Resolve hands back that very address. The shared_ptr form below shares ownership instead.
    b.RegisterInstance<Settings>(owned);
    b.RegisterInstance<Counter>(std::make_shared<Counter>());
    auto c = b.Build();
    EXPECT_EQ(&c->Resolve<Settings>(), &owned);

    ContainerBuilder b2;
    b2.RegisterInstance<Settings>(shared);
    auto c2 = b2.Build();
    shared.reset();  // the container keeps it
    EXPECT_EQ(c2->Resolve<Settings>().value, 4);
}

TEST_F(ContainerTest, ChildResolvesThroughParentAndShadowsIt) {
    ContainerBuilder pb;
    pb.RegisterSingleton<Counter>();
    pb.RegisterSingleton<NeedsCounter>();
    pb.RegisterInstance<Settings>(std::make_shared<Settings>(Settings{1}));
    auto parent = pb.Build();

    ContainerBuilder cb;
    cb.RegisterInstance<Settings>(std::make_shared<Settings>(Settings{2}));
    cb.RegisterSingleton<InjectedLater>();
    auto child = cb.Build(parent);

    // The child has no Counter of its own, so the lookup goes on to the parent and yields the
    // parent's single instance. Settings is registered in both, and each container serves its own.
    EXPECT_EQ(&child->Resolve<Counter>(), &parent->Resolve<Counter>());
    EXPECT_EQ(child->Resolve<Settings>().value, 2);
    EXPECT_EQ(parent->Resolve<Settings>().value, 1);
    // A child's singleton pulls the parent's services; the parent never sees the child's.
    EXPECT_EQ(child->Resolve<InjectedLater>().counter, &parent->Resolve<Counter>());
    EXPECT_EQ(parent->TryResolve<InjectedLater>(), nullptr);
    EXPECT_EQ(child->TryResolve<Unregistered>(), nullptr);
    EXPECT_TRUE(child->Has<InjectedLater>());
    // Has looks at the container's own registrations only, although Resolve on the same child
    // finds Counter through the parent.
    EXPECT_FALSE(child->Has<Counter>());
    EXPECT_EQ(Counter::made, 1);
}

// Entry points record when they are made and started.
struct FirstEntry : IStartable {
    explicit FirstEntry(const Container& c) : log(c.Resolve<Log>()) { log.push_back("make:first"); }
    void Start() override { log.push_back("start:first"); }
    Log& log;
};
struct SecondEntry : IStartable {
    void Inject(const Container& c) {
        log = &c.Resolve<Log>();
        log->push_back("make:second");
    }
    void Start() override { log->push_back("start:second"); }
    Log* log = nullptr;
};

TEST_F(ContainerTest, EntryPointsAreMadeThenStartedInRegistrationOrderDuringBuild) {
    ContainerBuilder b;
    b.RegisterInstance<Log>(log);
    b.RegisterEntryPoint<SecondEntry>();
    b.RegisterEntryPoint<FirstEntry>();
    auto c = b.Build();
    // Both entry points are made before either is started, so a Start can rely on the others
    // existing. The order is that of registration, hence second before first.
    EXPECT_EQ(log, (Log{"make:second", "make:first", "start:second", "start:first"}));
    // Entry points are singletons of the container as well.
    EXPECT_EQ(&c->Resolve<FirstEntry>().log, &log);
}

TEST_F(ContainerTest, DisposeDestroysMadeSingletonsInReverseOrderOfMaking) {
    ContainerBuilder b;
    b.RegisterSingleton<Counter>();
    b.RegisterSingleton<NeedsCounter>();
    auto c = b.Build();
    c->Resolve<NeedsCounter>();  // makes Counter first, inside NeedsCounter's making
    c->Dispose();
    // Counter was finished first, so it goes last. NeedsCounter holds a reference to it, which
    // would dangle during its destructor if the order were turned round.
    EXPECT_EQ(log, (Log{"~NeedsCounter", "~Counter"}));
    EXPECT_TRUE(c->IsDisposed());
    // A repeated Dispose does nothing: the log keeps its two entries.
    c->Dispose();
    EXPECT_EQ(log.size(), 2u);
}

TEST_F(ContainerTest, NothingIsMadeOrDestroyedForSingletonsNeverResolved) {
    {
        ContainerBuilder b;
        b.RegisterSingleton<Counter>();
        auto c = b.Build();
    }
    EXPECT_EQ(Counter::made, 0);
    EXPECT_TRUE(log.empty());
}

struct LoopA;
struct LoopB {
    explicit LoopB(const Container& c);
};
struct LoopA {
    explicit LoopA(const Container& c) { c.Resolve<LoopB>(); }
};
// Defined after LoopA so that the type is complete here. Making either one asks for the other,
// which asks for the first again while it is still being made.
LoopB::LoopB(const Container& c) {
    c.Resolve<LoopA>();
}

using ContainerDeathTest = ContainerTest;

TEST_F(ContainerDeathTest, MisuseFailsAtOnceNamingTheType) {
    ContainerBuilder b;
    b.RegisterSingleton<LoopA>();
    b.RegisterSingleton<LoopB>();
    auto c = b.Build();
    // EXPECT_DEATH runs its statement in a child process, so the container in this process is
    // untouched and can be used by the checks that follow. The leading '.*' allows for whatever
    // qualifiers the compiler puts before the type name.
    EXPECT_DEATH(c->Resolve<Unregistered>(), "no registration of type '.*Unregistered'");
    EXPECT_DEATH(c->Resolve<LoopA>(), "circular dependency: making '.*Loop[AB]'");

    ContainerBuilder twice;
    twice.RegisterSingleton<Counter>();
    EXPECT_DEATH(twice.RegisterInstance<Counter>(std::make_shared<Counter>()),
                 "'.*Counter' is registered twice");

    c->Dispose();
    // The disposed check comes before any making, so this reports the disposal and not the
    // circular dependency LoopA would otherwise hit.
    EXPECT_DEATH(c->Resolve<LoopA>(), "disposed container");
}

TEST_F(ContainerDeathTest, ResolvingThroughADisposedParentFails) {
    ContainerBuilder pb;
    pb.RegisterSingleton<Counter>();
    auto parent = pb.Build();
    ContainerBuilder cb;
    auto child = cb.Build(parent);
    // The child does not keep its parent alive. Dropping the last owner ends the parent, after
    // which Parent() gives null and a lookup that needs it fails.
    parent.reset();
    EXPECT_EQ(child->Parent(), nullptr);
    EXPECT_DEATH(child->Resolve<Counter>(), "parent container is gone");
}

}  // namespace
}  // namespace arena::di
