#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/engine.h"
#include "platform/core/step_log.h"
#include "platform/rx/rx.h"

// Hierarchy changes made from inside lifecycle steps: objects leaving their parent while it
// is switched off or destroyed, objects attached to one whose removal has begun.

namespace arena {
namespace {

using testing::Log;
using testing::Steps;

// Goes back to a keeper object when switched off, unless it is on its way out (what a pooled
// object does).
class ReturnsOnDisable : public Steps {
public:
    ReturnsOnDisable(Log& log, std::string name, Transform& keeper)
        : Steps(log, std::move(name)), keeper_(keeper) {}

protected:
    void OnDisable() override {
        Steps::OnDisable();
        if (GetGameObject().IsDestroying()) {
            return;
        }
        GetGameObject().SetActive(false);
        GetTransform().SetParent(&keeper_, false);
    }

private:
    Transform& keeper_;
};

class HierarchyLifetimeTest : public ::testing::Test {
protected:
    Log log;
    Engine engine;
    static constexpr double kFrame = 1.0 / 60.0;

    GameObject& MakeHolderWithReturningChildren(Transform& keeper) {
        GameObject& holder = engine.CreateObject("holder");
        for (const char* name : {"a", "b", "c"}) {
            engine.CreateObject(name, &holder.GetTransform())
                .AddComponent<ReturnsOnDisable>(log, name, keeper);
        }
        log.clear();
        return holder;
    }
};

TEST_F(HierarchyLifetimeTest, SwitchingOffReachesEveryChildWhileChildrenLeave) {
    GameObject& keeper = engine.CreateObject("keeper");
    GameObject& holder = MakeHolderWithReturningChildren(keeper.GetTransform());

    holder.SetActive(false);

    EXPECT_EQ(log, (Log{"a:disable", "b:disable", "c:disable"}));
    EXPECT_EQ(holder.GetTransform().ChildCount(), 0u);
    ASSERT_EQ(keeper.GetTransform().ChildCount(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_FALSE(keeper.GetTransform().Child(i).GetGameObject().ActiveInHierarchy());
    }
}

TEST_F(HierarchyLifetimeTest, DestroyedParentTakesEveryChildAlong) {
    GameObject& keeper = engine.CreateObject("keeper");
    GameObject& holder = MakeHolderWithReturningChildren(keeper.GetTransform());

    engine.Destroy(holder);
    engine.Step(kFrame);

    // Children of an object being removed count as destroying, so none escapes, and each is
    // disabled before any destruction step runs.
    EXPECT_EQ(log,
              (Log{"a:disable", "b:disable", "c:disable", "a:destroy", "b:destroy", "c:destroy"}));
    EXPECT_EQ(keeper.GetTransform().ChildCount(), 0u);
    EXPECT_EQ(engine.ObjectCount(), 1u);
}

TEST_F(HierarchyLifetimeTest, AnObjectBeingRemovedCannotComeBackOn) {
    class TurnsBackOn : public Steps {
    public:
        using Steps::Steps;

    protected:
        void OnDisable() override {
            Steps::OnDisable();
            GetGameObject().SetActive(true);
        }
    };
    GameObject& o = engine.CreateObject("o");
    o.AddComponent<TurnsBackOn>(log, "o");
    log.clear();

    engine.Destroy(o);
    engine.Step(kFrame);

    EXPECT_EQ(log, (Log{"o:disable", "o:destroy"}));
    EXPECT_EQ(engine.ObjectCount(), 0u);
}

// A disable step that switches its own object straight back on: the object ends up active, so
// its disable signal (which tells listeners it is off) is not sent after the fact.
TEST_F(HierarchyLifetimeTest, SwitchedBackOnInsideItsDisableStepSendsNoDisableSignal) {
    class TurnsBackOn : public Steps {
    public:
        using Steps::Steps;

    protected:
        void OnDisable() override {
            Steps::OnDisable();
            GetGameObject().SetActive(true);
        }
    };
    GameObject& o = engine.CreateObject("o");
    o.AddComponent<TurnsBackOn>(log, "o");
    int signals = 0;
    auto sub = o.ObserveDisable() | rx::Subscribe([&](rx::Unit) { ++signals; });
    log.clear();

    o.SetActive(false);

    EXPECT_EQ(log, (Log{"o:disable", "o:enable"}));
    EXPECT_TRUE(o.ActiveInHierarchy());
    EXPECT_EQ(signals, 0);
}

// Attaching anything to an object whose removal has begun would leave it behind in freed
// memory; it fails with a clear message instead.
class AttachesOnDestroy : public Component {
public:
    enum class What { ParentUnder, MakeChild, AddComponent, MoveOut };
    AttachesOnDestroy(What what, Transform& other) : what_(what), other_(other) {}

protected:
    void OnDestroy() override {
        switch (what_) {
            case What::ParentUnder:
                other_.SetParent(&GetTransform());
                break;
            case What::MakeChild:
                GetEngine().CreateObject("late", &GetTransform());
                break;
            case What::AddComponent:
                GetGameObject().AddComponent<Component>();
                break;
            case What::MoveOut:
                GetTransform().Child(0).SetParent(&other_);
                break;
        }
    }

private:
    What what_;
    Transform& other_;
};

using HierarchyLifetimeDeathTest = HierarchyLifetimeTest;
TEST_F(HierarchyLifetimeDeathTest, AttachingToAnObjectBeingRemovedFailsClearly) {
    using What = AttachesOnDestroy::What;
    for (What what : {What::ParentUnder, What::MakeChild, What::AddComponent, What::MoveOut}) {
        SCOPED_TRACE(static_cast<int>(what));
        EXPECT_DEATH(
            {
                GameObject& other = engine.CreateObject("other");
                GameObject& dying = engine.CreateObject("dying");
                engine.CreateObject("child", &dying.GetTransform());
                dying.AddComponent<AttachesOnDestroy>(what, other.GetTransform());
                engine.Destroy(dying);
                engine.Step(kFrame);
            },
            "being destroyed");
    }
}

}  // namespace
}  // namespace arena
