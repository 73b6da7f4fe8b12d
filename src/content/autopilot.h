#pragma once

// A stand-in driver for the player's car where no one holds the controls (the headless runner,
// benchmarks, demo runs): it heads for the nearest gear and dashes now and then.

#include "platform/core/engine.h"

namespace arena::content {

class GearSeeker : public Component {
public:
    struct Def {
        float dashWaitMin = 0.5f;    // seconds after the gauge is full before a dash, drawn
        float dashWaitMax = 3.0f;    // between these two
        float fullTurnAngle = 0.6f;  // radians off the target at which it steers fully
    };
    GearSeeker() = default;
    explicit GearSeeker(const Def& def) : def_(def) {}

protected:
    void OnFrame() override;

private:
    Def def_;
    float dashWait_ = -1;  // < 0: not waiting
};

}  // namespace arena::content
