/*
 * Tests particle emission and trails by moving an object, stepping the engine by 0.02 s and
 * counting particles or points. Emitters and trails sample their transform during a step, so a
 * position must be set before the Step that should see it. The particle tests start from one def
 * with still, long-lived particles and override what they need. Only the ribbon test makes a
 * camera, because segments are counted when drawn.
 */
#include <gtest/gtest.h>

#include "platform/render/camera.h"
#include "platform/render/particle_system.h"
#include "render_test_support.h"

namespace arena::render {
namespace {

constexpr double kFrame = 0.02;

class ParticleTest : public testing::RenderFixture {
protected:
    ParticleSystem& Make(ParticleSystemDef def) {
        GameObject& o = engine.CreateObject("Fx");
        return o.AddComponent<ParticleSystem>(def);
    }

    // Zero speed and radius leave each particle where it was emitted, and the lifetime of 100 s
    // outlasts the tests, so the count equals the number emitted as long as it stays under the
    // cap.
    static ParticleSystemDef ByDistance(float rate) {
        ParticleSystemDef d;
        d.startLifetime = 100;
        d.startSpeed = 0;
        d.shapeRadius = 0;
        d.maxParticles = 1000;
        d.emission = {.enabled = true, .rateOverTime = 0, .rateOverDistance = rate};
        return d;
    }

