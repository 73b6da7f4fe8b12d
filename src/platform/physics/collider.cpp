/*
 * Links colliders to the physics world and carries trigger events out to subscribers. Enabling a
 * collider registers it, which sets world_ and slot_; disabling it unregisters it, and the other
 * methods read a null world_ as not taking part. Events arrive through Emit, which serves the
 * collider's own stream first and then the object-wide relay, if one was asked for. The static
 * shape functions take the local centre and size as arguments, so the world can call them with its
 * cached copies.
 */
#include "platform/physics/collider.h"

#include <cmath>

#include "platform/core/engine.h"
#include "platform/physics/physics_world.h"

namespace arena::physics {

namespace detail {

// Hidden component behind the object-level trigger streams.
class TriggerRelay final : public Component {
public:
    rx::Subject<Collider*> enter;
    rx::Subject<Collider*> exit;

    // The relay of an object, made on first use; its colliders forward their events to it.
    static TriggerRelay& Of(GameObject& object) {
        if (auto* relay = object.GetComponent<TriggerRelay>()) {
            return *relay;
        }
        // Colliders already on the object are linked here; one added later finds the relay in
        // OnEnable.
        auto& relay = object.AddComponent<TriggerRelay>();
        for (const auto& c : object.Components()) {
            if (auto* collider = dynamic_cast<Collider*>(c.get())) {
                collider->relay_ = &relay;
            }
        }
        return relay;
    }

protected:
    void OnDestroy() override {
        enter.OnCompleted();
        exit.OnCompleted();
    }
};

}  // namespace detail

Collider::~Collider() {
    // Covers a collider that is destroyed while still registered, whose proxy would otherwise keep
    // a dangling pointer.
    if (world_ != nullptr) {
        world_->Unregister(*this);
    }
}

void Collider::SetTrigger(bool trigger) {
    if (isTrigger_ == trigger) {
        return;
    }
    isTrigger_ = trigger;
    ShapeChanged();
}

Rigidbody* Collider::AttachedRigidbody() const {
    if (world_ != nullptr) {
        // While registered, the answer is the body cached in the proxy; after a change of parent
        // it is refreshed by the next physics step.
        return world_->proxies_[slot_].body;
    }
    return GetComponentInParent<Rigidbody>();
}

void Collider::OnEnable() {
    // The object's streams may have been asked for before this collider was added.
    if (relay_ == nullptr) {
        relay_ = GetComponent<detail::TriggerRelay>();
    }
    GetEngine().RequireSystem<PhysicsWorld>().Register(*this);
}

void Collider::OnDisable() {
    if (world_ != nullptr) {
        world_->Unregister(*this);
    }
}

void Collider::OnDestroy() {
    enter_.OnCompleted();
    exit_.OnCompleted();
}

void Collider::Emit(bool enter, Collider* other) {
    (enter ? enter_ : exit_).OnNext(other);
    // A handler may have switched this collider off: it reports nothing more.
    if (world_ == nullptr) {
        return;
    }
    if (relay_ != nullptr) {
        (enter ? relay_->enter : relay_->exit).OnNext(other);
    }
}

void Collider::ShapeChanged() {
    if (world_ != nullptr) {
        world_->MarkChanged(*this);
    }
}

SphereShape SphereCollider::WorldShapeOf(const Transform& t, Vec3 center, float radius) {
    Vec3 s = t.LossyScale();
    // Absolute values make mirrored scales work: radius 0.5 under scale (1, -3, 2) gives a world
    // radius of 1.5.
    float scale = std::max({std::fabs(s.x), std::fabs(s.y), std::fabs(s.z)});
    return {t.TransformPoint(center), std::fabs(radius) * scale};
}

BoxShape BoxCollider::WorldShapeOf(const Transform& t, Vec3 center, Vec3 size) {
    Vec3 s = Scale(size, t.LossyScale());
    return {t.TransformPoint(center), t.Rotation(),
            Vec3(std::fabs(s.x), std::fabs(s.y), std::fabs(s.z)) * 0.5f};
}

rx::Observable<Collider*> ObserveTriggerEnter(GameObject& object) {
    return detail::TriggerRelay::Of(object).enter.AsObservable();
}

rx::Observable<Collider*> ObserveTriggerExit(GameObject& object) {
    return detail::TriggerRelay::Of(object).exit.AsObservable();
}

}  // namespace arena::physics
