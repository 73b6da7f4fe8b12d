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

protected:
    void OnDestroy() override {
        enter.OnCompleted();
        exit.OnCompleted();
    }
};

TriggerRelay& RelayOf(GameObject& object) {
    if (auto* relay = object.GetComponent<TriggerRelay>()) {
        return *relay;
    }
    return object.AddComponent<TriggerRelay>();
}

}  // namespace detail

Collider::~Collider() {
    if (world_ != nullptr) {
        world_->Unregister(*this);
    }
}

void Collider::SetTrigger(bool trigger) {
    if (isTrigger_ == trigger) {
        return;
    }
    isTrigger_ = trigger;
    if (world_ != nullptr) {
        world_->MarkChanged(*this);
    }
}

Rigidbody* Collider::AttachedRigidbody() const {
    if (world_ != nullptr) {
        return world_->proxies_[slot_].body;
    }
    return GetComponentInParent<Rigidbody>();
}

void Collider::OnEnable() {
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
    if (auto* relay = GetGameObject().GetComponent<detail::TriggerRelay>()) {
        (enter ? relay->enter : relay->exit).OnNext(other);
    }
}

SphereShape SphereCollider::WorldShape() const {
    const Transform& t = GetTransform();
    Vec3 s = t.LossyScale();
    float scale = std::max({std::fabs(s.x), std::fabs(s.y), std::fabs(s.z)});
    return {t.TransformPoint(center_), std::fabs(radius_) * scale};
}

BoxShape BoxCollider::WorldShape() const {
    const Transform& t = GetTransform();
    Vec3 s = Scale(size_, t.LossyScale());
    return {t.TransformPoint(center_), t.Rotation(),
            Vec3(std::fabs(s.x), std::fabs(s.y), std::fabs(s.z)) * 0.5f};
}

rx::Observable<Collider*> ObserveTriggerEnter(GameObject& object) {
    return detail::RelayOf(object).enter.AsObservable();
}

rx::Observable<Collider*> ObserveTriggerExit(GameObject& object) {
    return detail::RelayOf(object).exit.AsObservable();
}

}  // namespace arena::physics
