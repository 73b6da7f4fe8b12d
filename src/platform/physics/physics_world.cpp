#include "platform/physics/physics_world.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace arena::physics {

namespace {

// A collider wider than this many cells on either axis is kept out of the grid and tested
// against everything that moves (an arena-wide trigger, a long wall).
constexpr int32_t kLargeSpan = 16;
constexpr uint32_t kNoSlot = std::numeric_limits<uint32_t>::max();

bool Contains(const Bounds& outer, const Bounds& inner) {
    return outer.min.x <= inner.min.x && outer.min.y <= inner.min.y && outer.min.z <= inner.min.z &&
           outer.max.x >= inner.max.x && outer.max.y >= inner.max.y && outer.max.z >= inner.max.z;
}

Bounds Expanded(const Bounds& b, float by) {
    return {b.min - Vec3(by), b.max + Vec3(by)};
}

}  // namespace

PhysicsWorld::PhysicsWorld(Engine& engine) : engine_(engine) {}

PhysicsWorld::~PhysicsWorld() {
    for (Proxy& p : proxies_) {
        if (p.collider != nullptr) {
            p.collider->world_ = nullptr;
            if (changes_.Watches(p.collider->GetTransform())) {
                changes_.Unwatch(p.collider->GetTransform());
            }
        }
    }
    for (Rigidbody* b : bodies_) {
        b->world_ = nullptr;
        b->attached_.clear();
    }
}

// ---- registration ----

void PhysicsWorld::Register(Collider& c) {
    ARENA_ASSERT(c.world_ == nullptr, "collider registered twice with the physics world");
    uint32_t slot;
    if (!freeSlots_.empty()) {
        slot = freeSlots_.back();
        freeSlots_.pop_back();
    } else {
        slot = static_cast<uint32_t>(proxies_.size());
        proxies_.emplace_back();
        watch_.emplace_back();
        places_.emplace_back();
        slotPairs_.emplace_back();
        touched_.push_back(0);
    }
    Proxy& p = proxies_[slot];
    p.collider = &c;
    p.body = nullptr;
    p.transform = &c.GetTransform();
    p.parent = p.transform->Parent();
    p.generation += 1;
    p.trigger = c.isTrigger_;
    p.sphere = c.shape_ == Collider::Shape::Sphere;
    places_[slot] = {};
    p.large = false;
    watch_[slot].transform = p.transform;
    // The transform's first slot tags it; a further collider on it joins that slot's chain.
    Transform& transform = c.GetTransform();
    if (changes_.Watches(transform)) {
        const uint32_t head = changes_.TagOf(transform);
        watch_[slot].next = watch_[head].next;
        watch_[head].next = slot;
    } else {
        watch_[slot].next = kNoSlot;
        changes_.Watch(transform, slot);
    }
    ReadLocalShape(p);
    ReadShape(slot, true);
    p.gridBounds = p.bounds;
    c.world_ = this;
    c.slot_ = slot;
    Attach(slot, FindBody(c));
    MarkMoved(slot);
    fresh_.push_back({slot, p.generation});
}

void PhysicsWorld::Unregister(Collider& c) {
    ARENA_ASSERT(c.world_ == this, "collider is not registered with this physics world");
    uint32_t slot = c.slot_;
    Attach(slot, nullptr);
    Proxy& p = proxies_[slot];
    p.collider = nullptr;
    watch_[slot].transform = nullptr;
    Transform& transform = c.GetTransform();
    const uint32_t head = changes_.TagOf(transform);
    if (head == slot) {
        // The next slot of the transform tags it from now on (a listed change with it).
        if (watch_[slot].next == kNoSlot) {
            changes_.Unwatch(transform);
        } else {
            changes_.Watch(transform, watch_[slot].next);
        }
    } else {
        uint32_t before = head;
        while (watch_[before].next != slot) {
            before = watch_[before].next;
        }
        watch_[before].next = watch_[slot].next;
    }
    watch_[slot].next = kNoSlot;
    if (places_[slot].inRest) {
        places_[slot].inRest = false;
        ++restStale_;
    }
    places_[slot].inMove = false;
    if (!touched_[slot]) {
        touched_[slot] = 1;
        gone_.push_back(slot);
    }
    freeSlots_.push_back(slot);
    c.world_ = nullptr;
}

// Walks from the collider's own object up through its ancestors and takes the first body
// registered with this world. Unregistered bodies are passed over, so a body further up can take
// their place.
Rigidbody* PhysicsWorld::FindBody(const Collider& c) const {
    for (const GameObject* o = &c.GetGameObject(); o != nullptr;) {
        if (Rigidbody* rb = o->GetComponent<Rigidbody>(); rb != nullptr && rb->world_ == this) {
            return rb;
        }
        const Transform* parent = o->GetTransform().Parent();
        o = parent != nullptr ? &parent->GetGameObject() : nullptr;
    }
    return nullptr;
}

