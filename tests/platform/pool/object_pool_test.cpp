#include "platform/pool/object_pool.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/rx/rx.h"

namespace arena::pool {
namespace {

struct Counts {
    int create = 0, start = 0, enable = 0, disable = 0, destroy = 0;
};

class Life : public Component {
public:
    Counts counts;

protected:
    void OnCreate() override { ++counts.create; }
    void OnStart() override { ++counts.start; }
    void OnEnable() override { ++counts.enable; }
    void OnDisable() override { ++counts.disable; }
    void OnDestroy() override { ++counts.destroy; }
};

TemplateRef MakeTemplate(const char* name) {
    return std::make_shared<Template>(Template{
        .name = name, .build = [](GameObject& root) {
            root.AddComponent<Life>();
            GameObject& child = root.GetEngine().CreateObject("child", &root.GetTransform());
            child.AddComponent<Life>();
        }});
}

const Counts& RootCounts(GameObject& o) {
    return o.GetComponent<Life>()->counts;
}
const Counts& ChildCounts(GameObject& o) {
    return o.GetTransform().Child(0).GetGameObject().GetComponent<Life>()->counts;
}

class PoolTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine.RegisterScene("Arena", [this](Scene& s) {
            GameObject& o = s.CreateObject("GearPool");
            pool = &o.AddComponent<ObjectPool>(PoolDef{.capacity = 3});
            holder = &s.CreateObject("holder");
        });
        engine.LoadScene("Arena");
        engine.Step(kFrame);
    }

    static constexpr double kFrame = 1.0 / 60.0;
    Engine engine;
    ObjectPool* pool = nullptr;
    GameObject* holder = nullptr;
    TemplateRef gear = MakeTemplate("gear");
    TemplateRef trap = MakeTemplate("trap");
};

TEST_F(PoolTest, ReuseRunsEnableStepsAgainButCreationAndStartOnce) {
    GameObject& first = pool->Spawn(gear, {1, 0, 2}, Quat::Identity());
    engine.Step(kFrame);
    EXPECT_EQ(RootCounts(first).create, 1);
    EXPECT_EQ(RootCounts(first).start, 1);
    EXPECT_EQ(RootCounts(first).enable, 1);
    const size_t objects = engine.ObjectCount();
    EXPECT_TRUE(IsPooled(first));

    Despawn(first);
    EXPECT_FALSE(first.ActiveSelf());
    EXPECT_EQ(first.GetTransform().Parent(), &pool->GetTransform());
    EXPECT_EQ(RootCounts(first).disable, 1);
    EXPECT_EQ(ChildCounts(first).disable, 1);
    EXPECT_EQ(pool->SpawnedCount(gear), 0);
    EXPECT_EQ(pool->IdleCount(gear), 1);

    const Quat turn = Quat::Euler({0, 90, 0});
    GameObject& again = pool->Spawn(gear, {5, 1, 5}, turn, &holder->GetTransform());
    engine.Step(kFrame);
    EXPECT_EQ(&again, &first);
    EXPECT_EQ(engine.ObjectCount(), objects);
    EXPECT_TRUE(again.ActiveInHierarchy());
    EXPECT_EQ(again.GetTransform().Parent(), &holder->GetTransform());
    EXPECT_EQ(again.GetTransform().Position(), (Vec3{5, 1, 5}));
    EXPECT_NEAR(Dot(again.GetTransform().Forward(), Vec3::Right()), 1.0f, 1e-5f);
    for (const Counts* c : {&RootCounts(again), &ChildCounts(again)}) {
        EXPECT_EQ(c->create, 1);
        EXPECT_EQ(c->start, 1);
        EXPECT_EQ(c->enable, 2);
        EXPECT_EQ(c->destroy, 0);
    }

    // Without a parent it becomes a root of the pool object's scene.
    Despawn(again);
    GameObject& root = pool->Spawn(gear, {0, 0, 0}, Quat::Identity());
    EXPECT_EQ(root.GetTransform().Parent(), nullptr);
    EXPECT_EQ(root.GetScene(), pool->GetGameObject().GetScene());
}

