#pragma once

// Scene objects: a transform hierarchy of named, tagged objects that carry components.
// Objects are owned by their parent (or their scene when they are roots) and reached from
// outside through Ref<T>, which tells when the object is gone.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/base/assert.h"
#include "platform/core/math.h"
#include "platform/rx/observable.h"
#include "platform/rx/subject.h"

namespace arena {

class Engine;
class Scene;
class GameObject;
class Component;

// Generational id of a scene object: index and generation; zero generation is null.
struct ObjectId {
    uint32_t index = 0;
    uint32_t generation = 0;

    bool IsNull() const { return generation == 0; }
    bool operator==(const ObjectId&) const = default;
};

// The object that `id` names, or nullptr once it has been destroyed and removed.
GameObject* ResolveObject(ObjectId id);

enum class Space { Self, World };

class Transform;

// Lists the watched transforms whose world placement changed (their own values, their parent,
// or an ancestor's), so that a system can take up only those instead of looking at every
// transform it follows. A transform is watched by at most one list, under a tag the watcher
// chooses, and is listed once from its first change after a take until the next take. The
// owner unwatches every transform before the list goes; a transform destroyed while watched
// unwatches itself.
class TransformChangeList {
public:
    TransformChangeList() = default;
    TransformChangeList(const TransformChangeList&) = delete;
    TransformChangeList& operator=(const TransformChangeList&) = delete;

    // Starts following `t`, or gives it a new tag if this list follows it already (a listed
    // change is then reported under the new tag).
    void Watch(Transform& t, uint32_t tag);
    // Stops following `t`; a change listed for it is dropped.
    void Unwatch(Transform& t);
    bool Watches(const Transform& t) const;
    // The tag `t` is watched with; `t` must be watched by this list.
    uint32_t TagOf(const Transform& t) const;

    // Calls f(tag) for each transform listed since the last take, in the order of their
    // first changes, and empties the list first: changes made by `f` are listed for the
    // next take.
    template <class F>
    void Take(F&& f);

private:
    friend class Transform;
    struct Entry {
        Transform* transform;  // nullptr: unwatched since it was listed
        uint32_t tag;
    };
    void Add(Transform& t);
    void ClearListed();

    std::vector<Entry> entries_;
    std::vector<Entry> taken_;
};

// Position, rotation and scale of an object relative to its parent, with cached world values.
class Transform {
public:
    explicit Transform(GameObject& owner) : owner_(owner) {}
    ~Transform();
    Transform(const Transform&) = delete;
    Transform& operator=(const Transform&) = delete;

    GameObject& GetGameObject() const { return owner_; }

    Vec3 LocalPosition() const { return localPosition_; }
    Quat LocalRotation() const { return localRotation_; }
    Vec3 LocalScale() const { return localScale_; }
    void SetLocalPosition(Vec3 p);
    void SetLocalRotation(const Quat& r);
    void SetLocalScale(Vec3 s);

    // World-space values.
    Vec3 Position() const;
    Quat Rotation() const;
    // World scale as a vector, exact without shear.
    Vec3 LossyScale() const;
    void SetPosition(Vec3 p);
    void SetRotation(const Quat& r);
    void SetPositionAndRotation(Vec3 p, const Quat& r);
    const Mat4& LocalToWorld() const;
    Mat4 WorldToLocal() const { return LocalToWorld().Inverse(); }

    Vec3 Forward() const { return Rotation() * Vec3::Forward(); }
    Vec3 Right() const { return Rotation() * Vec3::Right(); }
    Vec3 Up() const { return Rotation() * Vec3::Up(); }

    Vec3 TransformPoint(Vec3 p) const;
    Vec3 InverseTransformPoint(Vec3 p) const;
    // Rotation only.
    Vec3 TransformDirection(Vec3 d) const { return Rotation() * d; }
    Vec3 InverseTransformDirection(Vec3 d) const { return Rotation().Inverse() * d; }
    // Rotation and scale, no translation.
    Vec3 TransformVector(Vec3 v) const;
    Vec3 InverseTransformVector(Vec3 v) const;

    // Turns the forward axis towards a world point.
    void LookAt(Vec3 worldTarget, Vec3 worldUp = Vec3::Up());
    void Rotate(Vec3 eulerDegrees, Space space = Space::Self);
    void Rotate(Vec3 axis, float degrees, Space space = Space::Self);
    void Translate(Vec3 delta, Space space = Space::Self);

