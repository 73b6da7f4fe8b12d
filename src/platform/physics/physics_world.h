#pragma once

// The physics world of an engine: every enabled collider and rigid body, stepped once per
// physics step after the components' physics-step callbacks.
//
// One step, in order:
//  1. step listeners (vehicle controllers) run, in the order they were added;
//  2. collider shapes are read again where their transforms moved (the transforms listed as
//     changed: a collider at rest costs nothing here) or their local shapes changed;
//  3. the broad phase is updated: colliders at rest stay in a grid that is rebuilt only after
//     enough of them changed, the others enter a small grid rebuilt every step (moving bodies
//     with their swept bounds);
//  4. dynamic bodies move by their velocity in sub-steps short enough that a sphere never
//     passes through a wall, pushed out of solid colliders (walls win over other bodies) and
//     losing the part of their velocity that points into what they hit;
//  5. trigger pairs are updated: only colliders that moved, appeared, changed or went are
//     tested again, and only their own pairs are looked at, so resting gears cost nothing;
//  6. trigger-enter and trigger-exit events are delivered in the order of the pairs' slots,
//     to the lower slot's collider first. The pairs are all found before the first handler
//     runs: a side that a handler switches off (or destroys) during delivery hears nothing
//     more itself, while the other side of each of its pairs still hears the event.
// Everything is deterministic for the same sequence of calls.

#include <cstdint>
#include <vector>

#include "platform/core/engine.h"
#include "platform/physics/collider.h"
#include "platform/physics/geometry.h"
#include "platform/physics/grid.h"
#include "platform/physics/rigidbody.h"

namespace arena::physics {

// Whether a query reports trigger colliders.
enum class QueryTriggers : uint8_t { UseGlobal, Collide, Ignore };

struct PhysicsSettings {
    // Whether queries report triggers unless they say otherwise.
    bool queriesHitTriggers = true;
    // Side of a grid cell; 0 picks twice the median collider width, refreshed as the
    // number of colliders changes.
    float cellSize = 0;
    // Upper bound of sub-steps per step; beyond it a body faster than 16 half radii per step
    // may pass through thin walls.
    int maxSubsteps = 16;
    // Passes over the contacts between dynamic bodies in each sub-step.
    int solverIterations = 2;
};

// Runs just before the bodies move in each physics step.
class StepListener {
public:
    virtual void OnBeforeSimulate(float fixedDelta) = 0;

protected:
    ~StepListener() = default;
};

class PhysicsWorld final : public System {
public:
    explicit PhysicsWorld(Engine& engine);
    ~PhysicsWorld() override;
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    PhysicsSettings& Settings() { return settings_; }
    const PhysicsSettings& Settings() const { return settings_; }
    bool QueriesHitTriggers() const { return settings_.queriesHitTriggers; }
    void SetQueriesHitTriggers(bool hit) { settings_.queriesHitTriggers = hit; }

    // Fills `out` (cleared first) with every collider overlapping the sphere, ordered by slot,
    // and returns their number. Colliders are seen as of the last physics step (or as they
    // were when enabled since).
    size_t OverlapSphere(Vec3 center, float radius, std::vector<Collider*>& out,
                         QueryTriggers triggers = QueryTriggers::UseGlobal) const;

    void AddStepListener(StepListener& listener);
    void RemoveStepListener(StepListener& listener);

    // Number of physics steps simulated so far.
    uint64_t StepCount() const { return stepCount_; }
    // Enabled colliders and rigid bodies (for tests and diagnostics).
    size_t ColliderCount() const { return proxies_.size() - freeSlots_.size(); }
    size_t BodyCount() const { return bodies_.size(); }
    // Trigger pairs currently overlapping.
    size_t TriggerPairCount() const { return pairCount_; }

    void OnPhysicsSimulate(float fixedDelta) override;

private:
    friend class Collider;
    friend class Rigidbody;