void PhysicsWorld::Attach(uint32_t slot, Rigidbody* body) {
    Proxy& p = proxies_[slot];
    if (p.body == body) {
        return;
    }
    if (p.body != nullptr) {
        std::erase(p.body->attached_, slot);
    }
    p.body = body;
    if (body != nullptr) {
        body->attached_.push_back(slot);
    }
    // Colliders of one body do not trigger each other, so a change of body can start or end pairs
    // and the collider must be tested again.
    if (p.collider != nullptr) {
        MarkMoved(slot);
    }
}

// Queues the slot for a new trigger test in this or the next step and puts it into the move set.
// It may be called repeatedly, since the flags keep the slot from being listed twice;
// UpdateTriggers clears the moved and touched marks.
void PhysicsWorld::MarkMoved(uint32_t slot) {
    Proxy& p = proxies_[slot];
    if (!p.moved) {
        p.moved = true;
        moved_.push_back(slot);
    }
    touched_[slot] = 1;
    EnterMoveSet(slot);
}

void PhysicsWorld::EnterMoveSet(uint32_t slot) {
    Proxy& p = proxies_[slot];
    if (places_[slot].inRest) {
        places_[slot].inRest = false;
        ++restStale_;
    }
    if (!p.inMoveSet) {
        p.inMoveSet = true;
        moveSet_.push_back(slot);
    }
}

void PhysicsWorld::AddBody(Rigidbody& b) {
    ARENA_ASSERT(b.world_ == nullptr, "rigid body registered twice with the physics world");
    b.world_ = this;
    b.index_ = static_cast<uint32_t>(bodies_.size());
    bodies_.push_back(&b);
    // The solver walks dynamicBodies_ alone, so a kinematic body is known to the world but not
    // moved by it.
    if (!b.isKinematic_) {
        dynamicBodies_.push_back(&b);
    }
    // Colliders already enabled below the body move with it from now on.
    colliderScratch_.clear();
    b.GetGameObject().GetComponentsInChildren<Collider>(colliderScratch_);
    for (Collider* c : colliderScratch_) {
        if (c->world_ == this) {
            // Another body may sit between the collider and this one, so the nearest is looked up
            // instead of assuming b.
            Attach(c->slot_, FindBody(*c));
        }
    }
}

void PhysicsWorld::RemoveBody(Rigidbody& b) {
    ARENA_ASSERT(b.world_ == this, "rigid body is not registered with this physics world");
    // The last body takes the freed place, which keeps removal cheap and index_ valid; it also
    // works when b is itself the last.
    Rigidbody* last = bodies_.back();
    bodies_[b.index_] = last;
    last->index_ = b.index_;
    bodies_.pop_back();
    if (!b.isKinematic_) {
        std::erase(dynamicBodies_, &b);
    }
    // Cleared before the colliders are attached again, or FindBody would return this same body.
    b.world_ = nullptr;
    // Colliders still enabled fall back to the next body up, or become static.
    std::vector<uint32_t> attached = std::move(b.attached_);
    b.attached_.clear();
    for (uint32_t slot : attached) {
        // The body is cleared by hand because its list has already been emptied. Attach does
        // nothing when no other body is found, hence the separate MarkMoved.
        proxies_[slot].body = nullptr;
        MarkMoved(slot);
        Attach(slot, FindBody(*proxies_[slot].collider));
    }
}

// Expects isKinematic_ to hold the new value already. The attached colliders are marked so that
// they are sorted into the grids and tested again under the new state.
void PhysicsWorld::KinematicChanged(Rigidbody& b) {
    if (b.isKinematic_) {
        std::erase(dynamicBodies_, &b);
    } else {
        dynamicBodies_.push_back(&b);
    }
    for (uint32_t slot : b.attached_) {
        MarkMoved(slot);
    }
}

void PhysicsWorld::MarkChanged(const Collider& c) {
    Proxy& p = proxies_[c.slot_];
    p.trigger = c.isTrigger_;
    ReadLocalShape(p);
    if (!watch_[c.slot_].shapeStale) {
        watch_[c.slot_].shapeStale = true;
        reshaped_.push_back(c.slot_);
    }
    MarkMoved(c.slot_);
}

void PhysicsWorld::AddStepListener(StepListener& listener) {
    ARENA_ASSERT(std::find(listeners_.begin(), listeners_.end(), &listener) == listeners_.end(),
                 "step listener added twice");
    listeners_.push_back(&listener);
}