    Transform* Parent() const;
    // Moves this object under `parent` (nullptr: a root of its scene). With `keepWorld` the
    // world placement is kept, else the local values are.
    void SetParent(Transform* parent, bool keepWorld = true);
    size_t ChildCount() const;
    Transform& Child(size_t index) const;
    size_t SiblingIndex() const;
    bool IsChildOf(const Transform& ancestor) const;

    // Grows whenever the world placement may have changed (this object's or an ancestor's), so
    // a system can skip transforms it has already read. Compare for equality only. It grows
    // when a clean transform (one whose world values were read since its last change) turns
    // dirty; a TransformChangeList that watches the transform lists it at the same moment.
    uint32_t ChangeCount() const { return changeCount_; }

private:
    friend class GameObject;
    friend class TransformChangeList;
    static constexpr uint32_t kNotListed = 0xffffffffu;
    void MarkDirty();
    void Refresh() const;
    static void SetSceneRecursive(GameObject& o, Scene* scene);

    GameObject& owner_;
    Vec3 localPosition_{};
    Quat localRotation_{};
    Vec3 localScale_{1, 1, 1};
    mutable bool dirty_ = true;
    uint32_t changeCount_ = 0;
    mutable Mat4 world_{};
    mutable Quat worldRotation_{};
    TransformChangeList* changeList_ = nullptr;  // the list watching this transform
    uint32_t changeTag_ = 0;
    uint32_t listedAt_ = kNotListed;  // its entry in changeList_, while listed
};

template <class F>
void TransformChangeList::Take(F&& f) {
    taken_.swap(entries_);
    entries_.clear();
    ClearListed();
    for (const Entry& e : taken_) {
        if (e.transform != nullptr) {
            f(e.tag);
        }
    }
    taken_.clear();
}

// A behaviour attached to an object. The engine calls the lifecycle steps:
// OnCreate once when the object is made (inactive objects included); OnEnable/OnDisable as the
// component becomes active-and-enabled or stops being so; OnStart once before its first frame;
// OnFrame every frame; OnPhysicsStep every physics step; OnLateFrame after every OnFrame;
// OnDestroy once at the end of the frame the object was destroyed in.
class Component {
public:
    Component() = default;
    virtual ~Component() = default;
    Component(const Component&) = delete;
    Component& operator=(const Component&) = delete;

    GameObject& GetGameObject() const { return *owner_; }
    Transform& GetTransform() const;
    Engine& GetEngine() const;

    bool Enabled() const { return enabled_; }
    void SetEnabled(bool enabled);
    // Enabled, and its object active in the hierarchy.
    bool IsActiveAndEnabled() const;
    bool HasStarted() const { return started_; }

    // Subscriptions added here end when the object is destroyed.
    rx::DisposeBag& Disposables() const;

    template <class T>
    T* GetComponent() const;
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const;
    template <class T>
    T* GetComponentInParent() const;

protected:
    virtual void OnCreate() {}
    virtual void OnStart() {}
    virtual void OnEnable() {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}
    // The base versions clear the component from the engine's per-frame lists, so only
    // components that override them are called every frame.
    virtual void OnFrame() { wantsFrame_ = false; }
    virtual void OnPhysicsStep() { wantsPhysicsStep_ = false; }
    virtual void OnLateFrame() { wantsLateFrame_ = false; }

    // Components of a higher priority run their creation step before the others of the same
    // batch (default 0). Call from the constructor.
    void SetCreationPriority(int priority) { creationPriority_ = priority; }

private:
    friend class GameObject;
    friend class Engine;

    GameObject* owner_ = nullptr;
    int creationPriority_ = 0;
    bool enabled_ = true;
    bool created_ = false;
    bool started_ = false;
    bool live_ = false;  // OnEnable ran and OnDisable has not
    bool destroyed_ = false;
    bool wantsFrame_ = true;
    bool wantsPhysicsStep_ = true;
    bool wantsLateFrame_ = true;
    // Its place in the engine's index by type (null once its object left the scenes).
    void* indexBucket_ = nullptr;
    size_t indexSlot_ = 0;
};

// A node of the scene graph.
class GameObject {
public:
    GameObject(Engine& engine, std::string name);
    ~GameObject();
    GameObject(const GameObject&) = delete;
    GameObject& operator=(const GameObject&) = delete;

    const std::string& Name() const { return name_; }
    void SetName(std::string name) { name_ = std::move(name); }
    const std::string& Tag() const { return tag_; }
    void SetTag(std::string tag);
    bool CompareTag(std::string_view tag) const { return tag_ == tag; }

