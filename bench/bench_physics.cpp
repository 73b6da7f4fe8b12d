// One physics step of an arena: driving cars (body sphere, vehicle physics and a trigger volume
// on the model), resting gears (trigger spheres on kinematic bodies), traps (trigger spheres),
// four walls and an arena-wide trigger that sees everything. Size 1 is 50 cars, 2,000 gears and
// 500 traps; size 10 has ten times as many on ten times the ground, so that the density, and
// with it the work per object, stays the same. A linear step costs about ten times as much.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <map>
#include <memory>

#include "platform/core/engine.h"
#include "platform/physics/physics.h"
#include "platform/rx/rx.h"
#include "platform/vehicle/vehicle_physics.h"

namespace {

using namespace arena;

// Drives a car in circles of 13 to 40 units, as the computer cars chase their targets.
class CircleDriver final : public Component {
public:
    explicit CircleDriver(float turn) : turn_(turn) {}

protected:
    void OnPhysicsStep() override {
        auto* v = GetComponent<vehicle::VehiclePhysics>();
        v->Accelerate();
        v->Turn(turn_);
    }

private:
    float turn_;
};

struct Arena {
    explicit Arena(int size) {
        auto& world = engine.RequireSystem<physics::PhysicsWorld>();
        Random& random = engine.GetRandom();
        const float half = 100.0f * std::sqrt(static_cast<float>(size));
        auto point = [&](float y) {
            return Vec3{random.Range(-half, half), y, random.Range(-half, half)};
        };

        for (int side = 0; side < 4; ++side) {
            GameObject& wall = engine.CreateObject("wall");
            bool alongX = side < 2;
            float offset = (side % 2 == 0 ? 1.0f : -1.0f) * (half + 1);
            wall.GetTransform().SetPosition(alongX ? Vec3{0, 1, offset} : Vec3{offset, 1, 0});
            Vec3 wallSize = alongX ? Vec3{2 * half + 4, 4, 2} : Vec3{2, 4, 2 * half + 4};
            wall.AddComponent<physics::BoxCollider>(physics::BoxColliderDef{.size = wallSize});
        }
        GameObject& registry = engine.CreateObject("targets");
        registry.AddComponent<physics::SphereCollider>(
            physics::SphereColliderDef{.radius = half * 1.5f, .isTrigger = true});

        for (int i = 0; i < 2000 * size; ++i) {
            GameObject& gear = engine.CreateObject("gear");
            gear.SetTag("Gear");
            gear.GetTransform().SetPosition(point(0.5f));
            gear.AddComponent<physics::SphereCollider>(
                physics::SphereColliderDef{.radius = 0.5f, .isTrigger = true});
            gear.AddComponent<physics::Rigidbody>(physics::RigidbodyDef{.isKinematic = true});
        }
        for (int i = 0; i < 500 * size; ++i) {
            GameObject& trap = engine.CreateObject("trap");
            trap.SetTag("Trap");
            trap.GetTransform().SetPosition(point(0.5f));
            trap.AddComponent<physics::SphereCollider>(
                physics::SphereColliderDef{.radius = 0.75f, .isTrigger = true});
        }
        // Cars start far enough from the walls never to reach them, so that a car does the
        // same work at every size.
        const float inner = half - 45;
        for (int i = 0; i < 50 * size; ++i) {
            GameObject& car = engine.CreateObject("car");
            car.SetTag("Vehicle");
            car.GetTransform().SetPositionAndRotation(
                {random.Range(-inner, inner), 1, random.Range(-inner, inner)},
                Quat::Euler(0, random.Range(0.0f, 360.0f), 0));
            car.AddComponent<physics::SphereCollider>(physics::SphereColliderDef{.radius = 1});
            car.AddComponent<physics::Rigidbody>();
            auto& v = car.AddComponent<vehicle::VehiclePhysics>(
                vehicle::VehiclePhysicsDef{.maxSpeed = 20, .boostSpeed = 40, .steering = 2});
            if (i % 5 == 0) {
                v.Boost();
            }
            float turn = random.Range(0.5f, 1.0f);
            car.AddComponent<CircleDriver>(i % 2 == 0 ? turn : -turn);
            GameObject& model = engine.CreateObject("model", &car.GetTransform());
            v.SetModelTransform(&model.GetTransform());
            auto& volume = model.AddComponent<physics::SphereCollider>(
                physics::SphereColliderDef{.radius = 1.5f, .isTrigger = true});
            (volume.ObserveTriggerEnter() | rx::Subscribe([this](physics::Collider*) {
                 ++events;
             })).AddTo(model);
        }
        // Settle: every collider registered, pairs found, cars up to speed.
        for (int i = 0; i < 50; ++i) {
            engine.Step(0.02);
        }
        colliders = world.ColliderCount();
        events = 0;
    }

    // Exactly one physics step. Not inlined, so that a profile can tell the measured steps from
    // the setup.
    [[gnu::noinline]] void Step() { engine.Step(0.02); }

    Engine engine;
    size_t colliders = 0;
    int64_t events = 0;
};

// Seconds per step of the last run of each size.
std::map<int64_t, double>& Measured() {
    static std::map<int64_t, double> measured;
    return measured;
}

void BM_PhysicsStep(benchmark::State& state) {
    auto arena = std::make_unique<Arena>(static_cast<int>(state.range(0)));
    auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        arena->Step();
    }
    double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    double perStep = seconds / static_cast<double>(state.iterations());
    Measured()[state.range(0)] = perStep;
    state.counters["colliders"] = static_cast<double>(arena->colliders);
    state.counters["us_per_step"] = perStep * 1e6;
    state.counters["events_per_step"] =
        benchmark::Counter(static_cast<double>(arena->events), benchmark::Counter::kAvgIterations);
    if (state.range(0) != 1 && Measured().count(1) != 0) {
        state.counters["ratio_to_1x"] = perStep / Measured()[1];
    }
}

BENCHMARK(BM_PhysicsStep)->Arg(1)->Arg(10)->Unit(benchmark::kMicrosecond);

}  // namespace
