#pragma once

// Colliders: the shapes an object presents to the physics world. A collider takes part while
// it is enabled on an active object; a trigger reports what enters and leaves it and a solid
// one stops moving bodies. Shapes follow the object's transform and its lossy scale.

#include <cstdint>

#include "platform/core/object.h"
#include "platform/physics/geometry.h"
#include "platform/rx/subject.h"

namespace arena::physics {

class PhysicsWorld;
class Rigidbody;
namespace detail {
class TriggerRelay;
}

class Collider : public Component {
public:
    ~Collider() override;

    bool IsTrigger() const { return isTrigger_; }
    void SetTrigger(bool trigger);

    // The rigid body this collider moves with: the one on its own object or on the nearest
    // ancestor; nullptr for a static collider.
    Rigidbody* AttachedRigidbody() const;

    // World-space bounds as of the transform now.
    virtual Bounds WorldBounds() const = 0;

    // The other collider of each pair that starts (or stops) overlapping this one where at
    // least one of the two is a trigger. Delivered once per physics step, after the
    // simulation; the pointer is valid during the call. Both streams complete when the
    // collider's object is destroyed. A disabled collider reports nothing and gets no exit;
    // enabled again it enters anew.
    rx::Observable<Collider*> ObserveTriggerEnter() const { return enter_.AsObservable(); }
    rx::Observable<Collider*> ObserveTriggerExit() const { return exit_.AsObservable(); }

protected:
    enum class Shape : uint8_t { Sphere, Box };
    Collider(Shape shape, bool isTrigger) : shape_(shape), isTrigger_(isTrigger) {}
    // Tells the world that the local shape changed.
    void ShapeChanged();

    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    friend class PhysicsWorld;
    friend class detail::TriggerRelay;

    void Emit(bool enter, Collider* other);

    Shape shape_;
    bool isTrigger_;
    PhysicsWorld* world_ = nullptr;  // set while registered
    uint32_t slot_ = 0;
    detail::TriggerRelay* relay_ = nullptr;  // the object's merged streams, once asked for
    rx::Subject<Collider*> enter_;
    rx::Subject<Collider*> exit_;
};

struct SphereColliderDef {
    Vec3 center{};  // in the object's local space
    float radius = 0.5f;
    bool isTrigger = false;
};

// A sphere; its world radius is the radius times the largest axis of the lossy scale.
class SphereCollider final : public Collider {
public:
    explicit SphereCollider(const SphereColliderDef& def = {})
        : Collider(Shape::Sphere, def.isTrigger), center_(def.center), radius_(def.radius) {}

    Vec3 Center() const { return center_; }
    void SetCenter(Vec3 c) {
        center_ = c;
        ShapeChanged();
    }
    float Radius() const { return radius_; }
    void SetRadius(float r) {
        radius_ = r;
        ShapeChanged();
    }

    SphereShape WorldShape() const { return WorldShapeOf(GetTransform(), center_, radius_); }
    static SphereShape WorldShapeOf(const Transform& t, Vec3 center, float radius);
    Vec3 WorldCenter() const { return WorldShape().center; }
    float WorldRadius() const { return WorldShape().radius; }
    Bounds WorldBounds() const override { return WorldShape().WorldBounds(); }

private:
    Vec3 center_;
    float radius_;
};

struct BoxColliderDef {
    Vec3 center{};  // in the object's local space
    Vec3 size{1, 1, 1};
    bool isTrigger = false;
};

// An oriented box for walls and obstacles; it is meant to stand still (boxes do not test
// against each other). Rotates with the object; the size scales with the lossy scale.
class BoxCollider final : public Collider {
public:
    explicit BoxCollider(const BoxColliderDef& def = {})
        : Collider(Shape::Box, def.isTrigger), center_(def.center), size_(def.size) {}

    Vec3 Center() const { return center_; }
    void SetCenter(Vec3 c) {
        center_ = c;
        ShapeChanged();
    }
    Vec3 Size() const { return size_; }
    void SetSize(Vec3 s) {
        size_ = s;
        ShapeChanged();
    }

    BoxShape WorldShape() const { return WorldShapeOf(GetTransform(), center_, size_); }
    static BoxShape WorldShapeOf(const Transform& t, Vec3 center, Vec3 size);
    Bounds WorldBounds() const override { return WorldShape().WorldBounds(); }

private:
    Vec3 center_;
    Vec3 size_;
};

// The trigger streams of an object: the merged events of the colliders on the object itself
// (not on its children), completing when the object is destroyed.
rx::Observable<Collider*> ObserveTriggerEnter(GameObject& object);
rx::Observable<Collider*> ObserveTriggerExit(GameObject& object);

}  // namespace arena::physics
