#pragma once

// CONTRACT HEADER: the public face other areas build on. The vehicle engineer owns this file and
// fills in the private part; keep these signatures (or update every caller in the same commit).

#include <string>

#include "platform/core/object.h"

namespace GameAssets::Scripts {

// The match statistics on the "GameManager" object.
class PlayerStats : public arena::Component {
public:
    std::string KillerName;
    void IncrementCarKilled();
    int CarKilled() const;
    // "Mm Ss" since the last reset, hours dropped.
    std::string TimeAlive() const;
    void ResetStats();
};

}  // namespace GameAssets::Scripts
