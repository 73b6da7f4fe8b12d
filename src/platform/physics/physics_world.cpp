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
    }
    Proxy& p = proxies_[slot];
    p.collider = &c;
    p.body = nullptr;
    p.generation += 1;
    p.trigger = c.isTrigger_;
    p.sphere = c.shape_ == Collider::Shape::Sphere;
    p.moved = true;
    p.inGrid = false;
    p.large = false;
    ReadShape(p);
    p.gridBounds = p.bounds;
    c.world_ = this;
    c.slot_ = slot;
    Attach(slot, FindBody(c));
    fresh_.push_back({slot, p.generation});
}

void PhysicsWorld::Unregister(Collider& c) {
    ARENA_ASSERT(c.world_ == this, "collider is not registered with this physics world");
    uint32_t slot = c.slot_;
    Attach(slot, nullptr);
    Proxy& p = proxies_[slot];
    p.collider = nullptr;
    p.inGrid = false;
    freeSlots_.push_back(slot);
    c.world_ = nullptr;
}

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
    p.moved = true;
}

void PhysicsWorld::AddBody(Rigidbody& b) {
    ARENA_ASSERT(b.world_ == nullptr, "rigid body registered twice with the physics world");
    b.world_ = this;
    b.index_ = static_cast<uint32_t>(bodies_.size());
    bodies_.push_back(&b);
    // Colliders already enabled below the body move with it from now on.
    colliderScratch_.clear();
    b.GetGameObject().GetComponentsInChildren<Collider>(colliderScratch_);
    for (Collider* c : colliderScratch_) {
        if (c->world_ == this) {
            Attach(c->slot_, FindBody(*c));
        }
    }
}

void PhysicsWorld::RemoveBody(Rigidbody& b) {
    ARENA_ASSERT(b.world_ == this, "rigid body is not registered with this physics world");
    Rigidbody* last = bodies_.back();
    bodies_[b.index_] = last;
    last->index_ = b.index_;
    bodies_.pop_back();
    b.world_ = nullptr;
    // Colliders still enabled fall back to the next body up, or become static.
    std::vector<uint32_t> attached = std::move(b.attached_);
    b.attached_.clear();
    for (uint32_t slot : attached) {
        proxies_[slot].body = nullptr;
        proxies_[slot].moved = true;
        Attach(slot, FindBody(*proxies_[slot].collider));
    }
}

void PhysicsWorld::MarkChanged(const Collider& c) {
    Proxy& p = proxies_[c.slot_];
    p.trigger = c.isTrigger_;
    p.moved = true;
}

void PhysicsWorld::AddStepListener(StepListener& listener) {
    ARENA_ASSERT(std::find(listeners_.begin(), listeners_.end(), &listener) == listeners_.end(),
                 "step listener added twice");
    listeners_.push_back(&listener);
}

void PhysicsWorld::RemoveStepListener(StepListener& listener) {
    auto it = std::find(listeners_.begin(), listeners_.end(), &listener);
    ARENA_ASSERT(it != listeners_.end(), "removing a step listener that was not added");
    *it = nullptr;
    listenersDirty_ = true;
}

// ---- the step ----

void PhysicsWorld::OnPhysicsSimulate(float fixedDelta) {
    for (size_t i = 0; i < listeners_.size(); ++i) {
        if (StepListener* l = listeners_[i]) {
            l->OnBeforeSimulate(fixedDelta);
        }
    }
    if (listenersDirty_) {
        std::erase(listeners_, nullptr);
        listenersDirty_ = false;
    }
    SyncShapes();
    PrepareMoving(fixedDelta);
    BuildGrid();
    MoveBodies(fixedDelta);
    UpdateTriggers();
    ++stepCount_;
    DeliverEvents();
}

bool PhysicsWorld::ReadShape(Proxy& p) const {
    if (p.sphere) {
        SphereShape s = static_cast<const SphereCollider&>(*p.collider).WorldShape();
        bool changed = !(s == p.sphereShape);
        p.sphereShape = s;
        p.bounds = s.WorldBounds();
        return changed;
    }
    BoxShape b = static_cast<const BoxCollider&>(*p.collider).WorldShape();
    bool changed = !(b == p.boxShape);
    p.boxShape = b;
    p.bounds = b.WorldBounds();
    return changed;
}

void PhysicsWorld::SyncShapes() {
    for (Proxy& p : proxies_) {
        if (p.collider == nullptr) {
            continue;
        }
        if (ReadShape(p)) {
            p.moved = true;
        }
        p.gridBounds = p.bounds;
    }
}