    // The fields that queries read come first, to share cache lines.
    struct Proxy {
        Collider* collider = nullptr;  // nullptr: free slot
        Rigidbody* body = nullptr;
        uint32_t generation = 0;
        bool trigger = false;
        bool sphere = true;
        bool moved = false;      // appeared, moved or changed since the last trigger update
        bool inMoveSet = false;  // listed in moveSet_
        bool large = false;      // too wide for a grid: kept in a large list instead
        Bounds bounds;           // current world bounds
        Bounds gridBounds;       // bounds the moving grid holds (swept for moving bodies)
        SphereShape sphereShape;
        BoxShape boxShape;
        const Transform* transform = nullptr;
        const Transform* parent = nullptr;  // the transform's parent when the body was found
        Vec3 localCenter{};
        Vec3 localSize{};  // the box's size; x holds a sphere's radius
    };
    // Which grids hold a slot, packed apart from the proxies for the grid queries.
    struct Place {
        bool inRest = false;  // the resting grid holds this registration
        bool inMove = false;  // the moving grid of the last build holds this registration
    };
    // What the start of a step reads of a slot whose transform or local shape changed.
    struct Watch {
        const Transform* transform = nullptr;  // nullptr: free slot
        uint32_t seenChange = 0;  // the transform's change count when the shape was last read
        uint32_t next = 0;        // the next slot of the same transform, kNoSlot at the end
        bool shapeStale = false;  // the local shape changed since the shape was last read
    };
    // A pair of registrations, lower slot first.
    struct Pair {
        uint32_t a, b, genA, genB;
        bool operator==(const Pair&) const = default;
        bool operator<(const Pair& o) const {
            if (a != o.a)
                return a < o.a;
            if (b != o.b)
                return b < o.b;
            if (genA != o.genA)
                return genA < o.genA;
            return genB < o.genB;
        }
    };
    // An overlapping trigger pair, listed with both of its colliders.
    struct PairRecord {
        Pair pair;
        uint32_t at[2];      // its place in the lists of pair.a and pair.b
        uint32_t mark = 0;   // the trigger update that last took it up
        uint32_t found = 0;  // the trigger update that last found it again
    };
    struct Event {
        Pair pair;
        bool enter;
    };
    struct Delivery {
        Event event;
        Collider* a;
        Collider* b;
    };
    struct Handle {
        uint32_t slot, generation;
    };
    struct Moving {
        Rigidbody* body;
        Vec3 position;
        Vec3 velocity;
        float inverseMass;
        float minRadius;  // of its solid spheres; 0 when it has none
        Vec3 blocked{};   // sum of the normals of what holds it in the current sub-step
    };
    struct SolidSphere {
        uint32_t moving;  // index into moving_
        uint32_t slot;
        Vec3 offset;  // sphere centre minus body position
        float radius;
    };
    struct StaticContact {
        uint32_t sphere;  // index into solidSpheres_
        uint32_t slot;    // the static collider
    };
    struct BodyContact {
        uint32_t a, b;  // indices into solidSpheres_
    };

    void Register(Collider& c);
    void Unregister(Collider& c);
    void AddBody(Rigidbody& b);
    void RemoveBody(Rigidbody& b);
    void KinematicChanged(Rigidbody& b);
    void MarkChanged(const Collider& c);
    Rigidbody* FindBody(const Collider& c) const;
    void Attach(uint32_t slot, Rigidbody* body);

    bool Alive(uint32_t slot, uint32_t generation) const {
        return slot < proxies_.size() && proxies_[slot].collider != nullptr &&
               proxies_[slot].generation == generation;
    }
    bool Dynamic(const Proxy& p) const { return p.body != nullptr && !p.body->isKinematic_; }
    // Flags a proxy for the trigger update and takes it out of the resting grid.
    void MarkMoved(uint32_t slot);
    // Takes a proxy out of the resting grid into the moving set.
    void EnterMoveSet(uint32_t slot);
    void ReadLocalShape(Proxy& p) const;
    // Reads the shape from the transform; true when it differs from the stored one.
    bool ReadShape(uint32_t slot, bool force = false);
    void SyncShapes();
    void PrepareMoving(float dt);
    void BuildGrids();
    void RebuildRest();
    float ChooseCellSize();
    // Calls f(slot) for every collider whose bounds may overlap `bounds`, each once.
    // With `solidsOnly` resting triggers are left out.
    template <class F>
    void ForEachCandidate(uint32_t self, const Bounds& bounds, bool solidsOnly, F&& f) const;
    void MoveBodies(float dt);
    void UpdateTriggers();
    void AddPair(const Pair& pair);
    void RemovePair(uint32_t record);
    void DeliverEvents();

