/*
 * Builds small physics scenes for tests and records trigger events as text. PhysicsTest owns an
 * engine with a PhysicsWorld; its helpers create objects with colliders, and Step advances the
 * engine by a fixed frame time, so distances can be worked out by hand. TriggerLog subscribes to
 * enter and exit streams and collects one line per event until the test takes them.
 */
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/engine.h"
#include "platform/physics/physics.h"
#include "platform/rx/rx.h"

namespace arena::physics::fixture {

// An engine with its physics world, stepped one physics step per frame.
class PhysicsTest : public ::testing::Test {
protected:
    // Seconds per step: a body at 20 units per second covers 0.4 units in one step and 10 in 25.
    static constexpr float kStep = 0.02f;

    GameObject& MakeSphere(std::string name, Vec3 position, float radius, bool trigger,
                           Transform* parent = nullptr) {
        GameObject& o = engine.CreateObject(std::move(name), parent);
        // This is a world position even under a parent: a child placed at x = -30 below a parent
        // at x = -30 sits on the parent, not at -60.
        o.GetTransform().SetPosition(position);
        o.AddComponent<SphereCollider>(SphereColliderDef{.radius = radius, .isTrigger = trigger});
        return o;
    }
    GameObject& MakeWall(std::string name, Vec3 center, Vec3 size, float yawDegrees = 0) {
        GameObject& o = engine.CreateObject(std::move(name));
        o.GetTransform().SetPositionAndRotation(center, Quat::Euler(0, yawDegrees, 0));
        o.AddComponent<BoxCollider>(BoxColliderDef{.size = size});
        return o;
    }
    // A car-like body: a dynamic rigid body with one solid sphere.
    GameObject& MakeBody(std::string name, Vec3 position, float radius, Vec3 velocity = {}) {
        GameObject& o = MakeSphere(std::move(name), position, radius, false);
        o.AddComponent<Rigidbody>(RigidbodyDef{.velocity = velocity});
        return o;
    }

    void Step(int steps = 1) {
        for (int i = 0; i < steps; ++i) {
            engine.Step(kStep);
        }
    }

    Engine engine;
    // Initialised from engine, so it must stay declared after it. The world thus exists before a
    // test creates its first collider.
    PhysicsWorld& world = engine.RequireSystem<PhysicsWorld>();
};

// Records "enter self<-other" and "exit self<-other" lines from a collider or an object.
class TriggerLog {
public:
    void Watch(Collider& c) {
        std::string self = c.GetGameObject().Name();
        Keep(c.ObserveTriggerEnter(), "enter " + self);
        Keep(c.ObserveTriggerExit(), "exit " + self);
    }
    void Watch(GameObject& o) {
        Keep(ObserveTriggerEnter(o), "enter " + o.Name());
        Keep(ObserveTriggerExit(o), "exit " + o.Name());
    }
    // The lines so far, cleared.
    std::vector<std::string> Take() { return std::exchange(lines_, {}); }
    // Counts ended streams, not watched objects: each Watch call subscribes to two.
    int completions = 0;

private:
    void Keep(rx::Observable<Collider*> stream, std::string prefix) {
        // The callbacks hold this, so the log must stay at its address while it is subscribed; do
        // not copy or move it after Watch.
        subscriptions_.push_back(stream | rx::Subscribe(
                                              [this, prefix](Collider* other) {
                                                  lines_.push_back(prefix + "<-" +
                                                                   other->GetGameObject().Name());
                                              },
                                              [this] { ++completions; }));
    }
    std::vector<std::string> lines_;
    // Declared last and so destroyed first, before the lines_ that the callbacks write to.
    std::vector<rx::Subscription> subscriptions_;
};

}  // namespace arena::physics::fixture
