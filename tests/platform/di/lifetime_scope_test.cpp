/*
 * Runs lifetime scopes inside a real engine, from scene load to unload. Loading a scene and
 * stepping once makes a scope configure and build its container, inject the registered components
 * found in the scene and start its entry points, ahead of the other components' creation steps.
 * Child scopes find their parent by type or by pointer and resolve through it. The stubs record
 * what happens through one global log pointer, so most checks compare an exact sequence or the
 * number of states made.
 */
#include "platform/di/lifetime_scope.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace arena::di {
namespace {

using Log = std::vector<std::string>;

Log* g_log = nullptr;
void Record(std::string s) {
    // Services can outlive the test body, since the engine tears down its scenes after TearDown.
    // With the pointer cleared by then, such late records are dropped.
    if (g_log != nullptr) {
        g_log->push_back(std::move(s));
    }
}

// The shared state of a scope, one per build.
struct GameStateStub {
    static inline int made = 0;
    GameStateStub() {
        ++made;
        Record("make:state");
    }
    ~GameStateStub() { Record("~state"); }
    int uses = 0;
};

struct Boot : IStartable {
    // Taking the state in the constructor forces it to be made while the container is being built,
    // with no other request needed.
    explicit Boot(const Container& c) : state(c.Resolve<GameStateStub>()) {}
    void Start() override { Record("start:boot"); }
    GameStateStub& state;
};

// A view that takes the state by injection and records what it sees in its creation step.
class View : public Component {
public:
    void Inject(const Container& c) {
        // Resolving comes before recording, so "make:state" precedes "inject:view" in the log even
        // if this call is the one that makes the state.
        state = &c.Resolve<GameStateStub>();
        Record("inject:view");
    }
    GameStateStub* state = nullptr;

protected:
    // The recorded text tells whether injection had already happened when the creation step ran.
    void OnCreate() override { Record(state != nullptr ? "create:view(injected)" : "create:view"); }
};

// Not registered anywhere: must not be injected.
class Bystander : public Component {
public:
    void Inject(const Container&) { Record("inject:bystander"); }

protected:
    void OnCreate() override { Record("create:bystander"); }
};

class AppScope : public LifetimeScope {
protected:
    void Configure(ContainerBuilder& b) override {
        Record("configure:app");
        b.RegisterSingleton<GameStateStub>();
        // The build searches the scope's scene for this component and fails if there is none, so a
        // scene with an AppScope needs a View too.
        b.RegisterComponentInHierarchy<View>();
        b.RegisterEntryPoint<Boot>();
    }
};

// Registers only a component of its own scene; the state comes from the parent.
class ArenaView : public Component {
public:
    void Inject(const Container& c) { state = &c.Resolve<GameStateStub>(); }
    GameStateStub* state = nullptr;
};

class GameScope : public LifetimeScope {
protected:
    void Configure(ContainerBuilder& b) override {
        Record("configure:game");
        b.RegisterComponentInHierarchy<ArenaView>();
    }
};

// Reaches the application scope's container by lookup in its creation step.
class FindsAppContainer : public Component {
public:
    GameStateStub* state = nullptr;

protected:
    void OnCreate() override {
        // Works only once an AppScope is loaded and built; without one, FindContainer ends the
        // process.
        state = &FindContainer<AppScope>(GetEngine()).Resolve<GameStateStub>();
    }
};

class ScopeTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_log = &log;
        GameStateStub::made = 0;
        // The view sits before the scope and on a hidden panel, as a menu would have it.
        engine.RegisterScene("Game", [](Scene& s) {
            GameObject& panel = s.CreateObject("panel");
            panel.AddComponent<Bystander>();
            GameObject& viewObject = s.CreateObject("view", &panel.GetTransform());
            viewObject.AddComponent<View>();
            panel.SetActive(false);
            s.CreateObject("scope").AddComponent<AppScope>();
        });
        engine.RegisterScene("Arena", [](Scene& s) {
            s.CreateObject("view").AddComponent<ArenaView>();
            s.CreateObject("finder").AddComponent<FindsAppContainer>();
            // The parent is named by type because it lives in another scene. It is looked up when
            // this scope is built, so the Game scene has to be loaded first.
            s.CreateObject("scope").AddComponent<GameScope>().SetParentType<AppScope>();
        });
    }
    // The engine member is destroyed after this call, and the scopes still loaded in it go then.
    // Clearing the pointer keeps their destructors out of the log.
    void TearDown() override { g_log = nullptr; }

    template <class T>
    T* Find() {
        // The true argument takes in inactive objects; the View sits under a deactivated panel and
        // would be missed without it.
        return engine.FindFirstObjectOfType<T>(true);
    }

    Log log;
    Engine engine;
};

