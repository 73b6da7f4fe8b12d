/*
 * Checks how gears enter the arena: scattered at once, poured out with a jump, or added in timed
 * batches limited by the pool's capacity. Each test builds its own engine with a tagged pool and a
 * spawner, and the first Step starts the spawner, so tests take it before they call the spawner
 * directly. Later checks follow gears back into the pool and out again, where a leftover jump
 * could move a reused object.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "game/gears/gear_instantiator.h"
#include "platform/base/assert_throws.h"
#include "platform/core/engine.h"
#include "platform/pool/object_pool.h"
#include "platform/rx/operators.h"

namespace GameAssets::Scripts {
namespace {

using arena::Engine;
using arena::GameObject;
using arena::Vec3;
using GameSettingsNamespace::GameSettings;

constexpr double kFrame = 1.0 / 60.0;

// A gear pool tagged "GearPool" and a spawner of a bare gear template.
struct Arena {
    // Creates and tags the pool before the spawner, whose Def names no pool. Nothing has started
    // when the constructor returns; the initial gears and the first batch come with the first
    // Step.
    explicit Arena(GameSettings s, int capacity = 100) {
        settings = std::make_shared<GameSettings>(std::move(s));
        gearTemplate = std::make_shared<arena::Template>(arena::Template{
            .name = "Gear", .build = [](GameObject& root) { root.AddComponent<Gear>(); }});
        GameObject& poolObject = engine.CreateObject("GearPool");
        poolObject.SetTag(GearInstantiator::GearPoolTag);
        pool = &poolObject.AddComponent<arena::pool::ObjectPool>(
            arena::pool::PoolDef{.capacity = capacity});
        spawnerObject = &engine.CreateObject("GearSpawner");
        spawner = &spawnerObject->AddComponent<GearInstantiator>(
            GearInstantiator::Def{gearTemplate, *settings});
    }
    int Spawned() const { return pool->SpawnedCount(gearTemplate); }
    // The spawned gears, in the pool object's children.
    std::vector<Gear*> Gears() const {
        std::vector<Gear*> out;
        pool->GetGameObject().GetComponentsInChildren<Gear>(out);
        return out;
    }

    // Comes before the engine so that it is in place when the engine is built and is destroyed
    // only after it.
    arena::testing::AssertThrows asserts;
    Engine engine;
    std::shared_ptr<GameSettings> settings;
    arena::TemplateRef gearTemplate;
    arena::pool::ObjectPool* pool = nullptr;
    GameObject* spawnerObject = nullptr;
    GearInstantiator* spawner = nullptr;
};

// Settings under which the spawner adds nothing by itself, so every gear counted comes from the
// test's own call. The jump values set the timing used below: a single jump lasting half a second.
GameSettings Quiet() {
    GameSettings s;
    s.initialGearAmount = 0;
    s.continuousGearSpawnAmount = 0;
    s.gearSpawnRate = 1;
    s.gearSpawnRadius = 10;
    s.gearJumpPower = 2;
    s.gearJumpNumber = 1;
    s.gearJumpDuration = 0.5f;
    return s;
}

// A batch is spawned whole or not at all: the gears already out plus the batch must not exceed the
// capacity. With 90 out and batches of 10, the first gives 100 and the next, at 110, is skipped.
TEST(GearInstantiatorTest, BatchesSpawnOnlyWhenTheWholeBatchFitsThePool) {
    struct Case {
        int capacity;
        int initial;
        int batch;
        int expected;
    };
    const Case cases[] = {
        {100, 95, 10, 95},   // 105 > 100: every tick is skipped
        {100, 90, 10, 100},  // the first tick fills the pool exactly, later ones are skipped
        {0, 5, 1, 5},        // capacity 0: no batch ever, the initial scatter still happens
        {30, 0, 10, 30},     // one batch at start and one each period until full
    };
    for (const Case& c : cases) {
        GameSettings s = Quiet();
        s.initialGearAmount = c.initial;
        s.continuousGearSpawnAmount = c.batch;
        Arena a(s, c.capacity);
        a.engine.Step(kFrame);
        // At one tick a second this leaves room for more batches than any case can take, so the
        // count has settled.
        a.engine.Run(5.0);
        EXPECT_EQ(a.Spawned(), c.expected)
            << "capacity " << c.capacity << ", initial " << c.initial << ", batch " << c.batch;
    }
}

// With capacity 4 and batches of 2 the count goes 2, then 4, then stays, as 4 + 2 is over the
// limit. Two gears returned make room, and the next tick fills the pool again: a skipped tick does
// not stop the timer.
TEST(GearInstantiatorTest, BatchesKeepComingAtTheRateAsGearsLeave) {
    GameSettings s = Quiet();
    s.continuousGearSpawnAmount = 2;
    s.gearSpawnRate = 0.5f;
    Arena a(s, 4);
    a.engine.Step(kFrame);  // start: the first batch at once
    EXPECT_EQ(a.Spawned(), 2);
    a.engine.Run(0.5);
    EXPECT_EQ(a.Spawned(), 4);
    a.engine.Run(0.5);
    EXPECT_EQ(a.Spawned(), 4);  // full
    // The list is fetched again for the second return, because the first gear is no longer among
    // the spawned ones.
    arena::pool::Despawn(a.Gears().front()->GetGameObject());
    arena::pool::Despawn(a.Gears().front()->GetGameObject());
    a.engine.Run(0.5);
    EXPECT_EQ(a.Spawned(), 4);
}

TEST(GearInstantiatorTest, ScatterPlacesGearsInTheSquareAtHalfHeightTurnedAboutTheVertical) {
    Arena a(Quiet());
    a.engine.Step(kFrame);
    // Asks for 200 gears from a pool of capacity 100 and gets them all: the capacity limits the
    // timed batches, not a direct scatter.
    a.spawner->InstantiateGear({20, 7, -4}, 3, 200);
    ASSERT_EQ(a.Spawned(), 200);
    for (Gear* g : a.Gears()) {
        const Vec3 p = g->GetTransform().Position();
        // The radius is half the side of a square: 20 ± 3 gives 17 to 23 for x, and -4 ± 3 gives
        // -7 to -1 for z. The centre's height of 7 is ignored.
        EXPECT_GE(p.x, 17.0f);
        EXPECT_LE(p.x, 23.0f);
        EXPECT_GE(p.z, -7.0f);
        EXPECT_LE(p.z, -1.0f);
        EXPECT_FLOAT_EQ(p.y, 0.5f);
        const arena::Quat r = g->GetTransform().Rotation();
        EXPECT_FLOAT_EQ(r.x, 0.0f);
        EXPECT_FLOAT_EQ(r.z, 0.0f);
        // For a turn about one axis, w is the cosine of half the angle. At 90 degrees that is cos
        // 45, about 0.70711, so the bound sits just below it.
        EXPECT_GE(r.w, 0.70710f);  // a turn of at most 90 degrees either way
        EXPECT_EQ(g->GetTransform().Parent(), &a.pool->GetTransform());
    }
}

TEST(GearInstantiatorTest, RadiusZeroAndEmptyAmounts) {
    Arena a(Quiet());
    a.engine.Step(kFrame);
    a.spawner->InstantiateGear({2, 7, 3}, 0, 5);
    for (Gear* g : a.Gears()) {
        EXPECT_TRUE(arena::ApproxEqual(g->GetTransform().Position(), {2, 0.5f, 3}));
    }
    // Zero and negative amounts spawn nothing, for scatter and pour alike; the count stays at the
    // five from before.
    a.spawner->InstantiateGear({}, 5, 0);
    a.spawner->InstantiateGear({}, 5, -3);
    a.spawner->PourGear({}, 5, 0, 0);
    a.spawner->PourGear({}, 5, -1, 0);
    EXPECT_EQ(a.Spawned(), 5);
    // Lets time pass to show that the empty pours left nothing behind to spawn later.
    a.engine.Run(1.0);
    EXPECT_EQ(a.Spawned(), 5);
}

TEST(GearInstantiatorTest, PouredGearsStartAtTheCentreOnTheGroundAndJumpTheNextFrame) {
    Arena a(Quiet());
    a.engine.Step(kFrame);
    a.spawner->PourGear({4, 7, -2}, 2, 12, 0);
    ASSERT_EQ(a.Spawned(), 12);
    for (Gear* g : a.Gears()) {
        EXPECT_TRUE(arena::ApproxEqual(g->GetTransform().Position(), {4, 0, -2}));
        // Pouring only places the gear; its jump begins in the following step, which leaves a
        // frame in which it is out but still at rest.
        EXPECT_FALSE(g->IsJumping());
    }
    a.engine.Step(kFrame);
    for (Gear* g : a.Gears()) {
        EXPECT_TRUE(g->IsJumping());
    }
    // Slightly longer than the half-second jump, so every gear has landed, within 2 of the centre
    // on each axis and at the scatter's height of 0.5.
    a.engine.Run(0.6);
    for (Gear* g : a.Gears()) {
        const Vec3 p = g->GetTransform().Position();
        EXPECT_FALSE(g->IsJumping());
        EXPECT_FLOAT_EQ(p.y, 0.5f);
        EXPECT_GE(p.x, 2.0f);
        EXPECT_LE(p.x, 6.0f);
        EXPECT_GE(p.z, -4.0f);
        EXPECT_LE(p.z, 0.0f);
    }
}

TEST(GearInstantiatorTest, RadiusZeroPourJumpsStraightUpAndLandsOnTheCentre) {
    Arena a(Quiet());
    a.engine.Step(kFrame);
    a.spawner->PourGear({1, 0, 1}, 0, 1, 0);
    Gear* g = a.Gears().front();
    float highest = 0;
    // Forty frames are about 0.67 seconds, enough for the whole jump. Sampling each frame catches
    // sideways drift on the way, which a check of the landing point would miss.
    for (int i = 0; i < 40; ++i) {
        a.engine.Step(kFrame);
        const Vec3 p = g->GetTransform().Position();
        EXPECT_FLOAT_EQ(p.x, 1.0f);
        EXPECT_FLOAT_EQ(p.z, 1.0f);
        highest = std::max(highest, p.y);
    }
    EXPECT_GT(highest, 1.5f);
    EXPECT_TRUE(arena::ApproxEqual(g->GetTransform().Position(), {1, 0.5f, 1}));
}

TEST(GearInstantiatorTest, AGearPickedUpMidJumpStaysPutInThePoolAndWhenReused) {
    Arena a(Quiet());
    a.engine.Step(kFrame);
    a.spawner->PourGear({0, 0, 0}, 3, 1, 0);
    a.engine.Step(kFrame);
    // The second step takes the gear into its jump, so that it is returned while moving.
    a.engine.Step(kFrame);
    Gear* g = a.Gears().front();
    ASSERT_TRUE(g->IsJumping());
    arena::pool::Despawn(g->GetGameObject());
    EXPECT_EQ(a.Spawned(), 0);
    EXPECT_FALSE(g->IsJumping());
    // Noted after the return, as the place where the gear must stay while it is idle.
    const Vec3 parked = g->GetTransform().Position();
    a.engine.Run(1.0);
    EXPECT_TRUE(arena::ApproxEqual(g->GetTransform().Position(), parked));

    // Reused by a scatter: the old jump does not move it.
    a.spawner->InstantiateGear({9, 0, 9}, 0, 1);
    // Makes sure the pool handed out the same object; with another gear the check below would
    // prove nothing about the old jump.
    ASSERT_EQ(a.Gears().front(), g);
    a.engine.Run(1.0);
    EXPECT_TRUE(arena::ApproxEqual(g->GetTransform().Position(), {9, 0.5f, 9}));
}

// No step runs between the pour and the return, so the jump is still waiting to begin. It must be
// dropped with the return, or it would start on the gear's next use.
TEST(GearInstantiatorTest, AGearPickedUpBeforeItsJumpBeginsNeverJumps) {
    Arena a(Quiet());
    a.engine.Step(kFrame);
    a.spawner->PourGear({0, 0, 0}, 3, 1, 0);
    Gear* g = a.Gears().front();
    arena::pool::Despawn(g->GetGameObject());
    a.spawner->InstantiateGear({5, 0, 5}, 0, 1);  // the same object, handed out again
    ASSERT_EQ(a.Gears().front(), g);
    a.engine.Run(1.0);
    EXPECT_FALSE(g->IsJumping());
    EXPECT_TRUE(arena::ApproxEqual(g->GetTransform().Position(), {5, 0.5f, 5}));
}

TEST(GearInstantiatorTest, AGearIsALevelZeroTargetThatSignalsItsReturnToThePool) {
    using namespace arena::rx;
    Arena a(Quiet());
    a.engine.Step(kFrame);
    a.spawner->InstantiateGear({}, 1, 1);
    Gear* g = a.Gears().front();
    const ITargetable& target = *g;
    EXPECT_EQ(target.Level(), 0);
    std::vector<int> levels;
    bool completed = false;
    auto levelSub = target.ObserveLevel() |
                    Subscribe([&](int l) { levels.push_back(l); }, [&] { completed = true; });
    // The level of a gear cannot change, so the stream gives its one value and completes at once.
    EXPECT_EQ(levels, std::vector<int>{0});
    EXPECT_TRUE(completed);
    int disables = 0;
    auto disableSub = target.ObserveDisable() | Subscribe([&] { ++disables; });
    arena::pool::Despawn(g->GetGameObject());
    EXPECT_EQ(disables, 1);
}

// The instance is set when the component is added, before any Step. Destroying the spawner returns
// its gears and leaves the pool in place: all seven are idle, ready for reuse, not destroyed.
TEST(GearInstantiatorTest, TheLastSpawnerIsTheInstanceAndItsDestructionEmptiesThePool) {
    Arena a(Quiet());
    EXPECT_EQ(GearInstantiator::Instance(), a.spawner);
    a.engine.Step(kFrame);
    a.spawner->InstantiateGear({}, 5, 7);
    EXPECT_EQ(a.spawner->GearPool(), a.pool);
    a.engine.Destroy(*a.spawnerObject);
    a.engine.Step(kFrame);
    EXPECT_EQ(a.Spawned(), 0);
    EXPECT_EQ(a.pool->IdleCount(a.gearTemplate), 7);
}

}  // namespace
}  // namespace GameAssets::Scripts
