#pragma once

// The arcade vehicle of a car: a physics sphere with a rigid body on the same object, driven
// by speed-target and turn commands, and a visual model above it that leans with the motion.
//
// Each physics step, before the bodies move, the vehicle turns its object about the world up
// axis by the turn rate, lets the speed along its heading follow the speed target, damps the
// sideways speed by the drift setting, and hands the result to the body as its velocity (the
// body keeps whatever a wall took off). With no command in a step the target is 0 and the car
// rolls to a stop.
//
// Commands given during a physics step (a physics-step callback or stream) hold for that step;
// commands given elsewhere (a frame step) hold for the physics steps of the next frame that has
// any. Commands of one step or one frame compose in order: drive then brake in the same frame
// aims at the drive target minus the brake amount. A switched-off vehicle ignores commands.
//
// The brake rule looks at the squared speed whatever the direction, so a held brake reverses
// at up to about the square root of `maxSpeedToStartReverse`.

#include <cstdint>

#include "platform/core/engine.h"
#include "platform/physics/physics_world.h"
#include "platform/vehicle/handling_settings.h"

namespace arena::vehicle {

struct VehiclePhysicsDef {
    float maxSpeed = 20;    // world units per second
    float boostSpeed = 40;  // world units per second
    float steering = 2;     // turn rate of a full turn input, in radians per second
    HandlingSettings handling{};
};

class VehiclePhysics final : public Component, private physics::StepListener {
public:
    // Added to a drive target above the maximum speed, so that the car reaches its maximum.
    static constexpr float kDriveMargin = 6;

    explicit VehiclePhysics(const VehiclePhysicsDef& def = {});

    // ---- commands ----
    // Drive: while the engine runs, the speed target becomes the boost speed when boosting,
    // else the maximum speed plus kDriveMargin.
    void Accelerate();
    // Above `maxSpeedToStartReverse` squared speed of the body the target drops by
    // `breakSpeed`; at or below it, while the engine runs, the target becomes minus the
    // maximum speed (reversing).
    void Brake();
    // Turn rate := steering × input; input is clamped to -1..1, +1 turns right.
    void Turn(float input);
    void Boost() { boosting_ = true; }
    void StopBoost() { boosting_ = false; }
    bool IsBoosting() const { return boosting_; }
    void StartEngine() { engineRunning_ = true; }
    void StopEngine() { engineRunning_ = false; }
    bool IsEngineRunning() const { return engineRunning_; }

    // ---- writable settings; Reinitialise takes them up ----
    Transform* ModelTransform() const { return model_.Get(); }
    void SetModelTransform(Transform* model) { model_ = model; }
    const HandlingSettings& Handling() const { return handling_; }
    void SetHandlingSettings(const HandlingSettings& handling) { handling_ = handling; }
    float MaxSpeed() const { return maxSpeed_; }
    void SetMaxSpeed(float speed) { maxSpeed_ = speed; }
    float BoostSpeed() const { return boostSpeed_; }
    void SetBoostSpeed(float speed) { boostSpeed_ = speed; }
    float Steering() const { return steering_; }
    void SetSteering(float steering) { steering_ = steering; }
    // Starts the engine if the handling says so, hands the angular drag to the body (unless
    // it is -1) and finds the body again. Speeds, steering and the model act from the next
    // command and step. Also run once when the vehicle is created.
    void Reinitialise();

    // ---- state ----
    // The target and turn rate the next physics step will use (0 without commands).
    float SpeedTarget() const;
    float TurnRate() const;
    // Signed speed along the heading, as of the last step.
    float ForwardSpeed() const { return forwardSpeed_; }
    physics::Rigidbody* Body() const { return body_; }

protected:
    void OnCreate() override;
    void OnEnable() override;
    void OnDisable() override;

private:
    void OnBeforeSimulate(float dt) override;
    // Prepares the intent for a command given now; false while the vehicle is switched off.
    bool BeginCommand();
    bool IntentValidNow() const;
    void ClearIntent();
    void Lean(float dt, float acceleration, float sideSpeed, float yawRate);

    float maxSpeed_;
    float boostSpeed_;
    float steering_;
    HandlingSettings handling_;
    Ref<Transform> model_;
    physics::Rigidbody* body_ = nullptr;  // on the vehicle's own object
    physics::PhysicsWorld* world_ = nullptr;

    bool engineRunning_ = true;
    bool boosting_ = false;

    // The commands of the current step or frame.
    float speedTarget_ = 0;
    float turnRate_ = 0;
    bool hasIntent_ = false;
    bool intentInStep_ = false;  // given during a physics step
    uint64_t intentStep_ = 0;    // steps completed when given
    uint64_t intentFrame_ = 0;
    uint64_t consumeFrame_ = 0;  // frame whose steps use an intent given outside a step

    float forwardSpeed_ = 0;
    float pitch_ = 0;  // degrees of the model's lean, nose down positive
    float roll_ = 0;   // degrees, top to the left positive
};

}  // namespace arena::vehicle
