#pragma once

#include "platform/core/curve.h"

namespace GameAssets::Scripts::Car {

// Tuning of the standalone car motion model (data asset "CarSettings"), read-only at run time.
struct CarSettings {
    // ---- Movement Settings ----
    float maxSpeed = 0;               // upper bound of the length of the velocity
    float accelerationPerSecond = 0;  // along the car's forward axis
    // Friction factor as a function of 1 - cos(angle between motion and heading); no keys:
    // none, evaluates to 0.
    arena::Curve angleFrictionCurve;
    float maxFriction = 1;  // scale of the sideways friction
    // ---- Steering Settings ----
    float steeringSpeed = 0;  // turning rate of a drift, degrees per second

    float MaxSpeed() const { return maxSpeed; }
    float AccelerationPerSecond() const { return accelerationPerSecond; }
    const arena::Curve& AngleFrictionCurve() const { return angleFrictionCurve; }
    float MaxFriction() const { return maxFriction; }
    float SteeringSpeed() const { return steeringSpeed; }
};

}  // namespace GameAssets::Scripts::Car