void PhysicsWorld::RemoveStepListener(StepListener& listener) {
    // The entry is nulled and not erased, because a listener may be removed from inside
    // OnBeforeSimulate while the step is walking the list.
    auto it = std::find(listeners_.begin(), listeners_.end(), &listener);
    ARENA_ASSERT(it != listeners_.end(), "removing a step listener that was not added");
    *it = nullptr;
    listenersDirty_ = true;
}

// ---- the step ----

void PhysicsWorld::OnPhysicsSimulate(float fixedDelta) {
    // Walks by index, since a listener may add another one and make the vector reallocate; the new
    // one is still called in this step.
    for (size_t i = 0; i < listeners_.size(); ++i) {
        if (StepListener* l = listeners_[i]) {
            l->OnBeforeSimulate(fixedDelta);
        }
    }
    if (listenersDirty_) {
        std::erase(listeners_, nullptr);
        listenersDirty_ = false;
    }
    // The order matters. The sweep needs current bounds, the grids need the swept bounds, and the
    // solver takes its candidates from the grids. Triggers are tested where the bodies ended up,
    // and handlers run last, when the pairs are settled.
    SyncShapes();
    PrepareMoving(fixedDelta);
    BuildGrids();
    MoveBodies(fixedDelta);
    UpdateTriggers();
    ++stepCount_;
    DeliverEvents();
}

void PhysicsWorld::ReadLocalShape(Proxy& p) const {
    if (p.sphere) {
        const auto& s = static_cast<const SphereCollider&>(*p.collider);
        p.localCenter = s.Center();
        // For a sphere, x of localSize holds the radius, and ReadShape takes it from there.
        p.localSize = {s.Radius(), 0, 0};
    } else {
        const auto& b = static_cast<const BoxCollider&>(*p.collider);
        p.localCenter = b.Center();
        p.localSize = b.Size();
    }
}

bool PhysicsWorld::ReadShape(uint32_t slot, bool force) {
    Proxy& p = proxies_[slot];
    Watch& w = watch_[slot];
    // A transform that has not changed since the last read keeps its shape.
    if (!force && !w.shapeStale && p.transform->ChangeCount() == w.seenChange) {
        return false;
    }
    w.shapeStale = false;
    w.seenChange = p.transform->ChangeCount();
    if (p.sphere) {
        SphereShape s = SphereCollider::WorldShapeOf(*p.transform, p.localCenter, p.localSize.x);
        if (!force && s == p.sphereShape) {
            return false;
        }
        p.sphereShape = s;
        p.bounds = s.WorldBounds();
        return true;
    }
    BoxShape b = BoxCollider::WorldShapeOf(*p.transform, p.localCenter, p.localSize);
    if (!force && b == p.boxShape) {
        return false;
    }
    p.boxShape = b;
    p.bounds = b.WorldBounds();
    return true;
}

void PhysicsWorld::SyncShapes() {
    // Only the slots of transforms listed as changed, and those whose local shape changed, can
    // differ from their last read; they are taken up in slot order.
    changed_.clear();
    changes_.Take([&](uint32_t head) {
        for (uint32_t slot = head; slot != kNoSlot; slot = watch_[slot].next) {
            changed_.push_back(slot);
        }
    });
    changed_.insert(changed_.end(), reshaped_.begin(), reshaped_.end());
    reshaped_.clear();
    std::sort(changed_.begin(), changed_.end());
    changed_.erase(std::unique(changed_.begin(), changed_.end()), changed_.end());
    for (uint32_t slot : changed_) {
        const Watch& w = watch_[slot];
        if (w.transform == nullptr ||
            (!w.shapeStale && w.transform->ChangeCount() == w.seenChange)) {
            continue;
        }
        Proxy& p = proxies_[slot];
        // Moved under another parent: it may move with another body now, or with none.
        if (p.transform->ChangeCount() != w.seenChange && p.transform->Parent() != p.parent) {
            p.parent = p.transform->Parent();
            Attach(slot, FindBody(*p.collider));
        }
        if (ReadShape(slot)) {
            MarkMoved(slot);
        }
    }
}

