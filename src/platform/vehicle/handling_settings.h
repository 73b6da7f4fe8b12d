#pragma once

#include <cstdint>

namespace arena::vehicle {

// Handling values of an arcade car, as a level hands them to its vehicle physics. The ranges
// are those of the authoring tools; nothing clamps them at run time. The arena is flat, so the
// values about the air and slopes (gravity, looserGroundFollow, stayFlatInAir, turnInAir,
// stopSlopeSlide, slideThreshold, groundMask) are kept but change nothing.
struct HandlingSettings {
    float acceleration = 5;  // 1 to 12: how fast the speed follows its target
    float breakSpeed = 5;    // 1 to 15: target taken off by a brake command
    float maxSpeedToStartReverse =
        150;                      // 1 to 500: squared speed at or below which braking reverses
    float maxStrafingSpeed = 15;  // 1 to 40: highest sideways speed
    float gravity = 10;           // 0 to 20: fall rate when airborne
    float drift = 1;              // 0 to 1: how easily the car slides; lower is harder
    float vehicleBodyTilt = 0;    // 0 to 3: body roll when turning
    float forwardTilt = 8;        // 0 to 10: pitch with acceleration; 0 none, higher subtler
    float strafeTilt = 8;         // 0 to 10: roll with sideways speed; 0 none, higher subtler
    float angularDrag = -1;       // given to the body; -1 keeps the body's own
    bool autoStartEngine = true;  // the engine runs from (re)initialisation
    bool looserGroundFollow = true;
    bool stayFlatInAir = false;
    bool turnInAir = true;
    bool turnWhenStationary = true;  // false: turning needs movement
    bool twoWheelTilt = false;       // extra roll when turning
    bool stopSlopeSlide = true;
    float slideThreshold = 1;      // 0.1 to 1
    uint32_t groundMask = 1;       // layer 0
    float steeringMultiplier = 0;  // 1 to 5: factor on the turn rate; below 1 counts as 1

    bool operator==(const HandlingSettings&) const = default;
};

}  // namespace arena::vehicle
