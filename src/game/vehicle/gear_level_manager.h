#pragma once

// CONTRACT HEADER: the public face other areas build on. The vehicle engineer owns this file and
// fills in the private part; keep these signatures (or update every caller in the same commit).

#include "platform/core/object.h"

namespace GameAssets::Scripts {

// The experience one gear gives now, on the "GameManager" object.
class GearLevelManager : public arena::Component {
public:
    int GearExpWorth() const;
    void ResetGearLevel();
};

}  // namespace GameAssets::Scripts
