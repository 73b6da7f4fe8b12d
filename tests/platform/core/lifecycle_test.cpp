/*
 * These tests drive an engine one Step at a time and compare what its components recorded, in
 * order, with the expected sequence. The components append text to a log held by reference, so the
 * log has to be declared before the engine and die after it. Creation, enable and disable steps
 * show up in the log as soon as the call that causes them returns, while starts, scene changes and
 * removals wait for the next Step; many checks therefore come in pairs, before and after a Step.
 * Tests often clear the log just before the action they examine, so that the comparison holds
 * nothing from the setup.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/core/engine.h"
#include "platform/rx/rx.h"

namespace arena {
namespace {

using Log = std::vector<std::string>;

// Records each lifecycle step as "<name>:<step>".
class Recorder : public Component {
public:
    // With frames left false, the frame and physics steps are counted but not logged, so an exact
    // log comparison does not depend on how many steps ran.
    Recorder(Log& log, std::string name, bool frames = false)
        : log_(log), name_(std::move(name)), frames_(frames) {}

    // Both counters go up whether or not frames is set.
    int frameCount = 0;
    int physicsCount = 0;

protected:
    void OnCreate() override { log_.push_back(name_ + ":create"); }
    void OnStart() override { log_.push_back(name_ + ":start"); }
    void OnEnable() override { log_.push_back(name_ + ":enable"); }
    void OnDisable() override { log_.push_back(name_ + ":disable"); }
    void OnDestroy() override { log_.push_back(name_ + ":destroy"); }
    void OnFrame() override {
        ++frameCount;
        if (frames_) {
            log_.push_back(name_ + ":frame");
        }
    }
    void OnPhysicsStep() override {
        ++physicsCount;
        if (frames_) {
            log_.push_back(name_ + ":physics");
        }
    }

private:
    Log& log_;
    std::string name_;
    bool frames_;
};

// Looks up a sibling in its creation step, which must already be constructed.
class FindsSibling : public Component {
public:
    // Stays false if the creation step has not run or found no Recorder, so a true value proves
    // both.
    bool found = false;

protected:
    void OnCreate() override { found = GetGameObject().GetComponent<Recorder>() != nullptr; }
};

// Shows that priority outranks both the order of adding and the place in the hierarchy: the test
// adds it last, to the child, and still expects its creation step first.
class HighPriority : public Component {
public:
    // The priority is set in the constructor because the order has to be settled before any
    // creation step runs; in OnCreate it would be too late to move this component forward.
    explicit HighPriority(Log& log) : log_(log) { SetCreationPriority(100); }

protected:
    void OnCreate() override { log_.push_back("priority:create"); }

private:
    Log& log_;
};

class CoreTest : public ::testing::Test {
protected:
    Log log;  // outlives the engine, whose shutdown still records disable and destroy steps
    Engine engine;
    // About 0.0167 s, which is shorter than the 0.02 s physics step seen in the tests below. The
    // first such frame of a new engine therefore runs no physics step; the second brings the total
    // to about 0.033 s and runs one.
    static constexpr double kFrame = 1.0 / 60.0;
};

TEST_F(CoreTest, InstantiateRunsAllCreationStepsThenEnableSteps) {
    // The build function puts the whole tree together before any creation step runs. If steps ran
    // as components were added, root:create would be logged ahead of priority:create.
    Template tmpl{.name = "car", .build = [this](GameObject& root) {
                      root.AddComponent<Recorder>(log, "root");
                      root.AddComponent<FindsSibling>();
                      GameObject& child =
                          root.GetEngine().CreateObject("child", &root.GetTransform());
                      child.AddComponent<Recorder>(log, "child");
                      child.AddComponent<HighPriority>(log);
                  }};
    GameObject& root = engine.Instantiate(tmpl, {1, 2, 3}, Quat::Identity());
    // After the priority component the order is parent before child, and no enable step comes
    // before the last creation step. FindsSibling logs nothing, so it is checked through its flag.
    EXPECT_EQ(log, (Log{"priority:create", "root:create", "child:create", "root:enable",
                        "child:enable"}));
    EXPECT_TRUE(root.GetComponent<FindsSibling>()->found);
    EXPECT_EQ(root.GetTransform().Position(), Vec3(1, 2, 3));

    log.clear();
    engine.Step(kFrame);
    // Instantiate runs no start step; those wait for the next frame.
    EXPECT_EQ(log, (Log{"root:start", "child:start"}));
}

TEST_F(CoreTest, InactiveObjectIsCreatedButStartsWhenFirstActive) {
    GameObject& panel = engine.CreateObject("panel");
    // Must come before AddComponent: on an active object the enable step would be logged along
    // with the creation step.
    panel.SetActive(false);
    auto& rec = panel.AddComponent<Recorder>(log, "panel");
    EXPECT_EQ(log, (Log{"panel:create"}));
    engine.Step(kFrame);
    engine.Step(kFrame);
    EXPECT_FALSE(rec.HasStarted());
    // Runs the enable step at once, but the start step still waits for the following Step.
    panel.SetActive(true);
    engine.Step(kFrame);
    EXPECT_EQ(log, (Log{"panel:create", "panel:enable", "panel:start"}));
    // The first frame step falls in the same frame as the start step, and the two frames spent
    // switched off are not counted.
    EXPECT_EQ(rec.frameCount, 1);
}

TEST_F(CoreTest, SwitchingOffRunsDisableOfActiveChildrenAndSignals) {
    GameObject& parent = engine.CreateObject("parent");
    GameObject& child = engine.CreateObject("child", &parent.GetTransform());
    GameObject& offChild = engine.CreateObject("off", &parent.GetTransform());
    parent.AddComponent<Recorder>(log, "parent");
    child.AddComponent<Recorder>(log, "child");
    offChild.AddComponent<Recorder>(log, "off");
    // Logs its own disable step here, before the log is cleared. Switching the parent off later
    // must not disable it a second time.
    offChild.SetActive(false);
    int childSignals = 0;
    auto sub = child.ObserveDisable() | rx::Subscribe([&](rx::Unit) { ++childSignals; });
    log.clear();

    parent.SetActive(false);
    EXPECT_EQ(log, (Log{"parent:disable", "child:disable"}));
    // The signal reaches listeners of a child that went off through its parent, without a
    // SetActive call of its own.
    EXPECT_EQ(childSignals, 1);
    EXPECT_FALSE(child.ActiveInHierarchy());
    // The child's own setting survives the parent being off. That is how it comes back with the
    // parent below, while the child switched off by itself stays off.
    EXPECT_TRUE(child.ActiveSelf());

    log.clear();
    parent.SetActive(false);  // already off: nothing
    EXPECT_TRUE(log.empty());
    parent.SetActive(true);
    EXPECT_EQ(log, (Log{"parent:enable", "child:enable"}));
}

TEST_F(CoreTest, DestroyIsDeferredToEndOfFrameAndObjectIsGoneNextFrame) {
    GameObject& o = engine.CreateObject("o");
    engine.CreateObject("kid", &o.GetTransform()).AddComponent<Recorder>(log, "kid");
    o.SetTag("Vehicle");
    auto& rec = o.AddComponent<Recorder>(log, "o");
    // Does not keep the component alive: it tests false once the component is gone, which is
    // checked after the removal.
    Ref<Recorder> ref(rec);
    int destroySignals = 0;
    bool completed = false;
    auto sub =
        o.ObserveDestroy() | rx::Subscribe([&](rx::Unit) { ++destroySignals; },
                                           [](std::exception_ptr) {}, [&] { completed = true; });
    // Gets the start steps out of the way, so that after the clear the log holds nothing but the
    // removal.
    engine.Step(kFrame);
    log.clear();

    engine.Destroy(o);
    engine.Destroy(o);  // twice is harmless
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(engine.FindWithTag("Vehicle"), &o);  // still there during this frame
    engine.Step(kFrame);
    // Disable steps run through the whole tree before the first destroy step, parent ahead of
    // child in both rounds.
    EXPECT_EQ(log, (Log{"o:disable", "kid:disable", "o:destroy", "kid:destroy"}));
    EXPECT_EQ(destroySignals, 1);
    // The destroy stream sends one value and then completes, so pipelines built on it end by
    // themselves.
    EXPECT_TRUE(completed);
    EXPECT_FALSE(ref);
    EXPECT_EQ(engine.FindWithTag("Vehicle"), nullptr);
    EXPECT_EQ(engine.FindFirstObjectOfType<Recorder>(), nullptr);
    engine.Step(kFrame);  // nothing dangling
}

TEST_F(CoreTest, SubscriptionsBoundToAnObjectEndWithIt) {
    GameObject& o = engine.CreateObject("o");
    rx::Subject<int> source;
    int received = 0;
    (source.AsObservable() | rx::Subscribe([&](int) { ++received; })).AddTo(o);
    source.OnNext(1);
    engine.Destroy(o);
    source.OnNext(2);  // destroyed objects still live until the end of the frame
    engine.Step(kFrame);
    source.OnNext(3);
    // Values 1 and 2 are counted; 3 arrives after the object was removed and its subscription
    // ended.
    EXPECT_EQ(received, 2);
}

TEST_F(CoreTest, PhysicsStepsAccumulateScaledTime) {
    GameObject& o = engine.CreateObject("o");
    auto& rec = o.AddComponent<Recorder>(log, "o");
    int streamSteps = 0;
    (o.ObservePhysicsStep() | rx::Subscribe([&](rx::Unit) { ++streamSteps; })).AddTo(o);
    engine.Step(0.05);  // 2 steps, 0.01 left over
    EXPECT_EQ(rec.physicsCount, 2);
    engine.Step(0.01);  // 0.02 accumulated: one more
    EXPECT_EQ(rec.physicsCount, 3);
    // At scale zero a frame adds nothing to the physics time, however long it is, and reports a
    // deltaTime of zero.
    engine.SetTimeScale(0.0f);
    engine.Step(1.0);
    EXPECT_EQ(rec.physicsCount, 3);
    EXPECT_EQ(engine.Time().deltaTime, 0.0f);
    engine.SetTimeScale(1.0f);
    engine.Step(5.0);  // capped at a third of a second: 16 steps, not 250
    // A third of a second holds 0.333 / 0.02 = 16.7 steps, so 16 whole ones run on top of the
    // earlier 3.
    EXPECT_EQ(rec.physicsCount, 3 + 16);
    EXPECT_EQ(streamSteps, rec.physicsCount);
    // Counts each Step call, including the one made at time scale zero.
    EXPECT_EQ(engine.Time().frameCount, 4u);
}

TEST_F(CoreTest, ComponentMadeDuringFrameStartsNextFrame) {
    class Spawner : public Component {
    public:
        explicit Spawner(Log& log) : log_(log) {}
        // Null until the first frame step; the check there keeps later frames from making another
        // one.
        Recorder* made = nullptr;

    protected:
        void OnFrame() override {
            if (made == nullptr) {
                made = &GetEngine().CreateObject("late").AddComponent<Recorder>(log_, "late");
            }
        }

    private:
        Log& log_;
    };
    auto& spawner = engine.CreateObject("s").AddComponent<Spawner>(log);
    engine.Step(kFrame);
    ASSERT_NE(spawner.made, nullptr);
    // The starts of this frame were over by the time the frame steps ran, so the new component has
    // to wait, and it gets no frame step before it has started.
    EXPECT_FALSE(spawner.made->HasStarted());
    EXPECT_EQ(spawner.made->frameCount, 0);
    engine.Step(kFrame);
    EXPECT_TRUE(spawner.made->HasStarted());
    EXPECT_EQ(spawner.made->frameCount, 1);
}

// Made in the last physics step of a frame: there is no next physics step to start it before,
// so it starts before the frame steps and runs its first frame step in that same frame.
TEST_F(CoreTest, ComponentMadeInAPhysicsStepStartsBeforeTheFrameSteps) {
    class Spawner : public Component {
    public:
        explicit Spawner(Log& log) : log_(log) {}
        Recorder* made = nullptr;

    protected:
        void OnPhysicsStep() override {
            // Without this check the second Step would make another component and overwrite the
            // pointer under test.
            if (made == nullptr) {
                made = &GetEngine().CreateObject("late").AddComponent<Recorder>(log_, "late");
            }
        }

    private:
        Log& log_;
    };
    auto& spawner = engine.CreateObject("s").AddComponent<Spawner>(log);
    engine.Step(0.02);  // exactly one physics step
    ASSERT_NE(spawner.made, nullptr);
    EXPECT_TRUE(spawner.made->HasStarted());
    EXPECT_EQ(spawner.made->frameCount, 1);
    // The one physics step of this frame was the step that made the component, so its own physics
    // steps begin with the next frame.
    EXPECT_EQ(spawner.made->physicsCount, 0);
    engine.Step(0.02);
    EXPECT_EQ(spawner.made->frameCount, 2);
    EXPECT_EQ(spawner.made->physicsCount, 1);
}

TEST_F(CoreTest, LookupsFindChildrenParentsTypesAndTags) {
    GameObject& root = engine.CreateObject("root");
    GameObject& mid = engine.CreateObject("mid", &root.GetTransform());
    GameObject& leaf = engine.CreateObject("leaf", &mid.GetTransform());
    auto& rec = leaf.AddComponent<Recorder>(log, "leaf");
    // The search goes down more than one level: leaf is a grandchild of root.
    EXPECT_EQ(root.GetComponentInChildren<Recorder>(), &rec);
    // The upward search begins at the component's own object, not at its parent.
    EXPECT_EQ(rec.GetComponentInParent<Recorder>(), &rec);
    // Switches off the middle object alone. The leaf's own setting stays on, yet the lookups treat
    // it as inactive because an object above it is off.
    mid.SetActive(false);
    EXPECT_EQ(root.GetComponentInChildren<Recorder>(), nullptr);
    // Passing true includes inactive objects in the search.
    EXPECT_EQ(root.GetComponentInChildren<Recorder>(true), &rec);
    EXPECT_EQ(engine.FindFirstObjectOfType<Recorder>(), nullptr);
    EXPECT_EQ(engine.FindFirstObjectOfType<Recorder>(true), &rec);
    leaf.SetTag("Gear");
    EXPECT_EQ(engine.FindWithTag("Gear"), nullptr);  // inactive objects are not found by tag
    mid.SetActive(true);
    EXPECT_EQ(engine.FindWithTag("Gear"), &leaf);
}

TEST_F(CoreTest, ScenesLoadNextFrameAndUnloadDestroysTheirObjects) {
    // The function given here fills the scene when it loads, and runs again on a reload, which is
    // why m:create appears afresh at the end of this test.
    engine.RegisterScene(
        "Menu", [this](Scene& s) { s.CreateObject("m").AddComponent<Recorder>(log, "m"); });
    engine.RegisterScene(
        "Arena", [this](Scene& s) { s.CreateObject("a").AddComponent<Recorder>(log, "a"); });
    std::vector<std::string> loaded;
    auto sub = engine.ObserveSceneLoaded() |
               rx::Subscribe([&](const SceneLoaded& e) { loaded.push_back(e.name); });

    engine.LoadScene("Menu");
    // LoadScene only makes a request; the scene does not exist until the next Step.
    EXPECT_EQ(engine.FindScene("Menu"), nullptr);
    engine.Step(kFrame);
    ASSERT_NE(engine.FindScene("Menu"), nullptr);
    engine.LoadScene("Arena", LoadMode::Additive);
    engine.Step(kFrame);
    // Additive mode leaves Menu loaded beside Arena.
    EXPECT_EQ(engine.LoadedScenes().size(), 2u);

    log.clear();
    engine.UnloadScene("Arena");
    engine.Step(kFrame);
    EXPECT_EQ(log, (Log{"a:disable", "a:destroy"}));
    EXPECT_EQ(engine.FindScene("Arena"), nullptr);

    log.clear();
    engine.LoadScene("Menu", LoadMode::Single);  // reload: the old menu goes first
    engine.Step(kFrame);
    // The start step belongs to the same frame as the load, so scenes load before that frame's
    // starts.
    EXPECT_EQ(log, (Log{"m:disable", "m:destroy", "m:create", "m:enable", "m:start"}));
    EXPECT_EQ(loaded, (std::vector<std::string>{"Menu", "Arena", "Menu"}));
}

TEST_F(CoreTest, UnloadThenReloadInOneFrameKeepsTheNewScene) {
    engine.RegisterScene("Arena", [](Scene& s) { s.CreateObject("a"); });
    engine.LoadScene("Arena", LoadMode::Additive);
    engine.Step(kFrame);
    // Both requests wait for the same Step and must take effect in the order they were made. The
    // other way round, the unload would take the new scene with it.
    engine.UnloadScene("Arena");
    engine.LoadScene("Arena", LoadMode::Additive);
    engine.Step(kFrame);
    ASSERT_NE(engine.FindScene("Arena"), nullptr);
    // One root means the old object went and the new one stayed; two would mean the unload had
    // been skipped.
    EXPECT_EQ(engine.FindScene("Arena")->Roots().size(), 1u);
}

TEST_F(CoreTest, DestroyingDuringDestroyIsHandledInTheSameFrame) {
    class KillsOther : public Component {
    public:
        GameObject* other = nullptr;

    protected:
        // Called while the engine is already removing objects, so the removal has to pick up
        // requests that arrive as it runs.
        void OnDestroy() override { GetEngine().Destroy(other); }
    };
    GameObject& a = engine.CreateObject("a");
    GameObject& b = engine.CreateObject("b");
    a.AddComponent<KillsOther>().other = &b;
    Ref<GameObject> refB(b);
    engine.Destroy(a);
    engine.Step(kFrame);
    // A single Step was enough for both, although b was not marked until a's destroy step.
    EXPECT_FALSE(refB);
    EXPECT_EQ(engine.ObjectCount(), 0u);
}

// A watching system hears each object once, as its IsDestroying turns true: inside Destroy,
// and for the objects under a destroyed one or in an unloaded scene as their removal begins,
// before any of their disable steps.
TEST_F(CoreTest, DestroyWatchersHearEachObjectOnceAsItStartsBeingDestroyed) {
    // Logs ":not yet" if it is told before the object's flag has turned, so the expected lines
    // check the timing as well as the call.
    struct Watcher final : System {
        explicit Watcher(Log& l) : log(l) {}
        void OnObjectDestroying(GameObject& o) override {
            log.push_back(o.Name() + (o.IsDestroying() ? ":destroying" : ":not yet"));
        }
        Log& log;
    };
    class Unwatched final : public System {};
    engine.AddSystem(std::make_unique<Unwatched>());  // never asked: never called
    // The engine takes ownership of the system; the returned reference is what WatchDestroying
    // needs.
    Watcher& watcher = engine.AddSystem(std::make_unique<Watcher>(log));
    engine.WatchDestroying(watcher);
    engine.WatchDestroying(watcher);  // once per system
    engine.RegisterScene("Side", [this](Scene& s) {
        s.CreateObject("sideRoot").AddComponent<Recorder>(log, "sideRoot");
    });
    engine.LoadScene("Side", LoadMode::Additive);
    engine.Step(kFrame);

    GameObject& parent = engine.CreateObject("parent");
    GameObject& child = engine.CreateObject("child", &parent.GetTransform());
    // Parent and single carry no Recorder, so their only log lines come from the watcher.
    child.AddComponent<Recorder>(log, "child");
    GameObject& single = engine.CreateObject("single");
    engine.Step(kFrame);
    log.clear();
    engine.Destroy(parent);
    engine.Destroy(single);
    engine.Destroy(single);
    // Logged inside Destroy, before any Step. The second call for single adds nothing, and the
    // child has not been announced yet.
    EXPECT_EQ(log, (Log{"parent:destroying", "single:destroying"}));
    engine.Step(kFrame);
    EXPECT_EQ(log, (Log{"parent:destroying", "single:destroying", "child:destroying",
                        "child:disable", "child:destroy"}));

    log.clear();
    engine.UnloadScene("Side");
    engine.Step(kFrame);
    EXPECT_EQ(log, (Log{"sideRoot:destroying", "sideRoot:disable", "sideRoot:destroy"}));
}

using CoreDeathTest = CoreTest;
// EXPECT_DEATH runs the statement in a child process and matches its error output against the
// text, so this process carries on. GoogleTest runs suites whose names end in DeathTest ahead of
// the others.
TEST_F(CoreDeathTest, InstantiatingAnEmptyTemplateFailsClearly) {
    // Leaves build unset: a name alone does not make a template usable.
    Template empty{.name = "nothing"};
    EXPECT_DEATH(engine.Instantiate(empty, Vec3{}, Quat{}), "template is empty");
}

}  // namespace
}  // namespace arena

namespace arena {
namespace {

// The order of one frame: starts, physics steps, frame steps, every-frame streams, timers,
// frame delays, late steps, then end-of-frame destruction.
TEST(FrameOrder, StepsRunInContractOrder) {
    // Declared ahead of the engine for the same reason as in the fixture: locals are destroyed in
    // reverse order, so the log is still there when the engine shuts down.
    Log log;
    Engine engine;
    class Steps : public Component {
    public:
        explicit Steps(Log& l) : log_(l) {}

    protected:
        void OnStart() override { log_.push_back("start"); }
        void OnPhysicsStep() override { log_.push_back("physics"); }
        void OnFrame() override { log_.push_back("frame"); }
        void OnLateFrame() override { log_.push_back("late"); }
        void OnDestroy() override { log_.push_back("destroy"); }

    private:
        Log& log_;
    };
    GameObject& o = engine.CreateObject("o");
    o.AddComponent<Steps>(log);
    rx::Subject<int> values;
    (rx::EveryFrame() | rx::Subscribe([&](uint64_t) { log.push_back("every-frame"); })).AddTo(o);
    (rx::Timer(0.01) | rx::Subscribe([&](uint64_t) { log.push_back("timer"); })).AddTo(o);
    (values.AsObservable() | rx::DelayFrames(1) | rx::Subscribe([&](int) {
         log.push_back("delayed");
     })).AddTo(o);
    values.OnNext(1);  // arrives in frame 0: delivered in frame 1
    // Asked for before the frame runs, yet the object and the pipelines bound to it still get that
    // whole frame, since removal comes last.
    engine.Destroy(o);
    // Long enough for exactly one physics step and for the 0.01 s timer, so each stage logs once.
    engine.Step(0.02);
    EXPECT_EQ(log, (Log{"start", "physics", "frame", "every-frame", "timer", "delayed", "late",
                        "destroy"}));
}

}  // namespace
}  // namespace arena

namespace arena {
namespace {

// A value that arrives while a scene loads belongs to that frame: one frame of delay means
// the next frame, not the same one.
TEST(FrameOrder, FrameDelayFromSceneLoadCountsFromTheLoadingFrame) {
    Engine engine;
    std::vector<uint64_t> deliveredIn;
    class DelaysAtCreation : public Component {
    public:
        explicit DelaysAtCreation(std::vector<uint64_t>& out) : out_(out) {}

    protected:
        void OnCreate() override {
            (rx::Just() | rx::DelayFrames(1) | rx::Subscribe([this] {
                 // Records the number of the frame in which the value is delivered, not the one in
                 // which it was sent.
                 out_.push_back(GetEngine().Time().frameCount);
             })).AddTo(*this);
        }

    private:
        std::vector<uint64_t>& out_;
    };
    engine.RegisterScene(
        "S", [&](Scene& s) { s.CreateObject("o").AddComponent<DelaysAtCreation>(deliveredIn); });
    // An empty first frame, so that the scene loads in frame 2 and the expected delivery is 2 + 1
    // = 3.
    engine.Step(0.02);
    engine.LoadScene("S");
    engine.Step(0.02);  // frame 2: the scene loads
    EXPECT_TRUE(deliveredIn.empty());
    engine.Step(0.02);
    EXPECT_EQ(deliveredIn, (std::vector<uint64_t>{3}));
}

}  // namespace
}  // namespace arena
