#pragma once

// An autopilot for the player's car in the headless runner, tests and demo runs: it heads for
// the nearest gear, turns away from cars that would win a collision, and dashes now and then
// (at once when threatened).

#include "platform/core/engine.h"

namespace arena::content {

class GearSeeker : public Component {
public:
    struct Def {
        float dashWaitMin = 0.5f;    // seconds after the gauge is full before a dash, drawn
        float dashWaitMax = 3.0f;    // between these two
        float fullTurnAngle = 0.6f;  // radians off the target at which it steers fully
        float threatRadius = 9.0f;   // cars of its level or above closer than this are fled
        // A gear closer than this and further off the heading than abeamAngle (radians) lies
        // inside the car's tightest circle: it drives on straight until it can turn in on it.
        float abeamRadius = 5.0f;
        float abeamAngle = 1.0f;
    };
    GearSeeker() = default;
    explicit GearSeeker(const Def& def) : def_(def) {}

protected:
    // Steers inside the physics step, where the car's other commands are given.
    void OnPhysicsStep() override;
    void OnFrame() override;

private:
    Def def_;

    const Transform* NearestThreat(const Transform& car) const;

    float dashWait_ = -1;  // < 0: not waiting
    bool threatened_ = false;
};

}  // namespace arena::content
