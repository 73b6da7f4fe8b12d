#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "physics_fixture.h"

namespace arena::physics::fixture {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

class TriggerTest : public PhysicsTest {
protected:
    // A trigger volume at the origin and a gear-sized solid sphere outside it.
    void SetUp() override {
        zone = &MakeSphere("zone", {0, 0, 0}, 2, true);
        visitor = &MakeSphere("visitor", {10, 0, 0}, 0.5f, false);
        log.Watch(*zone->GetComponent<Collider>());
        log.Watch(*visitor->GetComponent<Collider>());
        Step();
    }
    void MoveVisitor(Vec3 p) { visitor->GetTransform().SetPosition(p); }

    GameObject* zone = nullptr;
    GameObject* visitor = nullptr;
    TriggerLog log;
};

TEST_F(TriggerTest, EnterOnceOnEachSideWhileOverlappingThenExitOnce) {
    MoveVisitor({1, 0, 0});
    Step();
    EXPECT_THAT(log.Take(), ElementsAre("enter zone<-visitor", "enter visitor<-zone"));
    MoveVisitor({1.5f, 0, 0});
    Step(3);
    EXPECT_THAT(log.Take(), IsEmpty());
    MoveVisitor({5, 0, 0});
    Step();
    EXPECT_THAT(log.Take(), ElementsAre("exit zone<-visitor", "exit visitor<-zone"));
    Step(2);
    EXPECT_THAT(log.Take(), IsEmpty());
}

TEST_F(TriggerTest, EventsArriveInThePhysicsStepNotWhenTheTransformMoves) {
    MoveVisitor({1, 0, 0});
    EXPECT_THAT(log.Take(), IsEmpty());
    // A frame too short to hold a physics step computes nothing.
    engine.Step(kStep / 2);
    EXPECT_THAT(log.Take(), IsEmpty());
    engine.Step(kStep / 2);
    EXPECT_EQ(log.Take().size(), 2u);
}

TEST_F(TriggerTest, TouchingIsNotOverlapping) {
    MoveVisitor({2.5f, 0, 0});
    Step();
    EXPECT_THAT(log.Take(), IsEmpty());
}

TEST_F(TriggerTest, TwoSolidsNeverReport) {
    GameObject& other = MakeSphere("other", {10.2f, 0, 0}, 0.5f, false);
    log.Watch(*other.GetComponent<Collider>());
    Step();
    EXPECT_THAT(log.Take(), IsEmpty());
}

TEST_F(TriggerTest, SwitchedOffObjectGetsNoExitAndNoEventsThenEntersAnew) {
    MoveVisitor({1, 0, 0});
    Step();
    log.Take();
    visitor->SetActive(false);
    MoveVisitor({5, 0, 0});
    Step(2);
    EXPECT_THAT(log.Take(), IsEmpty());
    // Spawned again from a pool, inside the zone: a fresh enter.
    MoveVisitor({1, 0, 0});
    visitor->SetActive(true);
    Step();
    EXPECT_THAT(log.Take(), ElementsAre("enter zone<-visitor", "enter visitor<-zone"));
}

TEST_F(TriggerTest, DisabledColliderComponentEntersAnewWhenEnabledInPlace) {
    MoveVisitor({1, 0, 0});
    Step();
    log.Take();
    Collider* c = visitor->GetComponent<Collider>();
    c->SetEnabled(false);
    Step();
    c->SetEnabled(true);
    Step();
    EXPECT_THAT(log.Take(), ElementsAre("enter zone<-visitor", "enter visitor<-zone"));
}

TEST_F(TriggerTest, DisabledWithinOneFrameStillEntersAnew) {
    MoveVisitor({1, 0, 0});
    Step();
    log.Take();
    // Off and on between two steps: the old pair ends silently, a new one begins.
    visitor->SetActive(false);
    visitor->SetActive(true);
    Step();
    EXPECT_THAT(log.Take(), ElementsAre("enter zone<-visitor", "enter visitor<-zone"));
}

TEST_F(TriggerTest, DestroyedObjectGetsNoExitAndItsStreamsComplete) {
    MoveVisitor({1, 0, 0});
    Step();
    log.Take();
    engine.Destroy(*visitor);
    Step();  // removed at the end of this frame
    EXPECT_EQ(log.completions, 2);
    Step(2);
    EXPECT_THAT(log.Take(), IsEmpty());
    EXPECT_EQ(world.TriggerPairCount(), 0u);
}

TEST_F(TriggerTest, DestroyingObjectStillReportsUntilTheEndOfTheFrame) {
    // Two cars at equal level both see each other although the first destroys itself.
    MoveVisitor({1, 0, 0});
    (zone->GetComponent<Collider>()->ObserveTriggerEnter() | rx::Subscribe([&](Collider*) {
         engine.Destroy(*zone);
     })).AddTo(*zone);
    Step();
    EXPECT_THAT(log.Take(), ElementsAre("enter zone<-visitor", "enter visitor<-zone"));
}

TEST_F(TriggerTest, PartnerSwitchedOffByAHandlerHearsNothing) {
    MoveVisitor({1, 0, 0});
    (zone->GetComponent<Collider>()->ObserveTriggerEnter() | rx::Subscribe([](Collider* other) {
         other->GetGameObject().SetActive(false);
     })).AddTo(*zone);
    Step();
    EXPECT_THAT(log.Take(), ElementsAre("enter zone<-visitor"));
}

// Two cars of equal level: whichever side's handler runs first takes its own car out, and
// the other side still hears the contact found in the same step.
TEST(TriggerDelivery, SideThatTakesItselfOutFirstLeavesTheOtherSideItsEnter) {
    enum class Out { SwitchOff, Destroy };
    struct Case {
        const char* name;
        bool firstMadeActs;  // the handler of the lower slot (delivered first) acts
        bool actorIsTrigger;
        Out out;
    };
    const Case cases[] = {
        {"first side switches itself off", true, true, Out::SwitchOff},
        {"first side destroys itself", true, true, Out::Destroy},
        {"first side (solid) switches itself off", true, false, Out::SwitchOff},
        {"second side switches itself off", false, true, Out::SwitchOff},
        {"second side destroys itself", false, false, Out::Destroy},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Engine engine;
        engine.RequireSystem<PhysicsWorld>();
        auto make = [&](const char* name, Vec3 p, bool trigger) -> GameObject& {
            GameObject& o = engine.CreateObject(name);
            o.GetTransform().SetPosition(p);
            o.AddComponent<SphereCollider>(SphereColliderDef{.radius = 1, .isTrigger = trigger});
            return o;
        };
        // Made first: the lower slot, delivered first.
        GameObject& first = make("first", {10, 0, 0}, c.firstMadeActs == c.actorIsTrigger);
        GameObject& second = make("second", {20, 0, 0}, c.firstMadeActs != c.actorIsTrigger);
        GameObject& actor = c.firstMadeActs ? first : second;
        TriggerLog log;
        log.Watch(first);
        log.Watch(second);
        (ObserveTriggerEnter(actor) | rx::Subscribe([&, out = c.out](Collider*) {
             if (out == Out::SwitchOff) {
                 actor.SetActive(false);
             } else {
                 engine.Destroy(actor);
             }
         })).AddTo(actor);
        engine.Step(0.02);
        first.GetTransform().SetPosition({0, 0, 0});
        second.GetTransform().SetPosition({1, 0, 0});
        engine.Step(0.02);
        EXPECT_THAT(log.Take(), ElementsAre("enter first<-second", "enter second<-first"));
        engine.Step(0.02);
        EXPECT_THAT(log.Take(), IsEmpty());
    }
}

// A car that takes itself out on its first contact of a step hears none of the others of
// that step, while each of the other cars still hears it.
TEST_F(PhysicsTest, SideSwitchedOffDuringDeliveryHearsNothingMoreButItsPartnersDo) {
    GameObject& car = MakeSphere("car", {0, 0, 20}, 1, true);
    GameObject& left = MakeSphere("left", {20, 0, 0}, 1, true);
    GameObject& right = MakeSphere("right", {-20, 0, 0}, 1, true);
    TriggerLog log;
    log.Watch(car);
    log.Watch(left);
    log.Watch(right);
    (ObserveTriggerEnter(car) | rx::Subscribe([&](Collider*) { car.SetActive(false); })).AddTo(car);
    Step();
    car.GetTransform().SetPosition({0, 0, 0});
    left.GetTransform().SetPosition({1.5f, 0, 0});
    right.GetTransform().SetPosition({-1.5f, 0, 0});
    Step();
    EXPECT_THAT(log.Take(), ElementsAre("enter car<-left", "enter left<-car", "enter right<-car"));
}

// A car's collision watch looks up the other car's parts: a visitor without them (a gear, a
// wall) ends the watch through its error handler instead of being dereferenced.
TEST_F(TriggerTest, AFailedLookupInATriggerPipelineEndsItAndDereferencesNothing) {
    struct Part : Component {};
    int hits = 0;
    int errors = 0;
    (zone->GetComponent<Collider>()->ObserveTriggerEnter() |
     rx::MapRequired([](Collider* other) { return other->GetComponent<Part>(); }, "Part") |
     rx::Subscribe([&](Part*) { ++hits; }, [&](std::exception_ptr) { ++errors; }))
        .AddTo(*zone);
    int quiet = 0;
    (zone->GetComponent<Collider>()->ObserveTriggerEnter() | rx::Subscribe([&](Collider* other) {
         ++quiet;
         static_cast<void>(rx::Require(other->GetComponent<Part>(), "Part"));
     })).AddTo(*zone);
    MoveVisitor({1, 0, 0});
    EXPECT_NO_THROW(Step());
    MoveVisitor({10, 0, 0});
    Step();
    visitor->AddComponent<Part>();
    MoveVisitor({1, 0, 0});
    Step();
    EXPECT_EQ(hits, 0);
    EXPECT_EQ(errors, 1);
    EXPECT_EQ(quiet, 1) << "the pipeline without an error handler ended quietly";
    EXPECT_THAT(log.Take(),
                ElementsAre("enter zone<-visitor", "enter visitor<-zone", "exit zone<-visitor",
                            "exit visitor<-zone", "enter zone<-visitor", "enter visitor<-zone"));
}

TEST_F(TriggerTest, BecomingSolidEndsThePairWithAnExit) {
    MoveVisitor({1, 0, 0});
    Step();
    log.Take();
    zone->GetComponent<Collider>()->SetTrigger(false);
    Step();
    EXPECT_THAT(log.Take(), ElementsAre("exit zone<-visitor", "exit visitor<-zone"));
}

TEST_F(PhysicsTest, CollidersOfOneBodyNeverReportEachOther) {
    // A car: body sphere on the car object, trigger volume on its model below it.
    GameObject& car = MakeBody("car", {0, 0, 0}, 1);
    GameObject& model = engine.CreateObject("model", &car.GetTransform());
    model.AddComponent<SphereCollider>(SphereColliderDef{.radius = 1.5f, .isTrigger = true});
    GameObject& gear = MakeSphere("gear", {10, 0, 0}, 0.5f, true);
    TriggerLog log;
    log.Watch(model);
    Step();
    EXPECT_THAT(log.Take(), IsEmpty());
    EXPECT_EQ(model.GetComponent<Collider>()->AttachedRigidbody(), car.GetComponent<Rigidbody>());

    gear.GetTransform().SetPosition({1, 0, 0});
    Step();
    // The gear touches both the body and the trigger volume; only the volume's own pair counts.
    EXPECT_THAT(log.Take(), ElementsAre("enter model<-gear"));
}

TEST_F(PhysicsTest, BodyAddedAfterItsCollidersStillExcludesThem) {
    GameObject& car = MakeSphere("car", {0, 0, 0}, 1, false);
    MakeSphere("volume", {0, 0, 0}, 1.5f, true, &car.GetTransform());
    Step();
    EXPECT_EQ(world.TriggerPairCount(), 1u);
    car.AddComponent<Rigidbody>();
    Step();
    EXPECT_EQ(world.TriggerPairCount(), 0u);
}

TEST_F(PhysicsTest, ColliderMovedUnderAnotherParentFollowsItsNewBody) {
    GameObject& car = MakeBody("car", {0, 0, 0}, 1);
    GameObject& volume = MakeSphere("volume", {0, 0, 0}, 1.5f, true);
    TriggerLog log;
    log.Watch(volume);
    Step();
    EXPECT_THAT(log.Take(), ElementsAre("enter volume<-car"));

    // Taken in by the car: it no longer sees the car's body, and it moves with it.
    volume.GetTransform().SetParent(&car.GetTransform());
    Step();
    EXPECT_THAT(log.Take(), ElementsAre("exit volume<-car"));
    EXPECT_EQ(volume.GetComponent<Collider>()->AttachedRigidbody(), car.GetComponent<Rigidbody>());
    car.GetComponent<Rigidbody>()->SetVelocity({10, 0, 0});
    Step(10);
    EXPECT_NEAR(volume.GetTransform().Position().x, 2, 1e-4f);

    // Let go again: a static volume that the car's body is inside of.
    car.GetComponent<Rigidbody>()->SetVelocity({});
    volume.GetTransform().SetParent(nullptr);
    Step();
    EXPECT_THAT(log.Take(), ElementsAre("enter volume<-car"));
    EXPECT_EQ(volume.GetComponent<Collider>()->AttachedRigidbody(), nullptr);
}

TEST_F(PhysicsTest, ObjectStreamsMergeTheObjectsCollidersAndCompleteOnDestroy) {
    GameObject& target = engine.CreateObject("target");
    target.AddComponent<SphereCollider>(SphereColliderDef{.radius = 1, .isTrigger = true});
    target.AddComponent<SphereCollider>(
        SphereColliderDef{.center = {5, 0, 0}, .radius = 1, .isTrigger = true});
    TriggerLog log;
    log.Watch(target);
    GameObject& a = MakeSphere("a", {0.5f, 0, 0}, 0.5f, false);
    MakeSphere("b", {5.5f, 0, 0}, 0.5f, false);
    Step();
    EXPECT_THAT(log.Take(), ElementsAre("enter target<-a", "enter target<-b"));
    a.GetTransform().SetPosition({-5, 0, 0});
    Step();
    EXPECT_THAT(log.Take(), ElementsAre("exit target<-a"));
    engine.Destroy(target);
    Step();
    EXPECT_EQ(log.completions, 2);
}

TEST_F(PhysicsTest, ObjectStreamsCarryCollidersAddedAfterThem) {
    GameObject& target = engine.CreateObject("target");
    TriggerLog log;
    log.Watch(target);
    target.AddComponent<SphereCollider>(SphereColliderDef{.radius = 1, .isTrigger = true});
    MakeSphere("a", {0.5f, 0, 0}, 0.5f, false);
    Step();
    EXPECT_THAT(log.Take(), ElementsAre("enter target<-a"));
}

TEST_F(PhysicsTest, MovingBodyEntersAndLeavesAStaticTrigger) {
    GameObject& gear = MakeSphere("gear", {5, 0, 0}, 0.5f, true);
    GameObject& car = MakeBody("car", {0, 0, 0}, 1, {10, 0, 0});
    TriggerLog log;
    log.Watch(*gear.GetComponent<Collider>());
    std::vector<int> enterSteps, exitSteps;
    for (int i = 1; i <= 60; ++i) {
        Step();
        for (const std::string& line : log.Take()) {
            (line.starts_with("enter") ? enterSteps : exitSteps).push_back(i);
        }
    }
    // Overlap while |x - 5| < 1.5, that is x in (3.5, 6.5) with x = 0.2 per step.
    EXPECT_THAT(enterSteps, ElementsAre(18));
    EXPECT_THAT(exitSteps, ElementsAre(33));
    EXPECT_NEAR(car.GetTransform().Position().x, 12.0f, 1e-3f);
}

TEST_F(PhysicsTest, GearPickedUpAndRespawnedInsideTheHandlerEntersAgainWhereItReappears) {
    GameObject& car = MakeBody("car", {0, 0, 0}, 1, {10, 0, 0});
    GameObject& model = engine.CreateObject("model", &car.GetTransform());
    auto& volume =
        model.AddComponent<SphereCollider>(SphereColliderDef{.radius = 1.5f, .isTrigger = true});
    GameObject& gear = MakeSphere("gear", {3.1f, 0, 0}, 0.5f, true);
    gear.AddComponent<Rigidbody>(RigidbodyDef{.isKinematic = true});
    int step = 0;
    std::vector<int> pickups;
    int exits = 0;
    (volume.ObserveTriggerEnter() | rx::Subscribe([&](Collider* other) {
         // Back to the pool, and out again six units further on.
         GameObject& g = other->GetGameObject();
         pickups.push_back(step);
         g.SetActive(false);
         g.GetTransform().Translate({6, 0, 0}, Space::World);
         g.SetActive(true);
     })).AddTo(model);
    (volume.ObserveTriggerExit() | rx::Subscribe([&](Collider*) { ++exits; })).AddTo(model);
    for (step = 1; step <= 150; ++step) {
        car.GetComponent<Rigidbody>()->SetVelocity({10, 0, 0});
        Step();
    }
    // The volume reaches a gear at x when the car passes x - 2, at 0.2 units per step.
    EXPECT_THAT(pickups, ElementsAre(6, 36, 66, 96, 126));
    EXPECT_EQ(exits, 0);
}

}  // namespace
}  // namespace arena::physics::fixture