    bool ActiveSelf() const { return activeSelf_; }
    bool ActiveInHierarchy() const { return activeInHierarchy_; }
    // Switching off runs the disable steps of this object and its active children at once;
    // switching on runs the enable steps. Setting the current value does nothing.
    void SetActive(bool active);

    Transform& GetTransform() { return transform_; }
    const Transform& GetTransform() const { return transform_; }
    Engine& GetEngine() const { return engine_; }
    Scene* GetScene() const { return scene_; }
    ObjectId Id() const { return id_; }
    // True from the call to Destroy until the object is removed at the end of the frame; for
    // the children of a destroyed object, from the moment the end-of-frame removal begins.
    bool IsDestroying() const { return destroying_; }
    // Gives this object and its children new ids, so that every Ref and ObjectId taken so
    // far reports stale while the objects themselves live on. Objects being destroyed keep
    // theirs (they go stale at the end of the frame anyway). Object pools call it when an
    // object has gone back to its pool and again when it is spawned: a spawned object is a
    // new identity. Nothing else about the objects changes.
    void RenewIdentity();

    // Adds a component built from `args`. Inside a creation batch (instantiation, scene load)
    // its creation step runs when the batch ends; otherwise at once.
    template <class T, class... Args>
    T& AddComponent(Args&&... args);
    template <class T>
    T* GetComponent() const;
    // This object first, then its children depth-first.
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const;
    template <class T>
    void GetComponentsInChildren(std::vector<T*>& out, bool includeInactive = false) const;
    // This object first, then its ancestors.
    template <class T>
    T* GetComponentInParent() const;
    const std::vector<std::unique_ptr<Component>>& Components() const { return components_; }

    // Emits when the object stops being active in the hierarchy (switched off, or destroyed).
    rx::Observable<rx::Unit> ObserveDisable();
    // Emits once and completes when the object is destroyed.
    rx::Observable<rx::Unit> ObserveDestroy();
    // Emits at each physics step while the object is active; completes on destroy.
    rx::Observable<rx::Unit> ObservePhysicsStep();
    // Subscriptions added here end when the object is destroyed.
    rx::DisposeBag& Disposables() { return disposables_; }

private:
    friend class Transform;
    friend class Engine;
    friend class Scene;

    void AttachComponent(std::unique_ptr<Component> c);
    // Takes this object out of its parent's children or its scene's roots and hands over its
    // ownership. Searches from the back: the newest objects are last, and teardown goes last
    // first, so unloading a scene of thousands of roots stays linear.
    std::unique_ptr<GameObject> DetachFromOwner();
    // Gives up the object's id (its handles report stale), leaves the engine's count and any
    // list watching its transform; once.
    void ReleaseIdentity();
    void RefreshActivation(bool parentActive);
    GameObject* ParentObject() const { return parent_; }

    Engine& engine_;
    std::string name_;
    std::string tag_;
    ObjectId id_{};
    bool idReleased_ = false;  // ReleaseIdentity ran
    Scene* scene_ = nullptr;
    GameObject* parent_ = nullptr;
    std::vector<std::unique_ptr<GameObject>> children_;
    std::vector<std::unique_ptr<Component>> components_;
    Transform transform_;
    bool activeSelf_ = true;
    bool activeInHierarchy_ = true;
    bool destroying_ = false;
    bool removed_ = false;
    bool tagIndexed_ = false;  // in the engine's index by tag, at tagSlot_
    size_t tagSlot_ = 0;
    rx::Subject<rx::Unit> disableSignal_;
    rx::Subject<rx::Unit> destroySignal_;
    rx::DisposeBag disposables_;
    class PhysicsStepSignal* physicsStepSignal_ = nullptr;
};

// A reference to an object, a component, a transform or an interface that a component
// implements (any polymorphic T whose object is a Component, found with dynamic_cast), that
// can tell it went stale: Get() is nullptr once the object has been destroyed and removed
// (the frame after Destroy), and once a pooled object has gone back to its pool (a spawned
// object is a new identity; see GameObject::RenewIdentity). What it holds is the pointer and
// the object's generational id, nothing that keeps the object alive.
template <class T>
class Ref {
public:
    Ref() = default;
    Ref(T* target);  // NOLINT(google-explicit-constructor): a pointer converts naturally
    Ref(T& target) : Ref(&target) {}
    // From a Ref of a derived type or of an implementing component (Ref<Gear> to
    // Ref<ITargetable>); a stale one converts to a null Ref.
    template <class U>
    requires(!std::is_same_v<U, T> && std::is_convertible_v<U*, T*>) Ref(const Ref<U>& other)
        : Ref(other.Get()) {}  // NOLINT(google-explicit-constructor)

