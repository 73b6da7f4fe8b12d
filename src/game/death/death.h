#pragma once

// CONTRACT HEADER: the public face other areas build on. The death engineer owns this file and
// fills in the private part; keep these signatures (or update every caller in the same commit).

#include "platform/core/object.h"
#include "platform/rx/subject.h"

namespace GameAssets::Scripts::Death {

// A car's collision rules and explosion.
class Death : public arena::Component {
public:
    void Explode();

protected:
    virtual void ObserveTrapCollision();
    virtual void Die();
};

// The player's car: names its killer, switches itself off and ends the match after a delay.
class PlayerDeath : public Death {
public:
    // Delivers false once, when the player's car dies.
    arena::rx::Subject<bool> ObservePlayerDisable;

protected:
    void ObserveTrapCollision() override;
    void Die() override;
};

}  // namespace GameAssets::Scripts::Death
