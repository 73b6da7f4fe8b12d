#pragma once

#include <cstdint>

namespace GameAssets::Scripts::GameSettingsNamespace {

// The handling values a level hands to a car's vehicle physics. The game only stores and
// passes them; what each value does is the physics' business. The ranges are the editing
// ranges of the authoring tools; nothing clamps them at run time.
struct VehicleHandlingSettings {
    float acceleration = 5;  // 1 to 12: how fast the car speeds up
    float breakSpeed = 5;    // 1 to 15: speed target taken off per brake command
    float maxSpeedToStartReverse =
        150;                      // 1 to 500: squared speed at or below which braking reverses
    float maxStrafingSpeed = 15;  // 1 to 40: highest sideways speed
    float gravity = 10;           // 0 to 20: how quickly the car falls when airborne
    float drift = 1;              // 0 to 1: how easily the car slides; lower is harder
    float vehicleBodyTilt = 0;    // 0 to 3: body roll when turning
    float forwardTilt = 8;        // 0 to 10: body pitch; 0 none, higher subtler
    float strafeTilt = 8;         // 0 to 10: sideways tilt; 0 none, higher subtler
    float angularDrag = -1;       // angular drag of the body; -1 keeps the body's own
    bool autoStartEngine = true;
    bool looserGroundFollow = true;  // may leave the ground over small ramps
    bool stayFlatInAir = false;      // level when airborne instead of nose to the ground
    bool turnInAir = true;
    bool turnWhenStationary = true;
    bool twoWheelTilt = false;     // extra side tilt when turning
    bool stopSlopeSlide = true;    // standing across a slope does not slide down
    float slideThreshold = 1;      // 0.1 to 1: 1 stops sliding at 90 degrees
    uint32_t groundMask = 1;       // physics layers the car drives on (layer 0)
    float steeringMultiplier = 0;  // 1 to 5: steering factor of the physics

    bool operator==(const VehicleHandlingSettings&) const = default;
};

}  // namespace GameAssets::Scripts::GameSettingsNamespace
