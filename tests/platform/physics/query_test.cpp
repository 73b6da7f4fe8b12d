/*
 * Checks sphere queries, the tracking of still colliders and the broad phase of the physics world
 * by comparing their answers with hand-worked positions or with a slow test of every pair. The
 * small scenes share a fixture that builds four colliders and steps once; tests then edit
 * transforms or switches, usually step again, and query by name. The larger random scene
 * recomputes the expected pairs and hits from the shapes left after a step. The last test runs one
 * seeded simulation twice and compares a hash of body positions and a count of trigger events.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <set>
#include <utility>

#include "physics_fixture.h"
#include "platform/core/random.h"

namespace arena::physics::fixture {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Sorted so that expectations don't depend on the order in which the world reports hits. Repeats
// are kept: an object with two overlapping colliders gives its name twice, which the
// moving-collider test counts on.
std::vector<std::string> Names(const std::vector<Collider*>& colliders) {
    std::vector<std::string> names;
    for (Collider* c : colliders) {
        names.push_back(c->GetGameObject().Name());
    }
    std::sort(names.begin(), names.end());
    return names;
}

// The four colliders lie far enough apart for a query to pick out one or two of them, and other
// tests add objects in the empty space around x = -30. Adding a collider here changes the total of
// 4 expected below.
class OverlapTest : public PhysicsTest {
protected:
    void SetUp() override {
        MakeSphere("car", {0, 1, 0}, 1, false);
        MakeSphere("gear", {3, 1, 0}, 0.5f, true);
        // One unit deep around z = 6, so its near face is at z = 5.5; the queries below are placed
        // by that face.
        MakeWall("wall", {0, 1, 6}, {20, 2, 1});
        MakeSphere("far", {50, 1, 50}, 1, false);
        Step();
    }
    // The same vector is reused between calls, so the expectations hold only if OverlapSphere
    // replaces what an earlier query left in it.
    std::vector<std::string> Query(Vec3 c, float r, QueryTriggers t = QueryTriggers::UseGlobal) {
        world.OverlapSphere(c, r, hits, t);
        return Names(hits);
    }
    std::vector<Collider*> hits;
};

TEST_F(OverlapTest, FindsSpheresAndBoxesTheQueryOverlaps) {
    EXPECT_THAT(Query({0, 1, 0}, 0.1f), ElementsAre("car"));
    // The query is 1.5 from both centres: within 1 + 1.2 = 2.2 for the car and 0.5 + 1.2 = 1.7 for
    // the gear.
    EXPECT_THAT(Query({1.5f, 1, 0}, 1.2f), ElementsAre("car", "gear"));
    // Reaches z = 5.8, past the face at 5.5, though its centre is outside the box.
    EXPECT_THAT(Query({5, 1, 4.8f}, 1), ElementsAre("wall"));
    EXPECT_THAT(Query({20, 1, -20}, 5), IsEmpty());
    // Touching is not overlapping.
    EXPECT_THAT(Query({0, 1, 3}, 2), IsEmpty());
    // The far sphere is about 70.7 away on the diagonal, so a radius of 100 takes in the whole
    // scene, the trigger included.
    EXPECT_EQ(world.OverlapSphere({0, 1, 0}, 100, hits), 4u);
}

TEST_F(OverlapTest, TriggersTakePartUnlessTheQueryOrTheGlobalSettingSaysNo) {
    EXPECT_TRUE(world.QueriesHitTriggers());
    EXPECT_THAT(Query({3, 1, 0}, 0.2f), ElementsAre("gear"));
    EXPECT_THAT(Query({3, 1, 0}, 0.2f, QueryTriggers::Ignore), IsEmpty());
    world.SetQueriesHitTriggers(false);
    EXPECT_THAT(Query({3, 1, 0}, 0.2f), IsEmpty());
    // An explicit choice in the query wins over the global setting, which is off by now.
    EXPECT_THAT(Query({3, 1, 0}, 0.2f, QueryTriggers::Collide), ElementsAre("gear"));
}

// There is no step between these edits and the queries: a query has to notice by itself that a
// collider was switched on or off.
TEST_F(OverlapTest, SeesCollidersEnabledSinceTheLastStepAndForgetsDisabledOnes) {
    GameObject& fresh = MakeSphere("fresh", {-10, 1, -10}, 1, false);
    EXPECT_THAT(Query({-10, 1, -10}, 0.5f), ElementsAre("fresh"));
    fresh.SetActive(false);
    EXPECT_THAT(Query({-10, 1, -10}, 0.5f), IsEmpty());
}

TEST_F(OverlapTest, SphereFollowsTheLossyScaleOfItsParents) {
    GameObject& root = engine.CreateObject("root");
    root.GetTransform().SetPosition({-30, 1, 0});
    root.GetTransform().SetLocalScale({3, 1, 1});
    MakeSphere("scaled", {-30, 1, 0}, 1, false, &root.GetTransform());
    Step();
    // Radius 1 times the largest scale axis, 3.
    EXPECT_THAT(Query({-30, 1, 2.8f}, 0.1f), ElementsAre("scaled"));
    // This query comes no nearer than 3.1 to the centre, the one above 2.7, which brackets the
    // radius of 3 along z although only x is scaled.
    EXPECT_THAT(Query({-30, 1, 3.2f}, 0.1f), IsEmpty());
    // The centre is at y = 1, so the bottom is 1 - 3 = -2.
    EXPECT_FLOAT_EQ(root.GetComponentInChildren<SphereCollider>()->WorldBounds().min.y, -2);
}

TEST_F(OverlapTest, ShapeFollowsRadiusChangesAndParentMovesOfAStillCollider) {
    GameObject& root = engine.CreateObject("root");
    GameObject& kid = MakeSphere("kid", {-30, 1, 0}, 1, false, &root.GetTransform());
    Step();
    kid.GetComponent<SphereCollider>()->SetRadius(3);  // its own transform stays put
    Step();
    // Comes within 2.4 of the centre: a hit for the new radius of 3, a miss for the old one of 1.
    EXPECT_THAT(Query({-30, 1, 2.5f}, 0.1f), ElementsAre("kid"));
    root.GetTransform().SetPosition({0, 0, -30});  // only the parent moves
    Step();
    EXPECT_THAT(Query({-30, 1, -30}, 0.1f), ElementsAre("kid"));
    EXPECT_THAT(Query({-30, 1, 0}, 0.1f), IsEmpty());
}

// A still collider is read again only when its transform moves: every way a transform can
// move, with two colliders on one transform (the first of them switched off in one case), is
// seen at the next step, and nothing is left where it was.
TEST_F(OverlapTest, StillCollidersAreSeenWhereverTheirTransformsMove) {
    struct Parts {
        Transform& root;
        Transform& mid;
        Transform& kid;
        Transform& other;  // at (0, 0, -20)
    };
    struct Case {
        const char* name;
        // An edit may step the world itself, to let an intermediate state settle before the next
        // change.
        std::function<Vec3(Parts&)> edit;  // returns the kid's new position
    };
    const Case cases[] = {
        {"itself",
         [&](Parts& p) {
             p.kid.SetPosition({-30, 1, -20});
             return Vec3{-30, 1, -20};
         }},
        {"an ancestor",
         [&](Parts& p) {
             p.root.SetPosition({0, 0, -20});
             return Vec3{-30, 1, -20};
         }},
        {"its parent's scale",
         [&](Parts& p) {
             // The kid's offset from mid is scaled along with its size: (-30, 1, 0) doubles to
             // (-60, 2, 0).
             p.mid.SetLocalScale({2, 2, 2});
             return Vec3{-60, 2, 0};
         }},
        {"itself, read, then an ancestor",
         [&](Parts& p) {
             p.kid.SetPosition({-30, 1, -10});
             (void)p.kid.Position();
             // Adds -20 to the kid's own -10, giving z = -30. Reading the position between the two
             // moves must not hide the second one.
             p.root.SetPosition({0, 0, -20});
             return Vec3{-30, 1, -30};
         }},
        {"an ancestor in two steps",
         [&](Parts& p) {
             p.root.SetPosition({0, 0, -10});
             Step();
             p.mid.SetLocalPosition({0, 0, -10});
             return Vec3{-30, 1, -20};
         }},
        {"under another parent",
         [&](Parts& p) {
             // With false the kid keeps its local position (-30, 1, 0), so the new parent at z =
             // -20 moves it at once.
             p.kid.SetParent(&p.other, false);
             return Vec3{-30, 1, -20};
         }},
        {"with its new parent",
         [&](Parts& p) {
             // Here the kid stays where it is in the world, at z = 0, which makes its local z 20
             // under a parent at -20. Moving that parent to -40 then brings it to -20.
             p.kid.SetParent(&p.other);
             Step();
             p.other.SetPosition({0, 0, -40});
             return Vec3{-30, 1, -20};
         }},
        {"while switched off",
         [&](Parts& p) {
             p.kid.GetGameObject().SetActive(false);
             Step();
             // Moves while the kid is out of the world, with a step on either side, so the change
             // must still be known when it is switched on.
             p.root.SetPosition({0, 0, -20});
             Step();
             p.kid.GetGameObject().SetActive(true);
             return Vec3{-30, 1, -20};
         }},
        {"its first collider off",
         [&](Parts& p) {
             p.kid.GetGameObject().GetComponent<SphereCollider>()->SetEnabled(false);
             Step();
             p.root.SetPosition({0, 0, -20});
             Step();
             EXPECT_THAT(Query({-30, 1, -20}, 0.1f), ElementsAre("kid"));  // the box
             p.kid.GetGameObject().GetComponent<SphereCollider>()->SetEnabled(true);
             return Vec3{-30, 1, -20};
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameObject& root = engine.CreateObject("root");
        GameObject& mid = engine.CreateObject("mid", &root.GetTransform());
        GameObject& kid = MakeSphere("kid", {-30, 1, 0}, 1, false, &mid.GetTransform());
        kid.AddComponent<BoxCollider>(BoxColliderDef{.size = {1, 1, 1}});
        GameObject& other = engine.CreateObject("other");
        other.GetTransform().SetPosition({0, 0, -20});
        Step();
        // The name appears twice, once for the sphere and once for the box; a single entry would
        // mean that one of them was missed.
        ASSERT_THAT(Query({-30, 1, 0}, 0.1f), ElementsAre("kid", "kid"));
        Parts parts{root.GetTransform(), mid.GetTransform(), kid.GetTransform(),
                    other.GetTransform()};
        const Vec3 now = c.edit(parts);
        Step();
        EXPECT_THAT(Query(now, 0.1f), ElementsAre("kid", "kid"));
        EXPECT_THAT(Query({-30, 1, 0}, 0.1f), IsEmpty());
        // Both trees go, since two cases hang the kid under other. Leftovers would spoil later
        // cases, several of which end at the same place, (-30, 1, -20).
        engine.Destroy(root);
        engine.Destroy(other);
        Step();
    }
}

// The grid must agree with testing every pair, with moving and resting colliders, wide ones
// kept out of the grid, colliders switched on and off, and the grid rebuilt at several sizes.
TEST_F(PhysicsTest, BroadPhaseAgreesWithTestingEveryPair) {
    Random random(7);
    std::vector<GameObject*> objects;
    for (int i = 0; i < 400; ++i) {
        Vec3 p{random.Range(-60.0f, 60.0f), 0, random.Range(-60.0f, 60.0f)};
        float r = random.Range(0.3f, 2.5f);
        GameObject& o = MakeSphere("s" + std::to_string(i), p, r, i % 3 != 0);
        if (i % 10 == 0) {
            o.AddComponent<Rigidbody>(RigidbodyDef{
                .velocity = {random.Range(-30.0f, 30.0f), 0, random.Range(-30.0f, 30.0f)}});
        }
        objects.push_back(&o);
    }
    // Wider than the grid takes: kept in the list of large colliders.
    auto& arena = *MakeSphere("arena", {0, 0, 0}, 70, true).GetComponent<SphereCollider>();
    auto& wall = *MakeWall("wall", {0, 0, 65}, {140, 4, 2}).GetComponent<BoxCollider>();

    // Counts pairs with at least one trigger, as two solids make no trigger pair. The wall is
    // solid and is therefore tested against triggers only; inactive objects are left out.
    auto bruteForceTriggerPairs = [&] {
        std::vector<std::pair<SphereShape, bool>> all{{arena.WorldShape(), true}};
        for (GameObject* o : objects) {
            if (o->ActiveInHierarchy()) {
                auto* c = o->GetComponent<SphereCollider>();
                all.emplace_back(c->WorldShape(), c->IsTrigger());
            }
        }
        const BoxShape box = wall.WorldShape();
        size_t count = 0;
        for (size_t i = 0; i < all.size(); ++i) {
            if (all[i].second && Overlaps(all[i].first, box)) {
                ++count;
            }
            for (size_t j = i + 1; j < all.size(); ++j) {
                if ((all[i].second || all[j].second) && Overlaps(all[i].first, all[j].first)) {
                    ++count;
                }
            }
        }
        return count;
    };

    std::vector<Collider*> hits;
    for (int step = 0; step < 40; ++step) {
        // Toggles one object at steps 2, 7, 12 and so on, so some leave and others may come back
        // during the run.
        if (step % 5 == 2) {
            GameObject* o = objects[static_cast<size_t>(random.Range(0, 400))];
            o->SetActive(!o->ActiveSelf());
        }
        for (int k = 0; k < 20; ++k) {
            GameObject* o = objects[static_cast<size_t>(random.Range(0, 400))];
            o->GetTransform().Translate({random.Range(-2.0f, 2.0f), 0, random.Range(-2.0f, 2.0f)},
                                        Space::World);
        }
        // From step 20 the size changes at every step, going round 3.5, 1.5 and 2.5, which makes
        // the grid change under colliders that are already in it.
        world.Settings().cellSize = step < 20 ? 0 : 1.5f + static_cast<float>(step % 3);
        Step();
        ASSERT_EQ(world.TriggerPairCount(), bruteForceTriggerPairs()) << "step " << step;

        // Queries against every collider, with and without triggers.
        Vec3 c{random.Range(-60.0f, 60.0f), 0, random.Range(-60.0f, 60.0f)};
        float r = random.Range(0.5f, 8.0f);
        const bool triggers = step % 2 == 0;
        world.OverlapSphere(c, r, hits, triggers ? QueryTriggers::Collide : QueryTriggers::Ignore);
        std::set<std::string> expected;
        for (GameObject* o : objects) {
            auto* sc = o->GetComponent<SphereCollider>();
            if (o->ActiveInHierarchy() && (triggers || !sc->IsTrigger()) &&
                Overlaps(SphereShape{c, r}, sc->WorldShape())) {
                expected.insert(o->Name());
            }
        }
        std::set<std::string> got;
        for (Collider* h : hits) {
            // The wide sphere and the wall are not in the expected set, so they are dropped here;
            // the objects compared are those named "s" and a number.
            if (h->GetGameObject().Name().starts_with("s")) {
                got.insert(h->GetGameObject().Name());
            }
        }
        ASSERT_EQ(got, expected) << "step " << step;
    }
}

TEST(PhysicsDeterminism, RunsRepeatExactly) {
    // Builds its own engine and reseeds its own generator, so nothing carries over from one run to
    // the next.
    auto run = [] {
        Engine engine;
        engine.RequireSystem<PhysicsWorld>();
        Random random(3);
        std::vector<Rigidbody*> bodies;
        int events = 0;
        for (int i = 0; i < 60; ++i) {
            GameObject& o = engine.CreateObject("o");
            o.GetTransform().SetPosition(
                {random.Range(-20.0f, 20.0f), 0, random.Range(-20.0f, 20.0f)});
            auto& c = o.AddComponent<SphereCollider>(
                SphereColliderDef{.radius = random.Range(0.5f, 1.5f), .isTrigger = i % 2 == 0});
            (c.ObserveTriggerEnter() | rx::Subscribe([&](Collider*) { ++events; })).AddTo(o);
            if (i % 3 == 0) {
                bodies.push_back(&o.AddComponent<Rigidbody>(RigidbodyDef{
                    .velocity = {random.Range(-20.0f, 20.0f), 0, random.Range(-20.0f, 20.0f)}}));
            }
        }
        GameObject& wall = engine.CreateObject("wall");
        // Left at the origin, it covers x from -2 to 2 and z from -15 to 15, in the middle of the
        // area where the objects start.
        wall.AddComponent<BoxCollider>(BoxColliderDef{.size = {4, 4, 30}});
        uint64_t hash = 1469598103934665603ull;
        for (int step = 0; step < 200; ++step) {
            engine.Step(0.02);
            for (Rigidbody* b : bodies) {
                Vec3 p = b->Position();
                for (float f : {p.x, p.y, p.z}) {
                    uint32_t bits;
                    // Hashes the exact bits of the float, so even a difference in the last place
                    // counts; a comparison with a tolerance would hide it.
                    std::memcpy(&bits, &f, sizeof bits);
                    // The result depends on the order of the values as well as on the values. The
                    // unsigned product wraps around, which is well defined.
                    hash = (hash ^ bits) * 1099511628211ull;
                }
            }
        }
        return std::make_pair(hash, events);
    };
    auto first = run();
    EXPECT_EQ(first, run());
    // Two runs without any events would also be equal, so this makes sure that triggers were
    // delivered.
    EXPECT_GT(first.second, 0);
}

}  // namespace
}  // namespace arena::physics::fixture
