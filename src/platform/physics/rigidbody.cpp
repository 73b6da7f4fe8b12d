/*
 * Ties registration in the physics world to the component's enabled state: enabling adds the body,
 * while disabling or destruction removes it if `world_` shows it is still registered.
 */
#include "platform/physics/rigidbody.h"

#include "platform/core/engine.h"
#include "platform/physics/physics_world.h"

namespace arena::physics {

Rigidbody::Rigidbody(const RigidbodyDef& def)
    : velocity_(def.velocity),
      isKinematic_(def.isKinematic),
      mass_(def.mass),
      angularDrag_(def.angularDrag) {
    ARENA_ASSERT(def.mass > 0, "a rigid body needs a positive mass");
}

Rigidbody::~Rigidbody() {
    if (world_ != nullptr) {
        world_->RemoveBody(*this);
    }
}

void Rigidbody::SetKinematic(bool kinematic) {
    if (isKinematic_ == kinematic) {
        return;
    }
    // The flag changes before the world is told, so the world can read the new state from the
    // body.
    isKinematic_ = kinematic;
    if (world_ != nullptr) {
        world_->KinematicChanged(*this);
    }
}

void Rigidbody::SetMass(float mass) {
    ARENA_ASSERT(mass > 0, "a rigid body needs a positive mass");
    mass_ = mass;
}

void Rigidbody::OnEnable() {
    GetEngine().RequireSystem<PhysicsWorld>().AddBody(*this);
}

void Rigidbody::OnDisable() {
    if (world_ != nullptr) {
        world_->RemoveBody(*this);
    }
}

}  // namespace arena::physics
