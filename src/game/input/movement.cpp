/*
 * Integrates the car's velocity in world space, one physics step at a time. Each step adds two
 * velocity changes already scaled by dt, forward thrust and sideways friction, then caps the speed
 * and moves the object. Friction is taken from the velocity before the thrust is added.
 */
#include "game/input/movement.h"

#include <cmath>

namespace GameAssets::Scripts {

using arena::Vec3;

namespace {

constexpr float kEpsilon = 1e-5f;

}  // namespace

Movement::Movement(const Def& def)
    : carSettings(def.carSettings),
      carTransform(def.carTransform),
      extraCarSpeed(def.extraCarSpeed) {}

void Movement::Stop() {
    accelerate = false;
    currentAcceleration = Vec3::Zero();
}

void Movement::OnPhysicsStep() {
    if (!accelerate) {
        return;
    }
    const float dt = GetEngine().Time().deltaTime;
    const Vec3 forward = carTransform->Forward();
    currentAcceleration = forward * carSettings->AccelerationPerSecond() * dt;
    const Vec3 friction = Friction(velocity, dt);
    velocity = velocity + (friction + currentAcceleration);
    const float maxSpeed = carSettings->MaxSpeed();
    // The strict comparison keeps a zero velocity away from the division below.
    if (velocity.SqrLength() > maxSpeed * maxSpeed) {
        velocity = velocity / velocity.Length() * maxSpeed;
    }
    GetTransform().Translate(velocity * extraCarSpeed * dt, arena::Space::World);
    // The editor's debug lines (velocity, acceleration, friction) have no counterpart here.
}

Vec3 Movement::Friction(Vec3 v, float dt) const {
    const float length = v.Length();
    const Vec3 direction = length > kEpsilon ? v / length : Vec3::Zero();
    const float cosine = arena::Dot(direction, carTransform->Forward());
    const Vec3 local = carTransform->InverseTransformVector(v);
    const Vec3 against =
        std::fabs(local.x) > kEpsilon ? Vec3(-local.x / std::fabs(local.x), 0, 0) : Vec3::Zero();
    // Moving straight ahead reads the curve at 0, sideways at 1, backwards at 2. At rest it is
    // read at 1, but `against` is zero then.
    const float k = carSettings->AngleFrictionCurve().Evaluate(1 - cosine);
    return carTransform->TransformVector(against * k * carSettings->MaxFriction() * dt);
}

}  // namespace GameAssets::Scripts
