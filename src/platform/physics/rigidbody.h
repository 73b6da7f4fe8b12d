#pragma once

// A rigid body: moves its object and every collider attached to it (on the object and on
// descendants without a body of their own). A dynamic body is moved by its velocity each
// physics step and kept out of solid colliders; a kinematic one is moved only by whoever sets
// its transform, and stands in the way of dynamic bodies like a static collider. There is no
// gravity and no spin: the arena is flat and cars turn by their own steering.

#include <cstdint>
#include <vector>

#include "platform/core/object.h"

namespace arena::physics {

class PhysicsWorld;

struct RigidbodyDef {
    Vec3 velocity{};  // world units per second
    bool isKinematic = false;
    float mass = 1;             // shares the push when two dynamic bodies meet
    float angularDrag = 0.05f;  // kept for the vehicles' handling; bodies do not spin
};

class Rigidbody final : public Component {
public:
    explicit Rigidbody(const RigidbodyDef& def = {});
    ~Rigidbody() override;

    Vec3 Velocity() const { return velocity_; }
    void SetVelocity(Vec3 v) { velocity_ = v; }
    bool IsKinematic() const { return isKinematic_; }
    void SetKinematic(bool kinematic);
    float Mass() const { return mass_; }
    void SetMass(float mass);
    float AngularDrag() const { return angularDrag_; }
    void SetAngularDrag(float drag) { angularDrag_ = drag; }

    // World position of the body's object.
    Vec3 Position() const { return GetTransform().Position(); }

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    friend class PhysicsWorld;

    Vec3 velocity_;
    bool isKinematic_;
    float mass_;
    float angularDrag_;
    PhysicsWorld* world_ = nullptr;   // set while registered
    uint32_t index_ = 0;              // in the world's body list
    std::vector<uint32_t> attached_;  // collider slots moving with this body
};

}  // namespace arena::physics