// A registry that holds a gear by Ref must not mistake the gear's next life for this one.
TEST_F(PoolTest, RefsTakenWhileOutGoStaleWhenTheObjectIsBackAndStayStaleAfterReuse) {
    GameObject& first = pool->Spawn(gear, {}, Quat::Identity());
    GameObject& child = first.GetTransform().Child(0).GetGameObject();
    const Ref<GameObject> object(first);
    const Ref<Life> rootLife(first.GetComponent<Life>());
    const Ref<Life> childLife(child.GetComponent<Life>());
    const Ref<Transform> transform(first.GetTransform());

    // The disable steps and signals still see the identity that is ending.
    bool validInDisable = false;
    (first.ObserveDisable() | rx::Subscribe([&] {
         validInDisable = object && childLife;
     })).AddTo(first);
    Despawn(first);
    EXPECT_TRUE(validInDisable);
    EXPECT_FALSE(object);
    EXPECT_FALSE(rootLife);
    EXPECT_FALSE(childLife);
    EXPECT_FALSE(transform);
    EXPECT_EQ(ResolveObject(object.Id()), nullptr);

    const Ref<GameObject> whileIdle(first);
    GameObject& again = pool->Spawn(gear, {}, Quat::Identity());
    ASSERT_EQ(&again, &first);
    EXPECT_FALSE(object);
    EXPECT_FALSE(childLife);
    EXPECT_FALSE(whileIdle);
    const Ref<GameObject> now(again);
    EXPECT_EQ(now.Get(), &again);
    EXPECT_EQ(ResolveObject(again.Id()), &again);
    EXPECT_EQ(pool->SpawnedCount(gear), 1);

    // The pool still finds it by its new identity.
    Despawn(again);
    EXPECT_EQ(pool->SpawnedCount(gear), 0);
    EXPECT_EQ(pool->IdleCount(gear), 1);
    engine.Step(kFrame);
    EXPECT_EQ(RootCounts(again).destroy, 0);
}

// A child destroyed in the frame its pooled parent goes back keeps its id, so the engine
// still finds and destroys it at the end of the frame.
TEST_F(PoolTest, AChildDestroyedInTheFrameOfTheDespawnIsStillDestroyed) {
    GameObject& g = pool->Spawn(gear, {}, Quat::Identity());
    GameObject& child = g.GetTransform().Child(0).GetGameObject();
    const Ref<GameObject> childRef(child);
    engine.Destroy(child);
    Despawn(g);
    EXPECT_TRUE(childRef);  // still there until the end of the frame
    engine.Step(kFrame);
    EXPECT_FALSE(childRef);
    EXPECT_EQ(g.GetTransform().ChildCount(), 0u);
    EXPECT_EQ(RootCounts(g).destroy, 0);
}

// Despawn is not destroy: a pipeline bound to a pooled object keeps running while the object
// waits in its pool and after it is spawned again; only destroying the object ends it (under
// AddressSanitizer the last emission would show a write into the freed object).
TEST_F(PoolTest, BoundPipelinesOfAPooledObjectLiveAcrossDespawnAndEndWhenItIsDestroyed) {
    rx::Subject<int> source;
    GameObject& g = pool->Spawn(gear, {}, Quat::Identity());
    auto* life = g.GetComponent<Life>();
    std::vector<int> got;
    (source.AsObservable() | rx::Subscribe([life, &got](int v) {
         got.push_back(v);
         ++life->counts.create;  // touches the pooled object
     })).AddTo(g);
    source.OnNext(1);
    Despawn(g);
    source.OnNext(2);
    ASSERT_EQ(&pool->Spawn(gear, {}, Quat::Identity()), &g);
    source.OnNext(3);
    engine.Destroy(g);
    engine.Step(kFrame);
    engine.Step(kFrame);
    source.OnNext(4);
    EXPECT_EQ(got, (std::vector<int>{1, 2, 3}));
}

