/*
 * Turns drive, brake and turn commands into a velocity for the rigid body, once per physics step.
 * Commands gather in one shared intent, which BeginCommand opens or extends and IntentValidNow
 * dates by step or frame. OnBeforeSimulate, reached through the step listener registered while the
 * component is enabled, reads that intent, turns the object, blends the speeds and then leans the
 * model. The intent must be read before it is cleared, and the heading must be turned before the
 * velocity is split along it.
 */
#include "platform/vehicle/vehicle_physics.h"

#include <algorithm>
#include <cmath>

namespace arena::vehicle {

namespace {

// Sideways speed decays at this rate per second with `drift` 1, faster with less drift.
constexpr float kSideGrip = 4;
// Speed along the heading at which a car that cannot turn on the spot turns fully.
constexpr float kFullTurnSpeed = 2;
// The model's lean: degrees per unit of acceleration, sideways speed and turn rate, before
// the handling's tilt settings, and its limit and how fast it follows.
constexpr float kPitchPerAcceleration = 0.25f;
constexpr float kRollPerSideSpeed = 2;
constexpr float kRollPerTurnDegree = 0.05f;
constexpr float kTwoWheelFactor = 1.5f;
constexpr float kMaxLean = 12;
constexpr float kLeanRate = 10;

}  // namespace

VehiclePhysics::VehiclePhysics(const VehiclePhysicsDef& def)
    : maxSpeed_(def.maxSpeed),
      boostSpeed_(def.boostSpeed),
      steering_(def.steering),
      handling_(def.handling) {}

void VehiclePhysics::OnCreate() {
    Reinitialise();
}

void VehiclePhysics::OnEnable() {
    world_ = &GetEngine().RequireSystem<physics::PhysicsWorld>();
    world_->AddStepListener(*this);
}

void VehiclePhysics::OnDisable() {
    world_->RemoveStepListener(*this);
    // Drops pending commands so that none of them acts after the vehicle is enabled again.
    ClearIntent();
}

void VehiclePhysics::Reinitialise() {
    body_ = GetComponent<physics::Rigidbody>();
    // Overwrites the running state both ways: with autoStartEngine false, a running engine stops
    // here.
    engineRunning_ = handling_.autoStartEngine;
    if (body_ != nullptr && handling_.angularDrag != -1) {
        body_->SetAngularDrag(handling_.angularDrag);
    }
}

// ---- commands ----

bool VehiclePhysics::BeginCommand() {
    if (!IsActiveAndEnabled() || world_ == nullptr) {
        return false;
    }
    const Clock& clock = GetEngine().Time();
    const uint64_t steps = world_->StepCount();
    if (clock.inPhysicsStep) {
        // Extends the intent only if it was also given inside this same step; a frame intent or
        // one from an earlier step is discarded first.
        if (!(hasIntent_ && intentInStep_ && intentStep_ == steps)) {
            ClearIntent();
        }
        intentInStep_ = true;
    } else {
        if (!(hasIntent_ && !intentInStep_ && intentFrame_ == clock.frameCount)) {
            ClearIntent();
        }
        intentInStep_ = false;
        intentFrame_ = clock.frameCount;
        // Zero marks the intent as not yet used, so a command given after this frame's steps still
        // reaches the next frame that has some.
        consumeFrame_ = 0;
    }
    intentStep_ = steps;
    hasIntent_ = true;
    return true;
}

bool VehiclePhysics::IntentValidNow() const {
    if (!hasIntent_ || world_ == nullptr) {
        return false;
    }
    const uint64_t steps = world_->StepCount();
    if (intentInStep_) {
        return intentStep_ == steps;
    }
    // The first step that uses a frame intent stamps its frame, so further steps of that frame
    // share it and later frames do not.
    return consumeFrame_ == 0 || consumeFrame_ == GetEngine().Time().frameCount;
}

void VehiclePhysics::ClearIntent() {
    hasIntent_ = false;
    speedTarget_ = 0;
    turnRate_ = 0;
}

void VehiclePhysics::Accelerate() {
    // BeginCommand comes first so that stale commands are dropped even when the engine is off.
    if (BeginCommand() && engineRunning_) {
        speedTarget_ = boosting_ ? boostSpeed_ : maxSpeed_ + kDriveMargin;
    }
}

void VehiclePhysics::Brake() {
    if (!BeginCommand()) {
        return;
    }
    // Compares squares: the default threshold of 150 is a speed of about 12.2. Driving and then
    // braking above it gives 20 + 6 - 5 = 21, and each further brake in the same frame takes off 5
    // more.
    float squaredSpeed = body_ != nullptr ? body_->Velocity().SqrLength() : 0;
    if (squaredSpeed > handling_.maxSpeedToStartReverse) {
        speedTarget_ -= handling_.breakSpeed;
    } else if (engineRunning_) {
        speedTarget_ = -maxSpeed_;
    }
}

void VehiclePhysics::Turn(float input) {
    if (!BeginCommand()) {
        return;
    }
    turnRate_ = steering_ * Clamp(input, -1, 1);
}

float VehiclePhysics::SpeedTarget() const {
    return IntentValidNow() ? speedTarget_ : 0;
}
float VehiclePhysics::TurnRate() const {
    return IntentValidNow() ? turnRate_ : 0;
}

// ---- the step ----

void VehiclePhysics::OnBeforeSimulate(float dt) {
    const bool valid = IntentValidNow();
    const float target = valid ? speedTarget_ : 0;
    const float turnRate = valid ? turnRate_ : 0;
    if (valid && !intentInStep_) {
        consumeFrame_ = GetEngine().Time().frameCount;
    }
    // A step intent is spent at once, while a frame intent stays for the other steps of its frame.
    // The values were copied above, so clearing is harmless to this step.
    if (!valid || intentInStep_) {
        ClearIntent();
    }
    if (body_ == nullptr) {
        body_ = GetComponent<physics::Rigidbody>();
        if (body_ == nullptr) {
            return;
        }
    }

    Transform& t = GetTransform();
    // Turn first, so that the velocity follows the new heading less the drift.
    float yawRate = turnRate * kRadToDeg * std::max(1.0f, handling_.steeringMultiplier);
    if (!handling_.turnWhenStationary) {
        // Uses the speed of the previous step: at 1 unit per second the car turns at half rate, at
        // rest not at all.
        yawRate *= Clamp01(std::fabs(forwardSpeed_) / kFullTurnSpeed);
    }
    if (yawRate != 0) {
        t.Rotate(Vec3::Up(), yawRate * dt, Space::World);
    }

    Vec3 forward = ProjectOnPlane(t.Forward(), Vec3::Up()).Normalized();
    // The flattened heading is zero when the object points straight up or down; a fixed heading
    // then stands in.
    if (forward.SqrLength() == 0) {
        forward = Vec3::Forward();
    }
    const Vec3 right = Cross(Vec3::Up(), forward);
    const Vec3 v = body_->Velocity();
    const float along = Dot(v, forward);
    float side = Dot(v, right);

    // Closes a share of the gap: with acceleration 5 and dt 0.02 it is a tenth, so 10 towards 26
    // gives 11.6. The clamp prevents overshoot on long steps.
    const float next = along + (target - along) * Clamp01(handling_.acceleration * dt);
    // Drift 0 removes all sideways speed at once and avoids dividing by zero.
    const float grip = handling_.drift > 0 ? Clamp01(kSideGrip * dt / handling_.drift) : 1;
    side *= 1 - grip;
    side = Clamp(side, -handling_.maxStrafingSpeed, handling_.maxStrafingSpeed);
    // Both axes are horizontal, so any vertical velocity is dropped.
    body_->SetVelocity(forward * next + right * side);

    // Must run before forwardSpeed_ is overwritten, since the difference gives the acceleration;
    // dt must not be zero.
    Lean(dt, (next - forwardSpeed_) / dt, side, yawRate);
    forwardSpeed_ = next;
}

void VehiclePhysics::Lean(float dt, float acceleration, float sideSpeed, float yawRate) {
    Transform* model = model_.Get();
    Transform& self = GetTransform();
    if (model == nullptr || self.IsChildOf(*model)) {
        return;  // no model, or the model carries the body itself
    }
    float pitch = 0;
    if (handling_.forwardTilt > 0) {
        // Speeding up from 10 to 11.6 in 0.02 s is 80, which with forwardTilt 8 aims at 2.5
        // degrees nose up.
        pitch = -acceleration * kPitchPerAcceleration / handling_.forwardTilt;
    }
    float roll = handling_.vehicleBodyTilt * yawRate * kRollPerTurnDegree;
    if (handling_.twoWheelTilt) {
        roll *= kTwoWheelFactor;
    }
    if (handling_.strafeTilt > 0) {
        roll -= sideSpeed * kRollPerSideSpeed / handling_.strafeTilt;
    }
    const float follow = Clamp01(kLeanRate * dt);
    pitch_ += (Clamp(pitch, -kMaxLean, kMaxLean) - pitch_) * follow;
    roll_ += (Clamp(roll, -kMaxLean, kMaxLean) - roll_) * follow;
    // Rebuilt from the body's rotation each step, so the lean never accumulates in the model.
    model->SetRotation(self.Rotation() * Quat::Euler(pitch_, 0, roll_));
}

}  // namespace arena::vehicle