TEST_F(ScopeTest, ScopeBuildsAndInjectsBeforeAnyOtherCreationStep) {
    engine.LoadScene("Game");
    engine.Step(0.016);
    // The bystander and the view were added before the scope, yet their creation steps come after
    // its whole build. Creation steps run on the inactive panel as well, and no "inject:bystander"
    // appears because that type was not registered.
    EXPECT_EQ(log, (Log{"configure:app", "make:state", "inject:view", "start:boot",
                        "create:bystander", "create:view(injected)"}));
    EXPECT_EQ(Find<View>()->state, &Find<AppScope>()->GetContainer().Resolve<GameStateStub>());
    // The engine can be resolved although Configure did not register it; the scope supplies it.
    EXPECT_EQ(&Find<AppScope>()->GetContainer().Resolve<Engine>(), &engine);
}

TEST_F(ScopeTest, ChildSceneScopeResolvesThroughTheParentFoundByType) {
    engine.LoadScene("Game");
    engine.Step(0.016);
    engine.LoadScene("Arena", LoadMode::Additive);
    engine.Step(0.016);
    GameStateStub* state = &Find<AppScope>()->GetContainer().Resolve<GameStateStub>();
    EXPECT_EQ(Find<ArenaView>()->state, state);
    EXPECT_EQ(Find<FindsAppContainer>()->state, state);
    EXPECT_EQ(&Find<GameScope>()->GetContainer().Resolve<Engine>(), &engine);
    // Two scopes and three users share one state, since only AppScope registers it.
    EXPECT_EQ(GameStateStub::made, 1);
}

TEST_F(ScopeTest, UnloadingDisposesTheScopeAndAReloadBuildsFreshSingletons) {
    engine.LoadScene("Game");
    engine.Step(0.016);
    engine.LoadScene("Arena", LoadMode::Additive);
    engine.Step(0.016);
    engine.UnloadScene("Arena");
    engine.Step(0.016);
    // The arena scope went; the application scope keeps its state.
    EXPECT_EQ(GameStateStub::made, 1);
    EXPECT_EQ(std::count(log.begin(), log.end(), "~state"), 0);

    log.clear();
    engine.LoadScene("Game");  // as the only scene: the old scope is destroyed first
    engine.Step(0.016);
    // The first record after the reload is the old state's destructor, ahead of the new
    // "configure:app", so the two states never exist together.
    EXPECT_EQ(log.front(), "~state");
    EXPECT_EQ(GameStateStub::made, 2);
}

TEST_F(ScopeTest, DestroyingTheScopeObjectDisposesItsSingletonsAtTheEndOfTheFrame) {
    engine.LoadScene("Game");
    engine.Step(0.016);
    AppScope* scope = Find<AppScope>();
    engine.Destroy(scope->GetGameObject());
    // Destroy only marks the object. The scope stays built until the next Step, after which this
    // pointer must not be used.
    EXPECT_TRUE(scope->IsBuilt());  // deferred
    log.clear();
    engine.Step(0.016);
    EXPECT_EQ(log, (Log{"~state"}));
    EXPECT_EQ(Find<AppScope>(), nullptr);
}

// Uses the state it was given in its destruction step.
template <int N>
class StateUser : public Component {
public:
    void Inject(const Container& c) { state = &c.Resolve<GameStateStub>(); }
    GameStateStub* state = nullptr;

protected:
    void OnDestroy() override {
        state->uses += 1;
        Record("destroy:user");
    }
};

class UserScope : public LifetimeScope {
protected:
    void Configure(ContainerBuilder& b) override {
        b.RegisterSingleton<GameStateStub>();
        // The template argument makes two distinct component types, so each can be registered,
        // injected and found on its own.
        b.RegisterComponentInHierarchy<StateUser<0>>();
        b.RegisterComponentInHierarchy<StateUser<1>>();
    }
};

TEST_F(ScopeTest, ObjectsDestroyedWithTheScopeStillReachItsServicesInTheirDestructionSteps) {
    // One user under the scope's object, one a root of the scene; the scene goes at once.
    engine.RegisterScene("Users", [](Scene& s) {
        s.CreateObject("user").AddComponent<StateUser<0>>();
        GameObject& scope = s.CreateObject("scope");
        scope.AddComponent<UserScope>();
        s.CreateObject("child", &scope.GetTransform()).AddComponent<StateUser<1>>();
    });
    engine.LoadScene("Users");
    engine.Step(0.016);
    ASSERT_NE(Find<StateUser<0>>()->state, nullptr);
    ASSERT_EQ(Find<StateUser<0>>()->state, Find<StateUser<1>>()->state);
    log.clear();
    engine.UnloadScene("Users");
    engine.Step(0.016);
    // Both users go before the state, whether they are under the scope's object or beside it. Were
    // the singletons destroyed first, the write to uses in OnDestroy would touch freed memory.
    EXPECT_EQ(log, (Log{"destroy:user", "destroy:user", "~state"}));
}