// Collects one Moving record per dynamic body and one SolidSphere per solid sphere on it; the
// solver works on these copies, and MoveBodies writes the results back. It also widens gridBounds
// to cover the way the body would go unhindered.
void PhysicsWorld::PrepareMoving(float dt) {
    moving_.clear();
    solidSpheres_.clear();
    for (Rigidbody* body : dynamicBodies_) {
        uint32_t index = static_cast<uint32_t>(moving_.size());
        Moving m{body, body->Position(), body->velocity_, 1.0f / body->mass_, 0};
        Vec3 travel = m.velocity * dt;
        for (uint32_t slot : body->attached_) {
            Proxy& p = proxies_[slot];
            // A dynamic body's colliders enter the move set even while they stand still, as a push
            // can move them during the step.
            EnterMoveSet(slot);
            // A skin keeps rounding and small pushes inside the swept bounds.
            Vec3 size = p.bounds.Size();
            float skin = 1e-3f + 0.05f * std::max(size.x, size.z);
            // A collider 1 wide, spanning 0 to 1 on x and travelling 0.12, gets a skin of 0.051
            // and so covers -0.051 to 1.171.
            p.gridBounds = Expanded(p.bounds.Union(p.bounds.Translated(travel)), skin);
            // Solid spheres are what the solver moves against obstacles; triggers and boxes on the
            // body just follow it.
            if (p.sphere && !p.trigger && p.sphereShape.radius > 0) {
                float r = p.sphereShape.radius;
                // The offset from the body stays fixed for the whole step, because the solver
                // changes positions and no rotations.
                solidSpheres_.push_back({index, slot, p.sphereShape.center - m.position, r});
                m.minRadius = m.minRadius > 0 ? std::min(m.minRadius, r) : r;
            }
        }
        moving_.push_back(m);
    }
}

float PhysicsWorld::ChooseCellSize() {
    if (settings_.cellSize > 0) {
        cellSize_ = settings_.cellSize;
        return cellSize_;
    }
    size_t n = ColliderCount();
    // The size is kept while the number of colliders stays within a quarter of the number it was
    // chosen for: chosen at 100, it holds from 75 to 125.
    bool similar = cellSizeCount_ > 0 && n * 4 >= cellSizeCount_ * 3 && n * 4 <= cellSizeCount_ * 5;
    if (similar) {
        return cellSize_;
    }
    scratch_.clear();
    for (const Proxy& p : proxies_) {
        if (p.collider != nullptr) {
            Vec3 size = p.bounds.Size();
            scratch_.push_back(std::max(size.x, size.z));
        }
    }
    float median = 0.5f;
    if (!scratch_.empty()) {
        auto mid = scratch_.begin() + static_cast<std::ptrdiff_t>(scratch_.size() / 2);
        // The median needs no full sort, and a few huge colliders do not distort it as they would
        // an average.
        std::nth_element(scratch_.begin(), mid, scratch_.end());
        median = *mid;
    }
    // With cells twice the median width, a collider of that width touches at most two cells per
    // axis: a median of 0.5 gives cells of 1. The lower limit keeps tiny colliders from producing
    // tiny cells.
    cellSize_ = std::max(2.0f * median, 0.25f);
    cellSizeCount_ = std::max<size_t>(n, 1);
    return cellSize_;
}

void PhysicsWorld::RebuildRest() {
    // Everything that is not moving this step goes to rest; the moving set keeps the others.
    const float cell = ChooseCellSize();
    size_t kept = 0;
    for (uint32_t slot : moveSet_) {
        Proxy& p = proxies_[slot];
        if (p.collider != nullptr && (p.moved || Dynamic(p))) {
            moveSet_[kept++] = slot;
        } else {
            p.inMoveSet = false;
            places_[slot].inMove = false;
        }
    }
    moveSet_.resize(kept);
    auto rest = [](const Proxy& p) { return p.collider != nullptr && !p.inMoveSet; };
    size_t counts[2] = {0, 0};
    for (const Proxy& p : proxies_) {
        if (rest(p)) {
            ++counts[p.trigger ? 1 : 0];
        }
    }
    for (int g = 0; g < 2; ++g) {
        restGrids_[g].Begin(cell, counts[g]);
        restLarge_[g].clear();
    }
    restCount_ = 0;
    for (uint32_t slot = 0; slot < proxies_.size(); ++slot) {
        Proxy& p = proxies_[slot];
        places_[slot].inRest = false;
        if (rest(p)) {
            detail::UniformGrid& grid = restGrids_[p.trigger ? 1 : 0];
            detail::CellRange r = grid.RangeOf(p.bounds);
            p.large = r.x1 - r.x0 >= kLargeSpan || r.z1 - r.z0 >= kLargeSpan;
            if (!p.large) {
                grid.Count(r);
            }
        }
    }
    for (detail::UniformGrid& grid : restGrids_) {
        grid.Allocate();
    }
    for (uint32_t slot = 0; slot < proxies_.size(); ++slot) {
        Proxy& p = proxies_[slot];
        if (!rest(p)) {
            continue;
        }
        places_[slot].inRest = true;
        ++restCount_;
        const int g = p.trigger ? 1 : 0;
        if (p.large) {
            restLarge_[g].push_back(slot);
        } else {
            restGrids_[g].Insert(slot, restGrids_[g].RangeOf(p.bounds), p.bounds);
        }
    }
    restStale_ = 0;
}

