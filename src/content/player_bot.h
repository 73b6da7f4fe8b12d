#pragma once

// A player for the headless runner and demo runs that plays the fight: it keeps away from cars
// of its level or above and from other cars' traps, dashes at a smaller car close ahead, and
// otherwise collects the nearest gear, preferring those ahead of it.

#include <vector>

#include "platform/core/engine.h"
#include "platform/physics/collider.h"

namespace arena::content {

class PlayerBot : public Component {
public:
    struct Def {
        float threatRadius = 20.0f;   // cars of its level or above closer than this are fled
        float trapRadius = 8.0f;      // foreign traps closer than this are steered around
        float preyRadius = 16.0f;     // smaller cars closer than this are chased
        float dashRange = 9.0f;       // a smaller car this close and ahead is dashed at
        float aheadCos = 0.8f;        // "ahead": within about 37 degrees of the heading
        float fullTurnAngle = 0.5f;   // radians off the aim at which it steers fully
        float gearAheadBonus = 0.5f;  // a gear ahead counts as this fraction of its distance
    };
    PlayerBot() = default;
    explicit PlayerBot(const Def& def) : def_(def) {}

protected:
    void OnPhysicsStep() override;
    void OnFrame() override;

private:
    Def def_;
    bool dashWanted_ = false;
    std::vector<physics::Collider*> nearby_;
};

}  // namespace arena::content