void PhysicsWorld::PrepareMoving(float dt) {
    moving_.clear();
    solidSpheres_.clear();
    for (Rigidbody* body : bodies_) {
        if (body->isKinematic_) {
            continue;
        }
        uint32_t index = static_cast<uint32_t>(moving_.size());
        Moving m{body, body->Position(), body->velocity_, 1.0f / body->mass_, 0};
        Vec3 travel = m.velocity * dt;
        for (uint32_t slot : body->attached_) {
            Proxy& p = proxies_[slot];
            p.gridBounds = p.bounds.Union(p.bounds.Translated(travel));
            if (p.sphere && !p.trigger && p.sphereShape.radius > 0) {
                float r = p.sphereShape.radius;
                solidSpheres_.push_back({index, slot, p.sphereShape.center - m.position, r});
                m.minRadius = m.minRadius > 0 ? std::min(m.minRadius, r) : r;
            }
        }
        moving_.push_back(m);
    }
}

float PhysicsWorld::ChooseCellSize() {
    if (settings_.cellSize > 0) {
        return settings_.cellSize;
    }
    size_t n = ColliderCount();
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
        std::nth_element(scratch_.begin(), mid, scratch_.end());
        median = *mid;
    }
    cellSize_ = std::max(2.0f * median, 0.25f);
    cellSizeCount_ = std::max<size_t>(n, 1);
    return cellSize_;
}

void PhysicsWorld::BuildGrid() {
    grid_.Begin(ChooseCellSize(), ColliderCount());
    large_.clear();
    for (uint32_t slot = 0; slot < proxies_.size(); ++slot) {
        Proxy& p = proxies_[slot];
        if (p.collider == nullptr) {
            continue;
        }
        p.inGrid = true;
        p.range = grid_.RangeOf(p.gridBounds);
        p.large = p.range.x1 - p.range.x0 >= kLargeSpan || p.range.z1 - p.range.z0 >= kLargeSpan;
        if (p.large) {
            large_.push_back(slot);
        } else {
            grid_.Count(p.range);
        }
    }
    grid_.Allocate();
    for (uint32_t slot = 0; slot < proxies_.size(); ++slot) {
        const Proxy& p = proxies_[slot];
        if (p.collider != nullptr && !p.large) {
            grid_.Insert(slot, p.range);
        }
    }
    fresh_.clear();
    escaped_.clear();
    gridBuilt_ = true;
}

template <class F>
void PhysicsWorld::ForEachCandidate(uint32_t self, const Bounds& bounds, F&& f) const {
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
        if ((p.inGrid ? p.gridBounds : p.bounds).Intersects(bounds)) {
            f(slot);
        }
    };
    bool brute = !gridBuilt_;
    if (!brute) {
        detail::CellRange range = grid_.RangeOf(bounds);
        brute = range.CellCount() > static_cast<int64_t>(ColliderCount()) + 64;
        if (!brute) {
            grid_.Query(range, [&](const detail::UniformGrid::Entry& e) {
                // Entries of a slot freed and taken again since the build are stale.
                if (proxies_[e.slot].inGrid) {
                    visit(e.slot);
                }
            });
            for (uint32_t slot : large_) {
                if (proxies_[slot].inGrid) {
                    visit(slot);
                }
            }
            for (uint32_t slot : escaped_) {
                visit(slot);
            }
        }
    }
    if (brute) {
        for (uint32_t slot = 0; slot < proxies_.size(); ++slot) {
            visit(slot);
        }
        return;
    }
    for (const Handle& h : fresh_) {
        if (Alive(h.slot, h.generation) && !proxies_[h.slot].inGrid) {
            visit(h.slot);
        }
    }
}

