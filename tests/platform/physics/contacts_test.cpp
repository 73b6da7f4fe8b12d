#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>

#include "physics_fixture.h"

namespace arena::physics::fixture {
namespace {

struct WallCase {
    float speed;      // world units per second
    float thickness;  // of the wall along the motion
    float radius;     // of the moving sphere
};

class WallContactTest : public PhysicsTest, public ::testing::WithParamInterface<WallCase> {};

// A body driven at a wall every step (as a vehicle does) stops at its face, whatever its
// speed: it never ends a step inside or beyond the wall.
TEST_P(WallContactTest, DrivenBodyStopsAtTheWallFace) {
    const WallCase c = GetParam();
    MakeWall("wall", {10 + c.thickness / 2, 0, 0}, {c.thickness, 4, 40});
    GameObject& car = MakeBody("car", {0, 0, 0}, c.radius);
    auto& body = *car.GetComponent<Rigidbody>();
    const float face = 10 - c.radius;
    for (int i = 0; i < 200; ++i) {
        body.SetVelocity({c.speed, 0, 0});
        Step();
        ASSERT_LE(car.GetTransform().Position().x, face + 1e-4f) << "step " << i;
    }
    EXPECT_NEAR(car.GetTransform().Position().x, face, 1e-4f);
    EXPECT_NEAR(body.Velocity().x, 0, 1e-4f);
}

INSTANTIATE_TEST_SUITE_P(Speeds, WallContactTest,
                         ::testing::Values(WallCase{5, 1, 1}, WallCase{60, 1, 1},
                                           WallCase{60, 0.05f, 0.5f}, WallCase{150, 0.05f, 1},
                                           WallCase{300, 0.2f, 2}));

TEST_F(PhysicsTest, BodyRestingAgainstAWallDoesNotJitter) {
    MakeWall("wall", {10.5f, 0, 0}, {1, 4, 40});
    GameObject& car = MakeBody("car", {0, 0, 0}, 1);
    auto& body = *car.GetComponent<Rigidbody>();
    for (int i = 0; i < 60; ++i) {
        body.SetVelocity({40, 0, 0});
        Step();
    }
    const Vec3 rest = car.GetTransform().Position();
    for (int i = 0; i < 100; ++i) {
        body.SetVelocity({40, 0, 0});
        Step();
        ASSERT_EQ(car.GetTransform().Position(), rest) << "step " << i;
    }
}

TEST_F(PhysicsTest, BodySlidesAlongAWallItMeetsAtAnAngle) {
    MakeWall("wall", {10.5f, 0, 0}, {1, 4, 100});
    GameObject& car = MakeBody("car", {8, 0, 0}, 1, {30, 0, 30});
    Step(10);
    const auto& body = *car.GetComponent<Rigidbody>();
    EXPECT_NEAR(car.GetTransform().Position().x, 9, 1e-4f);
    EXPECT_NEAR(body.Velocity().x, 0, 1e-4f);
    EXPECT_NEAR(body.Velocity().z, 30, 1e-4f);
    EXPECT_NEAR(car.GetTransform().Position().z, 6, 1e-3f);
}

TEST_F(PhysicsTest, FastBodyStaysOnItsSideOfARotatedThinWall) {
    // A wall at 45 degrees across the path; the body glances off and slides along it.
    MakeWall("wall", {10, 0, 0}, {0.1f, 4, 40}, 45);
    GameObject& car = MakeBody("car", {0, 0, 0}, 0.5f, {100, 0, 0});
    const Vec3 normal = Quat::Euler(0, 45, 0) * Vec3::Right();
    for (int i = 0; i < 10; ++i) {
        Step();
        float side = Dot(car.GetTransform().Position() - Vec3(10, 0, 0), normal);
        ASSERT_LE(side, -(0.5f + 0.05f) + 1e-4f) << "step " << i;
    }
    EXPECT_GT(car.GetTransform().Position().z, 1);
}

TEST_F(PhysicsTest, BodiesMeetingHeadOnAtBoostSpeedDoNotPassThroughEachOther) {
    GameObject& a = MakeBody("a", {-5, 0, 0}, 1, {80, 0, 0});
    GameObject& b = MakeBody("b", {5, 0, 0}, 1, {-80, 0, 0});
    for (int i = 0; i < 30; ++i) {
        Step();
        float ax = a.GetTransform().Position().x;
        float bx = b.GetTransform().Position().x;
        ASSERT_LT(ax, bx) << "step " << i;
        ASSERT_GE(bx - ax, 2 - 1e-3f) << "step " << i;
    }
    // Equal masses, inelastic: both stop.
    EXPECT_NEAR(a.GetComponent<Rigidbody>()->Velocity().x, 0, 1e-3f);
    EXPECT_NEAR(b.GetComponent<Rigidbody>()->Velocity().x, 0, 1e-3f);
}

TEST_F(PhysicsTest, BodyPushedByAnotherStaysOutOfTheWall) {
    MakeWall("wall", {10.5f, 0, 0}, {1, 4, 40});
    GameObject& front = MakeBody("front", {7, 0, 0}, 1);
    GameObject& back = MakeBody("back", {4, 0, 0}, 1);
    for (int i = 0; i < 100; ++i) {
        back.GetComponent<Rigidbody>()->SetVelocity({50, 0, 0});
        Step();
        ASSERT_LE(front.GetTransform().Position().x, 9 + 1e-4f) << "step " << i;
    }
    // Bodies may overlap a little while one pushes the other against a wall.
    EXPECT_LE(back.GetTransform().Position().x, 7.5f);
}

TEST_F(PhysicsTest, SmallBodyKnockedAtAThinWallByABigFastOneStaysOnItsSide) {
    // The big body alone needs no sub-steps, but the push it gives the small one, half a
    // unit short of the wall, carries that one further than its own radius allows.
    for (float gap : {0.3f, 0.5f, 0.57f}) {
        Engine e;
        e.RequireSystem<PhysicsWorld>();
        GameObject& wall = e.CreateObject("wall");
        wall.GetTransform().SetPosition({10.05f, 0, 0});
        wall.AddComponent<BoxCollider>(BoxColliderDef{.size = {0.1f, 4, 40}});
        auto body = [&](Vec3 p, float r) -> Rigidbody& {
            GameObject& o = e.CreateObject("body");
            o.GetTransform().SetPosition(p);
            o.AddComponent<SphereCollider>(SphereColliderDef{.radius = r});
            return o.AddComponent<Rigidbody>();
        };
        Rigidbody& small = body({10 - 0.6f - gap, 0, 0}, 0.6f);
        Rigidbody& big = body({10 - 0.6f - gap - 3.4f, 0, 0}, 2.1f);
        for (int i = 0; i < 30; ++i) {
            big.SetVelocity({40, 0, 0});
            e.Step(kStep);
            ASSERT_LE(small.Position().x, 10 - 0.6f + 1e-3f) << "gap " << gap << ", step " << i;
        }
    }
}

TEST_F(PhysicsTest, PileUpAtBoostSpeedAgainstAThinWallNeitherPassesItNorSinksIn) {
    // Three big cars drive a small one into a wall; a heavy one does the same alone.
    struct Case {
        int pushers;
        float mass;
    };
    for (Case c : {Case{3, 1}, Case{1, 20}}) {
        Engine e;
        e.RequireSystem<PhysicsWorld>();
        GameObject& wall = e.CreateObject("wall");
        wall.GetTransform().SetPosition({10.05f, 0, 0});
        wall.AddComponent<BoxCollider>(BoxColliderDef{.size = {0.1f, 4, 40}});
        auto body = [&](float x, float r) -> Rigidbody& {
            GameObject& o = e.CreateObject("car");
            o.GetTransform().SetPosition({x, 0, 0});
            o.AddComponent<SphereCollider>(SphereColliderDef{.radius = r});
            return o.AddComponent<Rigidbody>();
        };
        Rigidbody& small = body(9.3f, 0.6f);
        std::vector<Rigidbody*> pushers;
        for (int i = 0; i < c.pushers; ++i) {
            pushers.push_back(&body(6.0f - 4.5f * static_cast<float>(i), 2.1f));
            pushers.back()->SetMass(c.mass);
        }
        for (int step = 0; step < 100; ++step) {
            for (Rigidbody* p : pushers) {
                p->SetVelocity({28, 0, 0});
            }
            e.Step(kStep);
            ASSERT_LE(small.Position().x, 10 - 0.6f + 1e-3f) << c.pushers << " cars, step " << step;
        }
        // At rest each car touches the next one.
        float reach = small.Position().x - 0.6f;
        for (Rigidbody* p : pushers) {
            EXPECT_NEAR(p->Position().x + 2.1f, reach, 0.01f) << c.pushers << " cars";
            reach = p->Position().x - 2.1f;
        }
    }
}

TEST_F(PhysicsTest, StaticSolidSphereIsAnObstacleButATriggerIsNot) {
    MakeSphere("rock", {5, 0, 0}, 1, false);
    MakeSphere("gear", {5, 0, 3}, 1, true);
    GameObject& a = MakeBody("a", {0, 0, 0}, 1, {20, 0, 0});
    GameObject& b = MakeBody("b", {0, 0, 3}, 1, {20, 0, 0});
    Step(25);
    EXPECT_NEAR(a.GetTransform().Position().x, 3, 1e-4f);
    EXPECT_NEAR(b.GetTransform().Position().x, 10, 1e-3f);
}

TEST_F(PhysicsTest, FastBodyCrossingAFieldOfSettledObstaclesNeverEndsAStepInsideOne) {
    // Hundreds of resting rocks (and gears, which it drives through), long settled in the
    // broad phase before the body arrives.
    std::vector<SphereShape> rocks;
    for (int i = 0; i < 300; ++i) {
        Vec3 p{static_cast<float>(i % 30) * 3 - 45, 0, static_cast<float>(i / 30) * 3 + 5};
        if (i % 2 == 0) {
            MakeSphere("rock", p, 0.6f, false);
            rocks.push_back({p, 0.6f});
        } else {
            MakeSphere("gear", p, 0.6f, true);
        }
    }
    Step(5);
    GameObject& car = MakeBody("car", {-20, 0, 0}, 1, {20, 0, 60});
    for (int i = 0; i < 40; ++i) {
        car.GetComponent<Rigidbody>()->SetVelocity({20, 0, 60});
        Step();
        SphereShape body{car.GetTransform().Position(), 1};
        for (const SphereShape& rock : rocks) {
            ASSERT_GE(Distance(body.center, rock.center), 1.6f - 1e-3f) << "step " << i;
        }
    }
    EXPECT_GT(car.GetTransform().Position().z, 10) << "the body made its way into the field";
}

TEST_F(PhysicsTest, KinematicBodyIsNotMovedByItsVelocityButBlocksDynamicOnes) {
    GameObject& k = MakeSphere("k", {5, 0, 0}, 1, false);
    k.AddComponent<Rigidbody>(RigidbodyDef{.velocity = {-20, 0, 0}, .isKinematic = true});
    GameObject& a = MakeBody("a", {0, 0, 0}, 1, {20, 0, 0});
    Step(25);
    EXPECT_EQ(k.GetTransform().Position(), Vec3(5, 0, 0));
    EXPECT_NEAR(a.GetTransform().Position().x, 3, 1e-4f);
}

TEST_F(PhysicsTest, ChildCollidersMoveWithTheirBody) {
    GameObject& car = engine.CreateObject("car");
    car.AddComponent<Rigidbody>(RigidbodyDef{.velocity = {10, 0, 0}});
    GameObject& hull = MakeSphere("hull", {0, 0, 2}, 1, false, &car.GetTransform());
    MakeWall("wall", {10.5f, 0, 2}, {1, 4, 1});
    Step(100);
    // The hull, two units to the side of the body's origin, is what meets the wall.
    EXPECT_NEAR(hull.GetTransform().Position().x, 9, 1e-4f);
    EXPECT_NEAR(car.GetTransform().Position().x, 9, 1e-4f);
}

}  // namespace
}  // namespace arena::physics::fixture