    // Moves the emitter by `step` every frame for `frames` frames.
    void Drive(ParticleSystem& p, Vec3 step, int frames) {
        for (int i = 0; i < frames; ++i) {
            p.GetTransform().SetPosition(p.GetTransform().Position() + step);
            engine.Step(kFrame);
        }
    }
};

TEST_F(ParticleTest, RateOverDistanceEmitsPerUnitTravelledCarryingFractions) {
    struct Case {
        float rate;
        Vec3 step;
        int frames;
        size_t expected;
    };
    // In the second case each frame is worth 0.3 of a particle; without the carry none would ever
    // appear. The fourth frame reaches 1.2, emits one and keeps 0.2. Eleven frames end at 3.3,
    // clear of a whole number where float rounding could tip the count.
    const Case cases[] = {
        {2.0f, {1, 0, 0}, 10, 20},     // 10 units at 2 per unit
        {1.0f, {0.3f, 0, 0}, 11, 3},   // fractions carry over frames (3.3 units)
        {0.5f, {0, 0, 0.25f}, 16, 2},  // 4 units at one per two units
        {1.0f, {0, 0, 0}, 20, 0},      // standing still emits nothing
    };
    for (const Case& c : cases) {
        ParticleSystem& p = Make(ByDistance(c.rate));
        engine.Step(kFrame);  // first frame: the emitter's starting point
        Drive(p, c.step, c.frames);
        EXPECT_EQ(p.Particles().size(), c.expected) << "rate " << c.rate;
        engine.Destroy(p.GetGameObject());
        engine.Step(kFrame);
    }
}

TEST_F(ParticleTest, DistanceParticlesAreLaidAlongThePathNotInAHeap) {
    ParticleSystem& p = Make(ByDistance(1.0f));
    engine.Step(kFrame);
    Drive(p, {8, 0, 0}, 1);
    ASSERT_EQ(p.Particles().size(), 8u);
    std::vector<float> xs;
    for (const Particle& q : p.Particles()) {
        xs.push_back(q.position.x);
    }
    // Sorting keeps the check independent of the order in which the system stores its particles.
    std::sort(xs.begin(), xs.end());
    for (size_t i = 0; i < xs.size(); ++i) {
        // The first particle lies one full interval from the start and the last at the new
        // position, hence x 1 to 8.
        EXPECT_NEAR(xs[i], static_cast<float>(i + 1), 1e-3f);
    }
}

TEST_F(ParticleTest, EmissionSwitchStopsAndResumesEmission) {
    ParticleSystem& p = Make(ByDistance(1.0f));
    p.Emission().enabled = false;
    engine.Step(kFrame);
    Drive(p, {1, 0, 0}, 5);
    EXPECT_EQ(p.Particles().size(), 0u);
    p.Emission().enabled = true;
    Drive(p, {1, 0, 0}, 5);
    // Travel while off must not be saved up: counting those 5 units as well would give 10
    // particles.
    EXPECT_EQ(p.Particles().size(), 5u) << "no burst of the distance travelled while off";
}

TEST_F(ParticleTest, RateOverTimeFollowsTheGameClockAndPausesWithIt) {
    ParticleSystemDef d = ByDistance(0);
    d.emission.rateOverTime = 10;
    ParticleSystem& p = Make(d);
    for (int i = 0; i < 50; ++i) {
        engine.Step(kFrame);  // one second
    }
    // The tolerance of one covers a particle due right at the end of the second.
    EXPECT_NEAR(static_cast<double>(p.Particles().size()), 10.0, 1.0);
    size_t before = p.Particles().size();
    // Steps still run at time scale 0 but game time stands still, so nothing is emitted and
    // nothing ages.
    engine.SetTimeScale(0);
    for (int i = 0; i < 50; ++i) {
        engine.Step(kFrame);
    }
    EXPECT_EQ(p.Particles().size(), before);
}

TEST_F(ParticleTest, ANonLoopingSystemEndsAfterItsDurationAndCanRemoveItsObject) {
    ParticleSystemDef d = ByDistance(0);
    d.looping = false;
    d.duration = 0.5f;
    d.startLifetime = 0.2f;
    d.emission.rateOverTime = 20;
    d.emission.burstCount = 5;
    d.stopAction = StopAction::Destroy;
    ParticleSystem& p = Make(d);
    // The Ref turns null once the object is gone. The loop tests it instead of p, which must not
    // be used after the system has destroyed its own object.
    Ref<GameObject> object = &p.GetGameObject();
    EXPECT_EQ(p.Particles().size(), 5u) << "the burst fires when it starts playing";
    int frames = 0;
    // The limit of 200 frames, 4 s, ends the loop if the object is never removed.
    while (object.Get() != nullptr && frames < 200) {
        engine.Step(kFrame);
        ++frames;
    }
    EXPECT_EQ(object.Get(), nullptr);
    // Emission ends at 0.5 s and the last particles live 0.2 s more.
    EXPECT_NEAR(frames * kFrame, 0.7, 0.06);
}

TEST_F(ParticleTest, ParticlesDieAtTheEndOfTheirLifetimeAndRespectTheCap) {
    ParticleSystemDef d = ByDistance(0);
    d.startLifetime = 0.1f;
    d.maxParticles = 4;
    ParticleSystem& p = Make(d);
    // Emit works with both rates at 0, and the request for 10 is cut to the cap of 4.
    p.Emit(10);
    EXPECT_EQ(p.Particles().size(), 4u);
    // Six frames are 0.12 s, just past the lifetime of 0.1 s.
    for (int i = 0; i < 6; ++i) {
        engine.Step(kFrame);
    }
    EXPECT_EQ(p.Particles().size(), 0u);
}

class TrailTest : public testing::RenderFixture {
protected:
    TrailRenderer& Make(const TrailDef& def) {
        GameObject& o = engine.CreateObject("Wheel");
        return o.AddComponent<TrailRenderer>(def);
    }
};

TEST_F(TrailTest, PointsExpireAfterTheTrailTime) {
    TrailRenderer& t = Make({.time = 0.1f, .minVertexDistance = 0.5f});
    for (int i = 0; i < 10; ++i) {
        t.GetTransform().SetPosition({static_cast<float>(i), 0, 0});
        engine.Step(kFrame);
    }
    // Points are laid each frame (1 unit apart); those older than 0.1 s are gone.
    ASSERT_GE(t.PointCount(), 5u);
    // Points are 0.02 s apart, so 0.1 s covers five gaps. Whether the sixth point, aged almost
    // exactly 0.1 s, is still there depends on rounding.
    ASSERT_LE(t.PointCount(), 6u);
    const double now = engine.Time().time;
    for (size_t i = 0; i < t.PointCount(); ++i) {
        EXPECT_LE(now - t.Point(i).time, 0.1 + 1e-9);
    }
    EXPECT_FLOAT_EQ(t.Point(t.PointCount() - 1).position.x, 9.0f);
    for (size_t i = 1; i < t.PointCount(); ++i) {
        EXPECT_LT(t.Point(i - 1).time, t.Point(i).time) << "oldest first";
    }
}

TEST_F(TrailTest, SwitchingEmissionOffLetsTheTrailRunOut) {
    TrailRenderer& t = Make({.time = 0.2f, .minVertexDistance = 0.1f});
    for (int i = 0; i < 5; ++i) {
        t.GetTransform().SetPosition({static_cast<float>(i), 0, 0});
        engine.Step(kFrame);
    }
    t.SetEmitting(false);
    size_t laid = t.PointCount();
    // A jump this long would lay a point if the trail were still emitting.
    t.GetTransform().SetPosition({100, 0, 0});
    engine.Step(kFrame);
    EXPECT_LE(t.PointCount(), laid) << "no new point while off";
    // These 15 frames last 0.3 s, longer than the trail time of 0.2 s, so points must go on
    // expiring while emission is off.
    for (int i = 0; i < 15; ++i) {
        engine.Step(kFrame);
    }
    EXPECT_EQ(t.PointCount(), 0u);
}

TEST_F(TrailTest, CloseMovesLayNoPointAndAFullTrailDropsItsOldest) {
    TrailRenderer& t = Make({.time = 100, .minVertexDistance = 1.0f, .maxPoints = 4});
    engine.Step(kFrame);
    t.GetTransform().SetPosition({0.5f, 0, 0});
    engine.Step(kFrame);
    // The first step lays a point at the origin; the move of 0.5 is below the minimum distance and
    // adds none.
    EXPECT_EQ(t.PointCount(), 1u);
    for (int i = 1; i <= 6; ++i) {
        t.GetTransform().SetPosition({static_cast<float>(i) * 2, 0, 0});
        engine.Step(kFrame);
    }
    ASSERT_EQ(t.PointCount(), 4u);
    // Points were laid at x 0, 2, 4 and so on to 12, seven in all. The cap keeps the newest four,
    // 6 to 12, and the trail time of 100 s rules out expiry as the cause.
    EXPECT_FLOAT_EQ(t.Point(0).position.x, 6.0f);
    EXPECT_FLOAT_EQ(t.Point(3).position.x, 12.0f);
}

TEST_F(TrailTest, TheRibbonHasOneSegmentPerGapUpToTheMovingHead) {
    MakeCamera({0, 20, 0}, Vec3::Down());
    TrailRenderer& t = Make({.time = 10, .minVertexDistance = 1.0f});
    for (int i = 0; i < 4; ++i) {
        t.GetTransform().SetPosition({static_cast<float>(i), 0, 0});
        engine.Step(kFrame);
    }
    // Half a unit is too short for a new point, so the head at 3.5 is joined to the last point at
    // 3. The segments are 0-1, 1-2, 2-3 and 3-3.5.
    t.GetTransform().SetPosition({3.5f, 0, 0});
    engine.Step(kFrame);
    // Four laid points and the head: four segments.
    EXPECT_EQ(t.PointCount(), 4u);
    EXPECT_EQ(renderer.Stats().trailSegments, 4);
}

}  // namespace
}  // namespace arena::render