TEST_F(PoolTest, DespawnSignalsDisableInsideTheCallAndTwiceIsHarmless) {
    GameObject& trapObject = pool->Spawn(trap, {}, Quat::Identity());
    int disabled = 0;
    (trapObject.ObserveDisable() | rx::Subscribe([&](rx::Unit) { ++disabled; })).AddTo(trapObject);
    Despawn(trapObject);
    EXPECT_EQ(disabled, 1);
    Despawn(trapObject);
    EXPECT_EQ(disabled, 1);
    EXPECT_EQ(RootCounts(trapObject).disable, 1);
    EXPECT_EQ(pool->IdleCount(trap), 1);
}

// Bullets spawned under a car go back to their pool when the car is switched off: each
// despawn moves a child out of the car's list while the car's disable walk is under way.
class DespawnOnDisable : public Component {
protected:
    void OnDisable() override { Despawn(GetGameObject()); }
};

TEST_F(PoolTest, ChildrenDespawningInTheirDisableStepsAreAllSwitchedOff) {
    TemplateRef bullet =
        std::make_shared<Template>(Template{.name = "bullet", .build = [](GameObject& root) {
                                                root.AddComponent<DespawnOnDisable>();
                                            }});
    std::vector<GameObject*> out;
    for (int i = 0; i < 4; ++i) {
        out.push_back(&pool->Spawn(bullet, {}, Quat::Identity(), &holder->GetTransform()));
    }
    holder->SetActive(false);
    for (GameObject* o : out) {
        EXPECT_FALSE(o->ActiveInHierarchy());
        EXPECT_EQ(o->GetTransform().Parent(), &pool->GetTransform());
    }
    EXPECT_EQ(pool->SpawnedCount(bullet), 0);
    EXPECT_EQ(pool->IdleCount(bullet), 4);
    EXPECT_EQ(holder->GetTransform().ChildCount(), 0u);
}

TEST_F(PoolTest, DespawnAllEmptiesOnePoolOrEveryPool) {
    engine.RegisterScene("Other",
                         [](Scene& s) { s.CreateObject("pool").AddComponent<ObjectPool>(); });
    engine.LoadScene("Other", LoadMode::Additive);
    engine.Step(kFrame);
    ObjectPool* other = engine.FindScene("Other")->Roots()[0]->GetComponent<ObjectPool>();

    for (int i = 0; i < 3; ++i) {
        pool->Spawn(gear, {}, Quat::Identity(), &pool->GetTransform());
    }
    pool->Spawn(trap, {}, Quat::Identity());
    other->Spawn(gear, {}, Quat::Identity());
    EXPECT_EQ(pool->SpawnedCount(), 4);

    pool->DespawnAll(gear);
    EXPECT_EQ(pool->SpawnedCount(gear), 0);
    EXPECT_EQ(pool->IdleCount(gear), 3);
    EXPECT_EQ(pool->SpawnedCount(trap), 1);
    EXPECT_EQ(other->SpawnedCount(gear), 1);

    DespawnAllPools(engine);
    EXPECT_EQ(pool->SpawnedCount(), 0);
    EXPECT_EQ(other->SpawnedCount(), 0);
    EXPECT_EQ(other->IdleCount(gear), 1);
}

