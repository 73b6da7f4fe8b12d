#pragma once

// A stand-in driver for the player's car until the touch controls drive it: the on-screen
// joystick or the arrow keys steer and Space dashes; while no key has been used (and in the
// headless runner, benchmarks and demo runs) it heads for the nearest gear and dashes now and then.

#include "platform/core/engine.h"

namespace arena::content {

class GearSeeker : public Component {
public:
    struct Def {
        float dashWaitMin = 0.5f;    // seconds after the gauge is full before a dash, drawn
        float dashWaitMax = 3.0f;    // between these two
        float fullTurnAngle = 0.6f;  // radians off the target at which it steers fully
        bool seekGears = true;       // drive itself until a key is used
    };
    GearSeeker() = default;
    explicit GearSeeker(const Def& def) : def_(def) {}

protected:
    void OnFrame() override;

private:
    Def def_;
    bool DriveByKeys();
    void SeekGears();

    float dashWait_ = -1;  // < 0: not waiting
};

}  // namespace arena::content
