/*
 * Gives scene objects generational ids, keeps their transform hierarchy and passes activation down
 * the tree. A local change marks a transform and its descendants dirty, and the next read rebuilds
 * the world values from the root down. Reparenting carries the owning pointer from one parent or
 * scene list to another, then renews dirtiness and activation. Enabled and active changes are
 * reported to the engine, which updates the components concerned. The slot table behind the ids is
 * shared by the whole process, so all engines draw from it.
 */
#include "platform/core/object.h"

#include <algorithm>

#include "platform/core/engine.h"

namespace arena {

namespace {

// Generation 0 means a null id, so a slot starts at 1 and skips 0 when its counter wraps.
struct Slot {
    GameObject* object = nullptr;
    uint32_t generation = 1;
};

// Process-wide slot table behind ObjectId; index 0 is never used.
std::vector<Slot>& Slots() {
    static std::vector<Slot> slots(1);
    return slots;
}
std::vector<uint32_t>& FreeSlots() {
    static std::vector<uint32_t> free;
    return free;
}

// The first object ever gets {1, 1}. Once it is released, the next one reuses index 1 with the
// generation ReleaseId has already advanced, giving {1, 2}.
ObjectId AcquireId(GameObject* object) {
    auto& slots = Slots();
    auto& free = FreeSlots();
    uint32_t index;
    if (!free.empty()) {
        index = free.back();
        free.pop_back();
    } else {
        index = static_cast<uint32_t>(slots.size());
        slots.push_back({});
    }
    slots[index].object = object;
    return {index, slots[index].generation};
}

void ReleaseId(ObjectId id) {
    auto& slots = Slots();
    Slot& slot = slots[id.index];
    slot.object = nullptr;
    // The generation advances at release, not at reuse, so old ids fail while the slot is still
    // free. After 0xffffffff the sum is 0, and 1 is stored instead.
    slot.generation = slot.generation + 1 == 0 ? 1 : slot.generation + 1;
    FreeSlots().push_back(id.index);
}

// The same slot under the next generation: every id handed out before resolves no more.
ObjectId RenewId(ObjectId id) {
    Slot& slot = Slots()[id.index];
    slot.generation = slot.generation + 1 == 0 ? 1 : slot.generation + 1;
    return {id.index, slot.generation};
}

}  // namespace

GameObject* ResolveObject(ObjectId id) {
    if (id.IsNull()) {
        return nullptr;
    }
    auto& slots = Slots();
    // The index test must come first, as it guards the array access. An id {1, 1} fails here once
    // slot 1 has moved on to generation 2.
    if (id.index >= slots.size() || slots[id.index].generation != id.generation) {
        return nullptr;
    }
    return slots[id.index].object;
}

// Hidden component behind GameObject::ObservePhysicsStep.
class PhysicsStepSignal final : public Component {
public:
    rx::Subject<rx::Unit> subject;

protected:
    void OnPhysicsStep() override { subject.OnNext(rx::Unit{}); }
    void OnDestroy() override { subject.OnCompleted(); }
};

// ---- TransformChangeList ----

void TransformChangeList::Watch(Transform& t, uint32_t tag) {
    ARENA_ASSERT(t.changeList_ == nullptr || t.changeList_ == this,
                 "a transform is watched by one change list at a time");
    t.changeList_ = this;
    t.changeTag_ = tag;
    // The entry copied the old tag when it was listed, so it has to be updated too. Watching does
    // not itself list a transform: one that is already dirty is listed only after it is read and
    // changed again, or reparented.
    if (t.listedAt_ != Transform::kNotListed) {
        entries_[t.listedAt_].tag = tag;
    }
}

void TransformChangeList::Unwatch(Transform& t) {
    ARENA_ASSERT(t.changeList_ == this, "unwatching a transform this list does not watch");
    if (t.listedAt_ != Transform::kNotListed) {
        // The entry is blanked, not erased, because the other listed transforms remember their
        // positions in this array.
        entries_[t.listedAt_].transform = nullptr;
        t.listedAt_ = Transform::kNotListed;
    }
    t.changeList_ = nullptr;
}

bool TransformChangeList::Watches(const Transform& t) const {
    return t.changeList_ == this;
}

uint32_t TransformChangeList::TagOf(const Transform& t) const {
    ARENA_ASSERT(t.changeList_ == this, "the transform is not watched by this list");
    return t.changeTag_;
}

// Expects a transform that is not listed yet, which MarkDirty checks. The stored position lets
// Watch and Unwatch reach the entry without a search.
void TransformChangeList::Add(Transform& t) {
    t.listedAt_ = static_cast<uint32_t>(entries_.size());
    entries_.push_back({&t, t.changeTag_});
}

// Take calls this after swapping the lists and before its callbacks. With listedAt_ reset, a
// change made by a callback can enter the new list; otherwise MarkDirty would treat it as listed
// already.
void TransformChangeList::ClearListed() {
    for (const Entry& e : taken_) {
        if (e.transform != nullptr) {
            e.transform->listedAt_ = Transform::kNotListed;
        }
    }
}

// ---- Transform ----

Transform::~Transform() {
    // The GameObject destructor has normally unwatched it through ReleaseIdentity; this covers a
    // watch begun after that.
    if (changeList_ != nullptr) {
        changeList_->Unwatch(*this);
    }
}

void Transform::SetLocalPosition(Vec3 p) {
    localPosition_ = p;
    MarkDirty();
}

void Transform::SetLocalRotation(const Quat& r) {
    // Normalizing at each store keeps rounding errors from building up in the length over many
    // Rotate calls.
    localRotation_ = r.Normalized();
    MarkDirty();
}

void Transform::SetLocalScale(Vec3 s) {
    localScale_ = s;
    MarkDirty();
}

// Keeps the rule that every descendant of a dirty transform is dirty. Refresh upholds it from the
// other side by cleaning the parent before the child. Three setter calls without a read in between
// raise changeCount_ by one.
void Transform::MarkDirty() {
    if (dirty_) {
        // Already dirty: its children are too, and the count moved when it became dirty.
        return;
    }
    dirty_ = true;
    ++changeCount_;
    // A transform that is read and changed several times between two takes turns dirty each time
    // but keeps its single entry.
    if (changeList_ != nullptr && listedAt_ == kNotListed) {
        changeList_->Add(*this);
    }
    for (auto& child : owner_.children_) {
        child->transform_.MarkDirty();
    }
}

void Transform::Refresh() const {
    if (!dirty_) {
        return;
    }
    Mat4 local = Mat4::TRS(localPosition_, localRotation_, localScale_);
    if (const Transform* p = Parent()) {
        world_ = p->LocalToWorld() * local;
        // The rotation is composed from quaternions and cached apart, since a matrix that includes
        // scale does not give it directly.
        worldRotation_ = (p->Rotation() * localRotation_).Normalized();
    } else {
        world_ = local;
        worldRotation_ = localRotation_;
    }
    dirty_ = false;
}

const Mat4& Transform::LocalToWorld() const {
    Refresh();
    return world_;
}

Vec3 Transform::Position() const {
    const Mat4& m = LocalToWorld();
    return {m.m[12], m.m[13], m.m[14]};
}

Quat Transform::Rotation() const {
    Refresh();
    return worldRotation_;
}

// Multiplies axis by axis up to the root and is not cached: a local scale of 2 under a parent
// scale of 3 gives 6.
Vec3 Transform::LossyScale() const {
    Vec3 s = localScale_;
    for (const Transform* p = Parent(); p != nullptr; p = p->Parent()) {
        s = Scale(s, p->localScale_);
    }
    return s;
}

void Transform::SetPosition(Vec3 p) {
    if (const Transform* parent = Parent()) {
        SetLocalPosition(parent->InverseTransformPoint(p));
    } else {
        SetLocalPosition(p);
    }
}

void Transform::SetRotation(const Quat& r) {
    if (const Transform* parent = Parent()) {
        // World rotation is parent times local, so the parent's inverse goes on the left.
        SetLocalRotation(parent->Rotation().Inverse() * r);
    } else {
        SetLocalRotation(r);
    }
}

void Transform::SetPositionAndRotation(Vec3 p, const Quat& r) {
    // Both conversions depend only on the parent, so neither call disturbs the result of the
    // other.
    SetPosition(p);
    SetRotation(r);
}

Vec3 Transform::TransformPoint(Vec3 p) const {
    return LocalToWorld().MultiplyPoint(p);
}

// Uses the local values of each ancestor, not an inverted matrix. Under a parent at x = 10 with
// scale 2 and no rotation, that parent's step turns world x = 14 into (14 - 10) / 2 = 2.
Vec3 Transform::InverseTransformPoint(Vec3 p) const {
    // Undo translation, rotation, then scale, walking up from the root.
    Vec3 local = p;
    if (const Transform* parent = Parent()) {
        local = parent->InverseTransformPoint(p);
    }
    local = localRotation_.Inverse() * (local - localPosition_);
    // An axis scaled to 0 has no inverse; its coordinate becomes 0 so that no infinity or NaN
    // spreads into positions.
    auto safeDiv = [](float a, float b) { return b != 0.0f ? a / b : 0.0f; };
    return {safeDiv(local.x, localScale_.x), safeDiv(local.y, localScale_.y),
            safeDiv(local.z, localScale_.z)};
}

Vec3 Transform::TransformVector(Vec3 v) const {
    return LocalToWorld().MultiplyDirection(v);
}

Vec3 Transform::InverseTransformVector(Vec3 v) const {
    // Subtracting the converted origin cancels the translation. With position 10 and scale 2, a
    // vector of 4 gives (4 - 10) / 2 - (0 - 10) / 2 = 2.
    return InverseTransformPoint(v) - InverseTransformPoint(Vec3::Zero());
}

void Transform::LookAt(Vec3 worldTarget, Vec3 worldUp) {
    Vec3 dir = worldTarget - Position();
    // Closer than about 1e-6 units the direction means nothing, so the rotation stays as it is.
    if (dir.SqrLength() > 1e-12f) {
        SetRotation(Quat::LookRotation(dir, worldUp));
    }
}

void Transform::Rotate(Vec3 eulerDegrees, Space space) {
    Quat q = Quat::Euler(eulerDegrees);
    if (space == Space::Self) {
        // Multiplying on the right turns about the object's own axes; the world case multiplies on
        // the left.
        SetLocalRotation(localRotation_ * q);
    } else {
        SetRotation(q * Rotation());
    }
}

void Transform::Rotate(Vec3 axis, float degrees, Space space) {
    Quat q = Quat::AngleAxis(degrees, axis);
    if (space == Space::Self) {
        SetLocalRotation(localRotation_ * q);
    } else {
        SetRotation(q * Rotation());
    }
}

void Transform::Translate(Vec3 delta, Space space) {
    // A Self delta is rotated but not scaled, so the distance moved is the length of delta in
    // world units.
    Vec3 world = space == Space::Self ? TransformDirection(delta) : delta;
    SetPosition(Position() + world);
}

Transform* Transform::Parent() const {
    return owner_.parent_ != nullptr ? &owner_.parent_->transform_ : nullptr;
}

size_t Transform::ChildCount() const {
    return owner_.children_.size();
}

Transform& Transform::Child(size_t index) const {
    ARENA_ASSERT(index < owner_.children_.size(), "child index out of range");
    return owner_.children_[index]->transform_;
}

size_t Transform::SiblingIndex() const {
    // A root is looked up in its scene's list, so it needs a scene. The search is linear.
    const auto& list =
        owner_.parent_ != nullptr ? owner_.parent_->children_ : owner_.scene_->roots_;
    for (size_t i = 0; i < list.size(); ++i) {
        if (list[i].get() == &owner_) {
            return i;
        }
    }
    return 0;
}

// A transform counts as a child of itself; SetParent relies on that to refuse an object as its own
// parent.
bool Transform::IsChildOf(const Transform& ancestor) const {
    for (const Transform* t = this; t != nullptr; t = t->Parent()) {
        if (t == &ancestor) {
            return true;
        }
    }
    return false;
}

void Transform::SetSceneRecursive(GameObject& o, Scene* scene) {
    o.scene_ = scene;
    for (auto& child : o.children_) {
        SetSceneRecursive(*child, scene);
    }
}

void Transform::SetParent(Transform* parent, bool keepWorld) {
    GameObject& self = owner_;
    GameObject* newParent = parent != nullptr ? &parent->owner_ : nullptr;
    if (newParent == self.parent_) {
        return;
    }
    ARENA_ASSERT(parent == nullptr || !parent->IsChildOf(*this),
                 "cannot parent an object under itself or its own descendant");
    ARENA_ASSERT(!self.removed_, "cannot move an object that is being destroyed");
    ARENA_ASSERT(newParent == nullptr || !newParent->removed_,
                 "cannot parent an object under one that is being destroyed");
    // World values must be read while the old parent is still linked.
    Vec3 worldPos = Position();
    Quat worldRot = Rotation();
    Vec3 worldScale = LossyScale();

    // This local pointer is the sole owner between the two lists; dropping it would destroy the
    // object.
    std::unique_ptr<GameObject> owned = self.DetachFromOwner();

    self.parent_ = newParent;
    if (newParent != nullptr) {
        newParent->children_.push_back(std::move(owned));
        if (newParent->scene_ != self.scene_) {
            SetSceneRecursive(self, newParent->scene_);
        }
    } else {
        self.scene_->roots_.push_back(std::move(owned));
    }

    dirty_ = false;  // force MarkDirty to propagate
    MarkDirty();
    if (keepWorld) {
        if (parent != nullptr) {
            localPosition_ = parent->InverseTransformPoint(worldPos);
            localRotation_ = (parent->Rotation().Inverse() * worldRot).Normalized();
            // A world scale of 6 under a parent scale of 3 becomes a local scale of 2. A parent
            // axis of 0 gives 0.
            Vec3 ps = parent->LossyScale();
            auto safeDiv = [](float a, float b) { return b != 0.0f ? a / b : 0.0f; };
            localScale_ = {safeDiv(worldScale.x, ps.x), safeDiv(worldScale.y, ps.y),
                           safeDiv(worldScale.z, ps.z)};
        } else {
            localPosition_ = worldPos;
            localRotation_ = worldRot;
            localScale_ = worldScale;
        }
        // The local values were written past the setters, so the change is announced again.
        // changeCount_ rises twice for such a move, but a watching list still holds one entry.
        dirty_ = false;
        MarkDirty();
    }
    // Runs last because it may trigger enable or disable steps, which then see the final parent,
    // scene and placement.
    self.RefreshActivation(newParent == nullptr || newParent->activeInHierarchy_);
}

// ---- Component ----

rx::DisposeBag& Component::Disposables() const {
    return owner_->Disposables();
}

void Component::SetEnabled(bool enabled) {
    if (enabled_ == enabled) {
        return;
    }
    // Set before the engine is told, so IsActiveAndEnabled already gives the new answer during the
    // update.
    enabled_ = enabled;
    GetEngine().UpdateLive(*this);
}

bool Component::IsActiveAndEnabled() const {
    return enabled_ && owner_->ActiveInHierarchy();
}

// ---- GameObject ----

GameObject::GameObject(Engine& engine, std::string name)
    : engine_(engine), name_(std::move(name)), transform_(*this) {
    // The slot keeps this raw address, which holds because objects can be neither copied nor
    // moved.
    id_ = AcquireId(this);
    ++engine_.objectCount_;
}

GameObject::~GameObject() {
    // Children go first, then components, then the id, so this object outlives everything it owns.
    children_.clear();
    components_.clear();
    ReleaseIdentity();
}

void GameObject::ReleaseIdentity() {
    // The destructor calls this again after an earlier release. A second pass would put the slot
    // on the free list twice and let two objects share it.
    if (idReleased_) {
        return;
    }
    idReleased_ = true;
    // No list of moved transforms keeps one of an object that is gone.
    if (transform_.changeList_ != nullptr) {
        transform_.changeList_->Unwatch(transform_);
    }
    ReleaseId(id_);
    --engine_.objectCount_;
}

void GameObject::RenewIdentity() {
    if (destroying_) {
        return;  // the engine still finds it by its id to destroy it at the end of the frame
    }
    id_ = RenewId(id_);
    for (auto& child : children_) {
        child->RenewIdentity();
    }
}

void GameObject::SetTag(std::string tag) {
    if (tag == tag_) {
        return;
    }
    // The engine keeps an index by tag, so it makes the change and tag_ is not written here.
    engine_.Retag(*this, std::move(tag));
}

void GameObject::SetActive(bool active) {
    if (activeSelf_ == active) {
        return;
    }
    activeSelf_ = active;
    RefreshActivation(parent_ == nullptr || parent_->activeInHierarchy_);
}

void GameObject::RefreshActivation(bool parentActive) {
    // An object switched on under an inactive parent stays inactive, and a removed one can never
    // become active again.
    bool now = parentActive && activeSelf_ && !removed_;
    if (now == activeInHierarchy_) {
        return;
    }
    activeInHierarchy_ = now;
    // Indexed because a step run by the engine may add components, which would invalidate
    // iterators.
    for (size_t i = 0; i < components_.size(); ++i) {
        engine_.UpdateLive(*components_[i]);
    }
    // Unless a disable step switched the object straight back on.
    if (!now && !activeInHierarchy_) {
        disableSignal_.OnNext(rx::Unit{});
    }
    // A child's disable or enable step may move children out of this list (a pooled child
    // despawned goes under its pool object). Then the walk starts over: children already
    // refreshed return at once, and none is skipped.
    for (size_t i = 0; i < children_.size();) {
        GameObject* child = children_[i].get();
        // Passes the current field, not `now`, since a step run above may have switched this
        // object again.
        child->RefreshActivation(activeInHierarchy_);
        i = i < children_.size() && children_[i].get() == child ? i + 1 : 0;
    }
}

std::unique_ptr<GameObject> GameObject::DetachFromOwner() {
    auto& list = parent_ != nullptr ? parent_->children_ : scene_->roots_;
    auto it =
        std::find_if(list.rbegin(), list.rend(), [&](const auto& p) { return p.get() == this; });
    ARENA_ASSERT(it != list.rend(), "object missing from its owner's list");
    std::unique_ptr<GameObject> owned = std::move(*it);
    // A reverse iterator's base is one element further on, so next(it).base() is the element
    // itself. The erase drops the emptied pointer and keeps the sibling order; parent_ is left for
    // the caller to set.
    list.erase(std::next(it).base());
    return owned;
}

void GameObject::AttachComponent(std::unique_ptr<Component> c) {
    ARENA_ASSERT(!removed_, "cannot add a component to an object that is being destroyed");
    // Must precede the engine calls, because the component reaches its object and engine through
    // owner_.
    c->owner_ = this;
    Component& ref = *c;
    components_.push_back(std::move(c));
    engine_.IndexComponent(ref);
    engine_.RegisterComponent(ref);
}

rx::Observable<rx::Unit> GameObject::ObserveDisable() {
    return disableSignal_.AsObservable();
}
rx::Observable<rx::Unit> GameObject::ObserveDestroy() {
    return destroySignal_.AsObservable();
}

rx::Observable<rx::Unit> GameObject::ObservePhysicsStep() {
    // The hidden component is added on the first request and shared by later ones. components_
    // owns it; the field only points to it.
    if (physicsStepSignal_ == nullptr) {
        physicsStepSignal_ = &AddComponent<PhysicsStepSignal>();
    }
    return physicsStepSignal_->subject.AsObservable();
}

}  // namespace arena
