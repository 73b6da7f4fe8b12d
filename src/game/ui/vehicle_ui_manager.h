#pragma once

// CONTRACT HEADER: the public face other areas build on. The UI engineer owns this file and
// fills in the private part; keep these signatures (or update every caller in the same commit).

#include <string>

#include "platform/core/object.h"

namespace GameAssets::Scripts {

// A car's nameplate: level, name, flag and experience bar.
class VehicleUIManager : public arena::Component {
public:
    // The current text of the name label.
    std::string NameText() const;
    void UpdateXpBar(int currentXp, int expReqToLvUp);
};

}  // namespace GameAssets::Scripts