void PhysicsWorld::BuildGrids() {
    // The resting grid is rebuilt once the colliders that left it (or that settled in the
    // moving set) make up a sixteenth of it.
    size_t settled = 0;
    size_t kept = 0;
    for (uint32_t slot : moveSet_) {
        Proxy& p = proxies_[slot];
        if (p.collider == nullptr || places_[slot].inRest) {
            p.inMoveSet = false;
            places_[slot].inMove = false;
            continue;
        }
        moveSet_[kept++] = slot;
        if (!p.moved && !Dynamic(p)) {
            ++settled;
        }
    }
    moveSet_.resize(kept);
    if (!built_ || settled + restStale_ > std::max<size_t>(64, restCount_ / 16)) {
        RebuildRest();
    }

    moveGrid_.Begin(cellSize_, moveSet_.size());
    moveLarge_.clear();
    for (uint32_t slot : moveSet_) {
        Proxy& p = proxies_[slot];
        if (!Dynamic(p)) {
            p.gridBounds = p.bounds;
        }
        detail::CellRange r = moveGrid_.RangeOf(p.gridBounds);
        p.large = r.x1 - r.x0 >= kLargeSpan || r.z1 - r.z0 >= kLargeSpan;
        if (!p.large) {
            moveGrid_.Count(r);
        }
    }
    moveGrid_.Allocate();
    for (uint32_t slot : moveSet_) {
        Proxy& p = proxies_[slot];
        places_[slot].inMove = true;
        if (p.large) {
            moveLarge_.push_back(slot);
        } else {
            moveGrid_.Insert(slot, moveGrid_.RangeOf(p.gridBounds), p.gridBounds);
        }
    }
    fresh_.clear();
    escaped_.clear();
    built_ = true;
}

template <class F>
void PhysicsWorld::ForEachCandidate(uint32_t self, const Bounds& bounds, bool solidsOnly,
                                    F&& f) const {
    if (queryStamp_.size() < proxies_.size()) {
        queryStamp_.resize(proxies_.size(), 0);
    }
    if (++queryCounter_ == 0) {
        std::fill(queryStamp_.begin(), queryStamp_.end(), 0);
        queryCounter_ = 1;
    }
    auto visit = [&](uint32_t slot) {
        if (slot == self || queryStamp_[slot] == queryCounter_) {
            return;
        }
        queryStamp_[slot] = queryCounter_;
        const Proxy& p = proxies_[slot];
        if (p.collider == nullptr) {
            return;
        }
        const Place& place = places_[slot];
        if ((place.inMove && !place.inRest ? p.gridBounds : p.bounds).Intersects(bounds)) {
            f(slot);
        }
    };
    bool brute = !built_;
    detail::CellRange range;
    if (!brute) {
        range = moveGrid_.RangeOf(bounds);
        brute = range.CellCount() > static_cast<int64_t>(ColliderCount()) + 64;
    }
    if (brute) {
        for (uint32_t slot = 0; slot < proxies_.size(); ++slot) {
            visit(slot);
        }
        return;
    }
    // Entries of a collider that left a grid since its build are stale. A resting entry holds
    // the collider's bounds, so a resting collider's proxy is read only when they meet.
    for (int g = 0; g < (solidsOnly ? 1 : 2); ++g) {
        // The grids share their cell size but for a build after a change of the setting.
        const detail::UniformGrid& grid = restGrids_[g];
        grid.Query(grid.CellSize() == moveGrid_.CellSize() ? range : grid.RangeOf(bounds),
                   [&](const detail::UniformGrid::Entry& e) {
                       // The entry's own bounds first: most entries of the cells are not met, and
                       // their slots' records are then never read.
                       const uint32_t slot = e.slot;
                       if (!e.bounds.Intersects(bounds) || !places_[slot].inRest || slot == self ||
                           queryStamp_[slot] == queryCounter_) {
                           return;
                       }
                       queryStamp_[slot] = queryCounter_;
                       f(slot);
                   });
        for (uint32_t slot : restLarge_[g]) {
            if (places_[slot].inRest) {
                visit(slot);
            }
        }
    }
    moveGrid_.Query(range, [&](const detail::UniformGrid::Entry& e) {
        if (places_[e.slot].inMove) {
            visit(e.slot);
        }
    });
    for (uint32_t slot : moveLarge_) {
        if (places_[slot].inMove) {
            visit(slot);
        }
    }
    for (uint32_t slot : escaped_) {
        visit(slot);
    }
    for (const Handle& h : fresh_) {
        if (Alive(h.slot, h.generation) && !places_[h.slot].inMove && !places_[h.slot].inRest) {
            visit(h.slot);
        }
    }
}