// An entry point that makes an object whose creation step looks its scope's container up.
class BootScope : public LifetimeScope {
protected:
    // Only declared here, because the body registers MakesFinder, which in turn needs a component
    // that names this class.
    void Configure(ContainerBuilder& b) override;
};

class FindsBootContainer : public Component {
public:
    GameStateStub* state = nullptr;

protected:
    void OnCreate() override {
        state = &FindContainer<BootScope>(GetEngine()).Resolve<GameStateStub>();
    }
};

struct MakesFinder : IStartable {
    explicit MakesFinder(const Container& c) : engine(c.Resolve<Engine>()) {}
    // The new component looks the container up through its scope, so this works only if the scope
    // already stores the container when entry points start.
    void Start() override { engine.CreateObject("finder").AddComponent<FindsBootContainer>(); }
    Engine& engine;
};

void BootScope::Configure(ContainerBuilder& b) {
    b.RegisterSingleton<GameStateStub>();
    b.RegisterEntryPoint<MakesFinder>();
}

TEST_F(ScopeTest, EntryPointsStartOnceTheScopeHoldsItsContainer) {
    engine.RegisterScene("Boot",
                         [](Scene& s) { s.CreateObject("scope").AddComponent<BootScope>(); });
    engine.LoadScene("Boot");
    engine.Step(0.016);
    FindsBootContainer* finder = Find<FindsBootContainer>();
    ASSERT_NE(finder, nullptr);
    // Had the entry point been started from inside the container's build, before the scope held
    // the result, the lookup in the creation step would have failed.
    EXPECT_EQ(finder->state, &Find<BootScope>()->GetContainer().Resolve<GameStateStub>());
}

// Scopes linked by pointer in one scene, the child made first.
class InnerScope : public LifetimeScope {
protected:
    void Configure(ContainerBuilder&) override { Record("configure:inner"); }
};

TEST_F(ScopeTest, AParentMadeLaterInTheSameBatchIsBuiltFirst) {
    engine.RegisterScene("Linked", [](Scene& s) {
        InnerScope& inner = s.CreateObject("inner").AddComponent<InnerScope>();
        // The inner scope comes first in creation order but needs its parent's container, so the
        // outer scope is built on demand.
        inner.SetParent(&s.CreateObject("outer").AddComponent<AppScope>());
        // Needed by AppScope, whose build fails in a scene without a View.
        s.CreateObject("view").AddComponent<View>();
    });
    engine.LoadScene("Linked");
    engine.Step(0.016);
    ASSERT_GE(log.size(), 2u);
    EXPECT_EQ(log[0], "configure:app");
    // Being built early for the child must not lead to a second build when the outer scope's own
    // turn comes.
    EXPECT_EQ(std::count(log.begin(), log.end(), "configure:app"), 1);
    InnerScope* inner = Find<InnerScope>();
    EXPECT_EQ(inner->GetContainer().Parent().get(), &Find<AppScope>()->GetContainer());
    EXPECT_NE(inner->GetContainer().TryResolve<GameStateStub>(), nullptr);
}

using ScopeDeathTest = ScopeTest;

// The scene loads below happen inside the death statements, hence in child processes. This engine
// never loads a scene, which is why the last lookup finds no scope.
TEST_F(ScopeDeathTest, ABuildThatCannotBeSatisfiedFailsWithAClearMessage) {
    // The arena without the application scope: no parent to find.
    EXPECT_DEATH(
        {
            engine.LoadScene("Arena");
            engine.Step(0.016);
        },
        "parent scope of type '.*AppScope' is not in the loaded scenes");

    engine.RegisterScene("NoView",
                         [](Scene& s) { s.CreateObject("scope").AddComponent<AppScope>(); });
    EXPECT_DEATH(
        {
            engine.LoadScene("NoView");
            engine.Step(0.016);
        },
        "no component of type '.*View' in scene 'NoView'");
    EXPECT_DEATH(FindContainer<AppScope>(engine), "no scope of type '.*AppScope'");
}

}  // namespace
}  // namespace arena::di