void PhysicsWorld::MoveBodies(float dt) {
    if (moving_.empty()) {
        return;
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
        Bounds reach = Expanded(p.gridBounds, s.radius * 0.5f);
        ForEachCandidate(s.slot, reach, [&](uint32_t other) {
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

    // Sub-steps short enough that no sphere moves more than half its radius in one.
    int substeps = 1;
    for (const Moving& m : moving_) {
        if (m.minRadius > 0) {
            float travel = m.velocity.Length() * dt;
            substeps =
                std::max(substeps, static_cast<int>(std::ceil(travel / (0.5f * m.minRadius))));
        }
    }
    substeps = std::clamp(substeps, 1, std::max(1, settings_.maxSubsteps));
    const float h = dt / static_cast<float>(substeps);

    for (int step = 0; step < substeps; ++step) {
        for (Moving& m : moving_) {
            m.position += m.velocity * h;
        }
        for (int iteration = 0; iteration < settings_.solverIterations; ++iteration) {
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
                float total = a.inverseMass + b.inverseMass;
                a.position += c.normal * (c.depth * a.inverseMass / total);
                b.position -= c.normal * (c.depth * b.inverseMass / total);
                float approach = Dot(a.velocity - b.velocity, c.normal);
                if (approach < 0) {
                    float impulse = -approach / total;
                    a.velocity += c.normal * (impulse * a.inverseMass);
                    b.velocity -= c.normal * (impulse * b.inverseMass);
                }
            }
        }
        // Walls last, twice for corners: nothing ends a sub-step inside a static solid.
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
                float into = Dot(m.velocity, c.normal);
                if (into < 0) {
                    m.velocity -= c.normal * into;
                }
            }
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
            if (ReadShape(p)) {
                p.moved = true;
            }
            if (!Contains(p.gridBounds, p.bounds)) {
                p.gridBounds = p.gridBounds.Union(p.bounds);
                escaped_.push_back(slot);
            }
        }
    }
}

void PhysicsWorld::UpdateTriggers() {
    found_.clear();
    for (uint32_t slot = 0; slot < proxies_.size(); ++slot) {
        const Proxy& m = proxies_[slot];
        if (m.collider == nullptr || !m.moved) {
            continue;
        }
        ForEachCandidate(slot, m.bounds, [&](uint32_t other) {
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
            if (hit) {
                found_.push_back(slot < other ? Pair{slot, other, m.generation, c.generation}
                                              : Pair{other, slot, c.generation, m.generation});
            }
        });
    }
    std::sort(found_.begin(), found_.end());

    // Merge the old pairs with the pairs found among moved colliders: pairs of two resting
    // colliders carry over, pairs of a moved one live on only if found again.
    nextPairs_.clear();
    events_.clear();
    size_t i = 0, j = 0;
    while (i < pairs_.size() || j < found_.size()) {
        if (j == found_.size() || (i < pairs_.size() && pairs_[i] < found_[j])) {
            const Pair& p = pairs_[i++];
            if (!Alive(p.a, p.genA) || !Alive(p.b, p.genB)) {
                continue;  // a collider switched off: the pair ends without an exit
            }
            if (!proxies_[p.a].moved && !proxies_[p.b].moved) {
                nextPairs_.push_back(p);
            } else {
                events_.push_back({p, false});
            }
        } else if (i == pairs_.size() || found_[j] < pairs_[i]) {
            nextPairs_.push_back(found_[j]);
            events_.push_back({found_[j], true});
            ++j;
        } else {
            nextPairs_.push_back(found_[j]);
            ++i;
            ++j;
        }
    }
    pairs_.swap(nextPairs_);
    for (Proxy& p : proxies_) {
        p.moved = false;
    }
}

void PhysicsWorld::DeliverEvents() {
    delivering_.swap(events_);
    events_.clear();
    for (const Event& e : delivering_) {
        const Pair& p = e.pair;
        if (!Alive(p.a, p.genA) || !Alive(p.b, p.genB)) {
            continue;
        }
        proxies_[p.a].collider->Emit(e.enter, proxies_[p.b].collider);
        if (!Alive(p.a, p.genA) || !Alive(p.b, p.genB)) {
            continue;
        }
        proxies_[p.b].collider->Emit(e.enter, proxies_[p.a].collider);
    }
    delivering_.clear();
}

// ---- queries ----

size_t PhysicsWorld::OverlapSphere(Vec3 center, float radius, std::vector<Collider*>& out,
                                   QueryTriggers triggers) const {
    out.clear();
    const bool hitTriggers = triggers == QueryTriggers::UseGlobal
                                 ? settings_.queriesHitTriggers
                                 : triggers == QueryTriggers::Collide;
    const SphereShape query{center, radius};
    querySlots_.clear();
    ForEachCandidate(kNoSlot, query.WorldBounds(), [&](uint32_t slot) {
        const Proxy& p = proxies_[slot];
        if (p.trigger && !hitTriggers) {
            return;
        }
        if (p.sphere ? Overlaps(query, p.sphereShape) : Overlaps(query, p.boxShape)) {
            querySlots_.push_back(slot);
        }
    });
    std::sort(querySlots_.begin(), querySlots_.end());
    for (uint32_t slot : querySlots_) {
        out.push_back(proxies_[slot].collider);
    }
    return out.size();
}

}  // namespace arena::physics