    Engine& engine_;
    PhysicsSettings settings_;
    uint64_t stepCount_ = 0;

    std::vector<Proxy> proxies_;
    std::vector<Watch> watch_;  // by slot
    // The transforms of the registered colliders, each tagged with the first of its slots (the
    // others follow through Watch::next): only the slots of the transforms listed as changed,
    // and those whose local shape changed, are read again at the start of a step.
    TransformChangeList changes_;
    std::vector<uint32_t> reshaped_;  // slots whose local shape changed since they were read
    std::vector<uint32_t> changed_;   // the slots to read in this step, in slot order
    std::vector<Place> places_;       // by slot
    std::vector<uint32_t> freeSlots_;
    std::vector<uint32_t> moved_;         // slots flagged moved
    std::vector<uint32_t> moveSet_;       // slots outside the resting grid
    std::vector<Handle> fresh_;           // registered since the last build of the moving grid
    std::vector<uint32_t> escaped_;       // moved outside the bounds the moving grid holds
    std::vector<uint32_t> restLarge_[2];  // solids, triggers
    std::vector<uint32_t> moveLarge_;
    // One byte per slot: moved or switched off since the last trigger update. Pairs of two
    // untouched colliders carry over without reading their proxies.
    std::vector<uint8_t> touched_;
    std::vector<uint32_t> gone_;  // slots switched off since the last trigger update
    std::vector<Rigidbody*> bodies_;
    std::vector<Rigidbody*> dynamicBodies_;
    std::vector<StepListener*> listeners_;
    bool listenersDirty_ = false;

    // Colliders at rest live in a grid rebuilt only when enough of them changed; the others
    // (moving bodies, colliders moved by their transform, new ones) in a small grid rebuilt
    // every step.
    detail::UniformGrid restGrids_[2];  // solids, triggers
    detail::UniformGrid moveGrid_;
    bool built_ = false;
    size_t restCount_ = 0;
    size_t restStale_ = 0;  // resting-grid entries left behind by colliders that moved or went
    float cellSize_ = 1;
    size_t cellSizeCount_ = 0;  // collider count when the cell size was chosen

    // The overlapping trigger pairs, each listed with both of its colliders: a trigger update
    // takes up only the pairs of the colliders it tests again.
    std::vector<PairRecord> records_;
    std::vector<uint32_t> freeRecords_;
    std::vector<std::vector<uint32_t>> slotPairs_;  // by slot: its pairs' records
    size_t pairCount_ = 0;
    uint32_t pairMark_ = 0;
    std::vector<uint32_t> affected_;  // records taken up by the current update
    // By slot: whether the moved collider tested last had a pair with it, and its record.
    struct Partner {
        uint32_t stamp = 0;
        uint32_t record = 0;
    };
    std::vector<Partner> partners_;
    uint32_t partnerStamp_ = 0;
    std::vector<Event> events_;
    std::vector<Delivery> delivering_;

    std::vector<Moving> moving_;
    std::vector<SolidSphere> solidSpheres_;
    std::vector<StaticContact> staticContacts_;
    std::vector<BodyContact> bodyContacts_;
    std::vector<int32_t> solidIndex_;  // slot -> index into solidSpheres_, -1 when none
    std::vector<float> scratch_;
    std::vector<Collider*> colliderScratch_;
    mutable std::vector<uint32_t> querySlots_;
    mutable std::vector<uint32_t> queryStamp_;
    mutable uint32_t queryCounter_ = 0;
};

}  // namespace arena::physics