void PhysicsWorld::MoveBodies(float dt) {
    if (moving_.empty()) {
        return;
    }
    // A body pushed by others moves at most as far as the fastest of them in this step, and
    // no sphere may be pushed more than half the smallest radius in one sub-step.
    float maxTravel = 0;
    float minRadius = 0;
    for (const Moving& m : moving_) {
        if (m.minRadius > 0) {
            maxTravel = std::max(maxTravel, m.velocity.Length() * dt);
            minRadius = minRadius > 0 ? std::min(minRadius, m.minRadius) : m.minRadius;
        }
    }

    // Candidate contacts of every solid sphere of a moving body, found once for the step.
    staticContacts_.clear();
    bodyContacts_.clear();
    if (solidIndex_.size() < proxies_.size()) {
        solidIndex_.resize(proxies_.size(), -1);
    }
    for (size_t i = 0; i < solidSpheres_.size(); ++i) {
        solidIndex_[solidSpheres_[i].slot] = static_cast<int32_t>(i);
    }
    for (size_t i = 0; i < solidSpheres_.size(); ++i) {
        const SolidSphere& s = solidSpheres_[i];
        const Proxy& p = proxies_[s.slot];
        // A margin for pushes by other bodies that leave the swept bounds.
        Bounds reach = Expanded(p.gridBounds, std::max(s.radius * 0.5f, maxTravel));
        ForEachCandidate(s.slot, reach, true, [&](uint32_t other) {
            const Proxy& q = proxies_[other];
            if (q.trigger || q.body == p.body) {
                return;
            }
            int32_t j = solidIndex_[other];
            if (j >= 0) {
                if (static_cast<size_t>(j) > i) {
                    bodyContacts_.push_back({static_cast<uint32_t>(i), static_cast<uint32_t>(j)});
                }
                return;
            }
            staticContacts_.push_back({static_cast<uint32_t>(i), other});
        });
    }
    for (const SolidSphere& s : solidSpheres_) {
        solidIndex_[s.slot] = -1;
    }

    // Sub-steps short enough that no sphere moves, or is pushed by a faster body, more than
    // half the smallest radius in one.
    int substeps = 1;
    if (minRadius > 0) {
        substeps = static_cast<int>(std::ceil(maxTravel / (0.5f * minRadius)));
    }
    substeps = std::clamp(substeps, 1, std::max(1, settings_.maxSubsteps));
    const float h = dt / static_cast<float>(substeps);

    // Pushes between bodies, shared by their masses. In the held pass only contacts where one
    // body is held against the push count: that one does not give way, the other takes the
    // whole push and is held in turn, so a body pinned to a wall is not pressed into it.
    auto solveBodies = [&](bool held) {
        for (const BodyContact& bc : bodyContacts_) {
            const SolidSphere& sa = solidSpheres_[bc.a];
            const SolidSphere& sb = solidSpheres_[bc.b];
            Moving& a = moving_[sa.moving];
            Moving& b = moving_[sb.moving];
            Contact c;
            if (!SphereContact(SphereShape{a.position + sa.offset, sa.radius},
                               SphereShape{b.position + sb.offset, sb.radius}, c)) {
                continue;
            }
            float ia = a.inverseMass;
            float ib = b.inverseMass;
            if (held) {
                const bool aHeld = Dot(c.normal, a.blocked) < 0;
                const bool bHeld = Dot(c.normal, b.blocked) > 0;
                if (aHeld == bHeld) {
                    continue;
                }
                if (aHeld) {
                    ia = 0;
                    b.blocked -= c.normal;
                } else {
                    ib = 0;
                    a.blocked += c.normal;
                }
            }
            const float total = ia + ib;
            a.position += c.normal * (c.depth * ia / total);
            b.position -= c.normal * (c.depth * ib / total);
            const float approach = Dot(a.velocity - b.velocity, c.normal);
            if (approach < 0) {
                const float impulse = -approach / total;
                a.velocity += c.normal * (impulse * ia);
                b.velocity -= c.normal * (impulse * ib);
            }
        }
    };
    // Walls, twice for corners: nothing ends a sub-step inside a static solid.
    auto solveWalls = [&] {
        bool anyHeld = false;
        for (int pass = 0; pass < 2; ++pass) {
            for (const StaticContact& sc : staticContacts_) {
                const SolidSphere& s = solidSpheres_[sc.sphere];
                Moving& m = moving_[s.moving];
                const Proxy& q = proxies_[sc.slot];
                SphereShape sphere{m.position + s.offset, s.radius};
                Contact c;
                bool hit = q.sphere ? SphereContact(sphere, q.sphereShape, c)
                                    : SphereContact(sphere, q.boxShape, c);
                if (!hit) {
                    continue;
                }
                m.position += c.normal * c.depth;
                m.blocked += c.normal;
                anyHeld = true;
                float into = Dot(m.velocity, c.normal);
                if (into < 0) {
                    m.velocity -= c.normal * into;
                }
            }
        }
        return anyHeld;
    };

    for (int step = 0; step < substeps; ++step) {
        for (Moving& m : moving_) {
            m.position += m.velocity * h;
            m.blocked = Vec3::Zero();
        }
        for (int iteration = 0; iteration < settings_.solverIterations; ++iteration) {
            solveBodies(false);
        }
        if (solveWalls() && !bodyContacts_.empty()) {
            for (int iteration = 0; iteration < settings_.solverIterations; ++iteration) {
                solveBodies(true);
            }
            solveWalls();
        }
    }

    for (const Moving& m : moving_) {
        Rigidbody& body = *m.body;
        body.velocity_ = m.velocity;
        Transform& t = body.GetTransform();
        if (!(t.Position() == m.position)) {
            t.SetPosition(m.position);
        }
        for (uint32_t slot : body.attached_) {
            Proxy& p = proxies_[slot];
            if (ReadShape(slot)) {
                MarkMoved(slot);
            }
            if (!Contains(p.gridBounds, p.bounds)) {
                p.gridBounds = p.gridBounds.Union(p.bounds);
                escaped_.push_back(slot);
            }
        }
    }
}