    T* Get() const { return ResolveObject(id_) != nullptr ? ptr_ : nullptr; }
    T* operator->() const {
        T* p = Get();
        ARENA_ASSERT(p != nullptr, "dereferencing a stale or null Ref");
        return p;
    }
    T& operator*() const { return *operator->(); }
    explicit operator bool() const { return Get() != nullptr; }
    bool operator==(const Ref& o) const { return ptr_ == o.ptr_ && id_ == o.id_; }
    ObjectId Id() const { return id_; }

private:
    T* ptr_ = nullptr;
    ObjectId id_{};
};

// ---- implementation of the templates ----

namespace detail {
inline GameObject& OwnerOf(GameObject& o) {
    return o;
}
inline GameObject& OwnerOf(Component& c) {
    return c.GetGameObject();
}
inline GameObject& OwnerOf(Transform& t) {
    return t.GetGameObject();
}
}  // namespace detail

namespace detail {
// The object behind a Ref target: itself, its owner, or for an interface the object of the
// component that implements it.
template <class T>
GameObject& OwnerOfTarget(T& target) {
    using U = std::remove_const_t<T>;
    U& t = const_cast<U&>(target);
    if constexpr (std::is_base_of_v<GameObject, U> || std::is_base_of_v<Component, U> ||
                  std::is_base_of_v<Transform, U>) {
        return OwnerOf(t);
    } else {
        static_assert(std::is_polymorphic_v<U>,
                      "Ref<T> needs an object, a component, a transform or an interface with a "
                      "virtual member that components implement");
        auto* component = dynamic_cast<Component*>(&t);
        ARENA_ASSERT(component != nullptr,
                     "Ref<T>: the object behind this interface is not a component");
        return component->GetGameObject();
    }
}
}  // namespace detail

template <class T>
Ref<T>::Ref(T* target) : ptr_(target) {
    if (target != nullptr) {
        id_ = detail::OwnerOfTarget(*target).Id();
    }
}

template <class T, class... Args>
T& GameObject::AddComponent(Args&&... args) {
    static_assert(std::is_base_of_v<Component, T>, "AddComponent needs a Component type");
    auto c = std::make_unique<T>(std::forward<Args>(args)...);
    T& ref = *c;
    AttachComponent(std::move(c));
    return ref;
}

template <class T>
T* GameObject::GetComponent() const {
    for (const auto& c : components_) {
        if (auto* t = dynamic_cast<T*>(c.get())) {
            return t;
        }
    }
    return nullptr;
}

template <class T>
T* GameObject::GetComponentInChildren(bool includeInactive) const {
    if (!includeInactive && !activeInHierarchy_) {
        return nullptr;
    }
    if (T* t = GetComponent<T>()) {
        return t;
    }
    for (const auto& child : children_) {
        if (T* t = child->GetComponentInChildren<T>(includeInactive)) {
            return t;
        }
    }
    return nullptr;
}

template <class T>
void GameObject::GetComponentsInChildren(std::vector<T*>& out, bool includeInactive) const {
    if (!includeInactive && !activeInHierarchy_) {
        return;
    }
    for (const auto& c : components_) {
        if (auto* t = dynamic_cast<T*>(c.get())) {
            out.push_back(t);
        }
    }
    for (const auto& child : children_) {
        child->GetComponentsInChildren<T>(out, includeInactive);
    }
}

template <class T>
T* GameObject::GetComponentInParent() const {
    for (const GameObject* o = this; o != nullptr; o = o->parent_) {
        if (T* t = o->GetComponent<T>()) {
            return t;
        }
    }
    return nullptr;
}

// Called by most components every frame: inline.
inline Transform& Component::GetTransform() const {
    return owner_->GetTransform();
}
inline Engine& Component::GetEngine() const {
    return owner_->GetEngine();
}

template <class T>
T* Component::GetComponent() const {
    return owner_->GetComponent<T>();
}
template <class T>
T* Component::GetComponentInChildren(bool includeInactive) const {
    return owner_->GetComponentInChildren<T>(includeInactive);
}
template <class T>
T* Component::GetComponentInParent() const {
    return owner_->GetComponentInParent<T>();
}

}  // namespace arena