// Gears are picked up in any order, many times over a match: the counts stay exact and the
// ones still out are despawned in the order they were spawned.
TEST_F(PoolTest, DespawnsInAnyOrderKeepTheCountsAndTheSpawnOrder) {
    std::vector<GameObject*> out;
    for (int round = 0; round < 3; ++round) {
        while (out.size() < 200) {
            out.push_back(&pool->Spawn(gear, {}, Quat::Identity()));
        }
        // Every third one from the back, then every other one of the rest from the front.
        for (size_t i = out.size(); i-- > 0;) {
            if (i % 3 == 0) {
                Despawn(*out[i]);
                out.erase(out.begin() + static_cast<std::ptrdiff_t>(i));
            }
        }
        for (size_t i = 0; i < out.size(); ++i) {
            Despawn(*out[i]);
            out.erase(out.begin() + static_cast<std::ptrdiff_t>(i));
        }
        ASSERT_EQ(pool->SpawnedCount(gear), static_cast<int>(out.size()));
    }
    std::vector<GameObject*> order;
    rx::DisposeBag watches;
    for (GameObject* o : out) {
        (o->ObserveDisable() | rx::Subscribe([&order, o] { order.push_back(o); })).AddTo(watches);
    }
    pool->DespawnAll(gear);
    EXPECT_EQ(pool->SpawnedCount(gear), 0);
    EXPECT_EQ(pool->IdleCount(gear), 200);
    EXPECT_EQ(order, out) << "`out` keeps the spawn order: new ones at the back";
}

TEST_F(PoolTest, SpawningPastTheCapacityStillGivesAnObject) {
    ASSERT_EQ(pool->Capacity(), 3);
    std::vector<GameObject*> out;
    for (int i = 0; i < 5; ++i) {
        out.push_back(&pool->Spawn(gear, {}, Quat::Identity()));
    }
    EXPECT_EQ(pool->SpawnedCount(gear), 5);
    for (GameObject* o : out) {
        EXPECT_TRUE(o->ActiveInHierarchy());
    }
    // Once back, all five are reused: no new objects.
    pool->DespawnAll(gear);
    const size_t objects = engine.ObjectCount();
    for (int i = 0; i < 5; ++i) {
        pool->Spawn(gear, {}, Quat::Identity());
    }
    EXPECT_EQ(engine.ObjectCount(), objects);
    EXPECT_EQ(pool->IdleCount(gear), 0);
}

TEST_F(PoolTest, ObjectsNotFromAPoolAreDestroyedByDespawn) {
    GameObject& plain = engine.CreateObject("plain");
    Ref<GameObject> ref(plain);
    EXPECT_FALSE(IsPooled(plain));
    Despawn(plain);
    EXPECT_TRUE(plain.IsDestroying());
    engine.Step(kFrame);
    EXPECT_EQ(ref.Get(), nullptr);
}

TEST_F(PoolTest, AnObjectDestroyedWhileOutLeavesItsPool) {
    GameObject& g = pool->Spawn(gear, {}, Quat::Identity());
    engine.Destroy(g);
    EXPECT_EQ(pool->SpawnedCount(gear), 0);
    engine.Step(kFrame);
    GameObject& fresh = pool->Spawn(gear, {}, Quat::Identity());
    EXPECT_EQ(pool->SpawnedCount(gear), 1);
    EXPECT_EQ(RootCounts(fresh).create, 1);
}

// Reads the pool's count from its own disable step.
class CountOnDisable : public Component {
public:
    CountOnDisable(const ObjectPool& pool, const TemplateRef& tmpl, int& seen)
        : pool_(pool), tmpl_(tmpl), seen_(seen) {}

protected:
    void OnDisable() override { seen_ = pool_.SpawnedCount(tmpl_); }

private:
    const ObjectPool& pool_;
    TemplateRef tmpl_;
    int& seen_;
};