void PhysicsWorld::UpdateTriggers() {
    // Only the pairs of colliders moved or switched off since the last update can change:
    // those are taken up, each once. A pair of a moved collider lives on only if found
    // again; a pair of two resting colliders carries over untouched.
    if (++pairMark_ == 0) {
        for (PairRecord& r : records_) {
            r.mark = 0;
            r.found = 0;
        }
        pairMark_ = 1;
    }
    affected_.clear();
    auto takeUp = [&](uint32_t slot) {
        for (uint32_t id : slotPairs_[slot]) {
            if (records_[id].mark != pairMark_) {
                records_[id].mark = pairMark_;
                affected_.push_back(id);
            }
        }
    };
    for (uint32_t slot : moved_) {
        takeUp(slot);
    }
    for (uint32_t slot : gone_) {
        takeUp(slot);
    }
    if (partners_.size() < proxies_.size()) {
        partners_.resize(proxies_.size());
    }

    events_.clear();
    for (uint32_t slot : moved_) {
        const Proxy& m = proxies_[slot];
        if (m.collider == nullptr) {
            continue;
        }
        // The partners this collider overlapped, to tell a pair found again from a new one.
        if (++partnerStamp_ == 0) {
            std::fill(partners_.begin(), partners_.end(), Partner{});
            partnerStamp_ = 1;
        }
        for (uint32_t id : slotPairs_[slot]) {
            const Pair& p = records_[id].pair;
            partners_[p.a == slot ? p.b : p.a] = {partnerStamp_, id};
        }
        ForEachCandidate(slot, m.bounds, false, [&](uint32_t other) {
            const Proxy& c = proxies_[other];
            if (c.moved && other < slot) {
                return;  // the pair was tested from the other side
            }
            if ((!m.trigger && !c.trigger) || (m.body != nullptr && m.body == c.body)) {
                return;
            }
            bool hit;
            if (m.sphere) {
                hit = c.sphere ? Overlaps(m.sphereShape, c.sphereShape)
                               : Overlaps(m.sphereShape, c.boxShape);
            } else {
                hit = c.sphere && Overlaps(c.sphereShape, m.boxShape);
            }
            if (!hit) {
                return;
            }
            const Pair pair = slot < other ? Pair{slot, other, m.generation, c.generation}
                                           : Pair{other, slot, c.generation, m.generation};
            const Partner& partner = partners_[other];
            if (partner.stamp == partnerStamp_ && records_[partner.record].pair == pair) {
                records_[partner.record].found = pairMark_;
            } else {
                events_.push_back({pair, true});
            }
        });
    }
    for (uint32_t id : affected_) {
        const PairRecord& r = records_[id];
        if (r.found == pairMark_) {
            continue;
        }
        const Pair p = r.pair;
        if (!Alive(p.a, p.genA) || !Alive(p.b, p.genB)) {
            RemovePair(id);  // a collider switched off: the pair ends without an exit
        } else if (proxies_[p.a].moved || proxies_[p.b].moved) {
            events_.push_back({p, false});
            RemovePair(id);
        }
    }
    for (const Event& e : events_) {
        if (e.enter) {
            AddPair(e.pair);
        }
    }
    // Delivered in the order of the pairs.
    std::sort(events_.begin(), events_.end(),
              [](const Event& x, const Event& y) { return x.pair < y.pair; });
    for (uint32_t slot : moved_) {
        proxies_[slot].moved = false;
        touched_[slot] = 0;
    }
    moved_.clear();
    for (uint32_t slot : gone_) {
        touched_[slot] = 0;
    }
    gone_.clear();
}