// The count leaves out every object that is being destroyed, whichever way it goes: destroyed
// itself (at once), under a destroyed parent or in an unloaded scene (from the moment the
// end-of-frame removal begins, so its own disable steps already see it gone), and it stays
// right through despawns and destroys of the same object.
TEST_F(PoolTest, TheSpawnedCountLeavesOutObjectsBeingDestroyedHoweverTheyGo) {
    struct Case {
        const char* name;
        void (*destroy)(Engine&, GameObject& spawned, GameObject& holder);
        int sameFrame;  // the count right after `destroy`, before the frame ends
    };
    const Case cases[] = {
        {"itself", [](Engine& e, GameObject& g, GameObject&) { e.Destroy(g); }, 1},
        {"itself twice",
         [](Engine& e, GameObject& g, GameObject&) {
             e.Destroy(g);
             e.Destroy(g);
         },
         1},
        {"despawned, then destroyed while idle",
         [](Engine& e, GameObject& g, GameObject&) {
             Despawn(g);
             e.Destroy(g);
         },
         1},
        {"destroyed, then despawned",
         [](Engine& e, GameObject& g, GameObject&) {
             e.Destroy(g);
             Despawn(g);
         },
         1},
        {"its parent", [](Engine& e, GameObject&, GameObject& h) { e.Destroy(h); }, 2},
        {"its parent's scene", [](Engine& e, GameObject&, GameObject&) { e.UnloadScene("Side"); },
         2},
    };
    engine.RegisterScene("Side", [](Scene& s) { s.CreateObject("holder"); });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        engine.LoadScene("Side", LoadMode::Additive);
        engine.Step(kFrame);
        GameObject& side = *engine.FindScene("Side")->Roots()[0];
        GameObject& other = pool->Spawn(gear, {}, Quat::Identity());
        GameObject& g = pool->Spawn(gear, {}, Quat::Identity(), &side.GetTransform());
        int seen = -1;
        g.AddComponent<CountOnDisable>(*pool, gear, seen);
        ASSERT_EQ(pool->SpawnedCount(gear), 2);
        c.destroy(engine, g, side);
        EXPECT_EQ(pool->SpawnedCount(gear), c.sameFrame);
        engine.Step(kFrame);
        EXPECT_EQ(seen, 1) << "its disable step sees it gone already";
        EXPECT_EQ(pool->SpawnedCount(gear), 1);
        EXPECT_EQ(pool->SpawnedCount(), 1);
        Despawn(other);
        EXPECT_EQ(pool->SpawnedCount(gear), 0);
        engine.Destroy(other);
        EXPECT_EQ(pool->SpawnedCount(gear), 0);
        if (engine.FindScene("Side") != nullptr) {
            engine.UnloadScene("Side");
        }
        engine.Step(kFrame);
        EXPECT_EQ(pool->SpawnedCount(gear), 0);
    }
}

// Counts read while a pool object and its pooled objects go down together stay sane, and
// the objects that outlive their pool object are destroyed with it.
TEST_F(PoolTest, TheSpawnedCountWhileThePoolObjectGoes) {
    GameObject& under = pool->Spawn(gear, {}, Quat::Identity(), &pool->GetTransform());
    GameObject& away = pool->Spawn(gear, {}, Quat::Identity(), &holder->GetTransform());
    int seen = -1;
    under.AddComponent<CountOnDisable>(*pool, gear, seen);
    Ref<GameObject> awayRef(away);
    engine.Destroy(pool->GetGameObject());
    EXPECT_EQ(pool->SpawnedCount(gear), 2);
    engine.Step(kFrame);
    EXPECT_EQ(seen, 1) << "the pooled child is being destroyed, the other not yet";
    EXPECT_EQ(awayRef.Get(), nullptr);
}

TEST_F(PoolTest, AnIdleObjectDestroyedIsNeverSpawnedAgain) {
    GameObject& kept = pool->Spawn(gear, {}, Quat::Identity());
    GameObject& doomed = pool->Spawn(gear, {}, Quat::Identity());
    Despawn(kept);
    Despawn(doomed);  // the next to be reused
    engine.Destroy(doomed);
    EXPECT_EQ(pool->IdleCount(gear), 1);
    EXPECT_EQ(&pool->Spawn(gear, {}, Quat::Identity()), &kept);  // in the same frame
    Despawn(kept);
    engine.Step(kFrame);
    EXPECT_EQ(&pool->Spawn(gear, {}, Quat::Identity()), &kept);  // and once it is gone
    EXPECT_EQ(pool->IdleCount(gear), 0);
}