void PhysicsWorld::AddPair(const Pair& pair) {
    uint32_t id;
    if (!freeRecords_.empty()) {
        id = freeRecords_.back();
        freeRecords_.pop_back();
    } else {
        id = static_cast<uint32_t>(records_.size());
        records_.emplace_back();
    }
    std::vector<uint32_t>& a = slotPairs_[pair.a];
    std::vector<uint32_t>& b = slotPairs_[pair.b];
    records_[id] = {pair, {static_cast<uint32_t>(a.size()), static_cast<uint32_t>(b.size())}, 0, 0};
    a.push_back(id);
    b.push_back(id);
    ++pairCount_;
}

void PhysicsWorld::RemovePair(uint32_t record) {
    const Pair pair = records_[record].pair;
    for (int side = 0; side < 2; ++side) {
        const uint32_t slot = side == 0 ? pair.a : pair.b;
        std::vector<uint32_t>& list = slotPairs_[slot];
        const uint32_t at = records_[record].at[side];
        const uint32_t last = list.back();
        list[at] = last;
        PairRecord& shifted = records_[last];
        shifted.at[shifted.pair.a == slot ? 0 : 1] = at;
        list.pop_back();
    }
    freeRecords_.push_back(record);
    --pairCount_;
}

void PhysicsWorld::DeliverEvents() {
    // The pairs of the step are settled before any handler runs: a handler that switches its
    // own object off (or destroys it) does not take the event away from the other side. The
    // colliders are read now, while both sides are registered; their memory stays valid for
    // the whole step, since objects are freed only at the end of the frame.
    delivering_.clear();
    for (const Event& e : events_) {
        const Pair& p = e.pair;
        if (Alive(p.a, p.genA) && Alive(p.b, p.genB)) {
            delivering_.push_back({e, proxies_[p.a].collider, proxies_[p.b].collider});
        }
    }
    events_.clear();
    constexpr size_t kAhead = 4;
    for (size_t i = 0; i < delivering_.size(); ++i) {
        // The colliders of a step's events lie all over the heap: ask for a few ahead.
        if (i + kAhead < delivering_.size()) {
            __builtin_prefetch(delivering_[i + kAhead].a);
            __builtin_prefetch(delivering_[i + kAhead].b);
        }
        const Delivery& d = delivering_[i];
        const Pair& p = d.event.pair;
        // A side switched off meanwhile, by its own handler or another one, hears no more.
        if (Alive(p.a, p.genA)) {
            d.a->Emit(d.event.enter, d.b);
        }
        if (Alive(p.b, p.genB)) {
            d.b->Emit(d.event.enter, d.a);
        }
    }
    delivering_.clear();
}

// ---- queries ----

size_t PhysicsWorld::OverlapSphere(Vec3 center, float radius, std::vector<Collider*>& out,
                                   QueryTriggers triggers) const {
    out.clear();
    // An explicit choice by the caller overrides the world's setting.
    const bool hitTriggers = triggers == QueryTriggers::UseGlobal
                                 ? settings_.queriesHitTriggers
                                 : triggers == QueryTriggers::Collide;
    const SphereShape query{center, radius};
    querySlots_.clear();
    // No slot equals kNoSlot, so nothing is left out as self. The test uses the cached shapes and
    // does not re-read transforms.
    ForEachCandidate(kNoSlot, query.WorldBounds(), !hitTriggers, [&](uint32_t slot) {
        const Proxy& p = proxies_[slot];
        // Still needed with solidsOnly, as moving triggers and the search over every slot come
        // through unfiltered.
        if (p.trigger && !hitTriggers) {
            return;
        }
        if (p.sphere ? Overlaps(query, p.sphereShape) : Overlaps(query, p.boxShape)) {
            querySlots_.push_back(slot);
        }
    });
    // Sorting by slot makes the order of the results independent of how the grids are laid out.
    std::sort(querySlots_.begin(), querySlots_.end());
    for (uint32_t slot : querySlots_) {
        out.push_back(proxies_[slot].collider);
    }
    return out.size();
}

}  // namespace arena::physics