TEST_F(PoolTest, PooledObjectsGoWithTheirPoolObject) {
    Ref<GameObject> asRoot(pool->Spawn(trap, {}, Quat::Identity()));
    Ref<GameObject> underHolder(pool->Spawn(gear, {}, Quat::Identity(), &holder->GetTransform()));
    Ref<GameObject> idle(pool->Spawn(gear, {}, Quat::Identity()));
    Despawn(*idle);
    engine.Destroy(pool->GetGameObject());
    engine.Step(kFrame);
    EXPECT_EQ(asRoot.Get(), nullptr);
    EXPECT_EQ(underHolder.Get(), nullptr);
    EXPECT_EQ(idle.Get(), nullptr);
    EXPECT_EQ(holder->GetTransform().ChildCount(), 0u);
}

TEST_F(PoolTest, UnloadingThePoolSceneTakesEveryPooledObject) {
    Ref<GameObject> a(pool->Spawn(trap, {}, Quat::Identity()));
    Ref<GameObject> b(pool->Spawn(gear, {}, Quat::Identity(), &pool->GetTransform()));
    engine.UnloadScene("Arena");
    engine.Step(kFrame);
    engine.Step(kFrame);
    EXPECT_EQ(a.Get(), nullptr);
    EXPECT_EQ(b.Get(), nullptr);
    EXPECT_EQ(engine.ObjectCount(), 0u);
}

TEST_F(PoolTest, GlobalSpawnUsesThePoolServingTheTemplateOrMakesOne) {
    pool->Spawn(gear, {}, Quat::Identity());
    EXPECT_EQ(FindPoolFor(engine, gear), pool);
    Spawn(engine, gear, {}, Quat::Identity());
    EXPECT_EQ(pool->SpawnedCount(gear), 2);

    EXPECT_EQ(FindPoolFor(engine, trap), nullptr);
    GameObject& t = Spawn(engine, trap, {}, Quat::Identity());
    ObjectPool* made = FindPoolFor(engine, trap);
    ASSERT_NE(made, nullptr);
    EXPECT_NE(made, pool);
    Despawn(t);
    EXPECT_EQ(&Spawn(engine, trap, {}, Quat::Identity()), &t);
    EXPECT_EQ(made->SpawnedCount(trap), 1);
}

// The engine's lookups by type and by tag follow a pooled object out of and back into play.
TEST_F(PoolTest, LookupsFollowAPooledObjectThroughDespawnReuseAndThePoolsEnd) {
    GameObject& g = pool->Spawn(gear, {}, Quat::Identity(), &holder->GetTransform());
    g.SetTag("Gear");
    Life* life = g.GetComponent<Life>();
    EXPECT_EQ(engine.FindFirstObjectOfType<Life>(), life);
    EXPECT_EQ(engine.FindWithTag("Gear"), &g);
    Despawn(g);  // back under its pool, switched off
    EXPECT_EQ(engine.FindFirstObjectOfType<Life>(), nullptr);
    EXPECT_EQ(engine.FindFirstObjectOfType<Life>(true), life);
    EXPECT_EQ(engine.FindWithTag("Gear"), nullptr);
    ASSERT_EQ(&pool->Spawn(gear, {}, Quat::Identity()), &g);
    EXPECT_EQ(engine.FindFirstObjectOfType<Life>(), life);
    EXPECT_EQ(engine.FindWithTag("Gear"), &g);
    Despawn(g);
    engine.Destroy(pool->GetGameObject());  // the pool object takes its pooled objects along
    engine.Step(kFrame);
    EXPECT_EQ(engine.FindFirstObjectOfType<Life>(true), nullptr);
    EXPECT_EQ(engine.FindWithTag("Gear"), nullptr);
}

}  // namespace
}  // namespace arena::pool
