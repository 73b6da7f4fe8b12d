#pragma once

// What this area knows of two parts of a car that live in areas above it: the dash (dash/) and
// the nameplate (ui/). The level manager and the player's car find them by these faces in the
// car's hierarchy, so the car's rules never include the areas that build on them.

#include "platform/core/object.h"
#include "platform/rx/reactive_property.h"

namespace arena::ui {
class Label;
}

namespace GameAssets::Scripts::Car {

// A car's dash, as the level manager waits for it: true while a dash runs.
class IDashState {
public:
    virtual ~IDashState() = default;
    virtual const arena::rx::ReactiveProperty<bool>& DashRunning() const = 0;
};

// A car's nameplate, as the level manager scales, raises and recolours it and fills its bar.
class INameplate {
public:
    virtual ~INameplate() = default;
    // The plate's root: scaled against the car's growth; its first child is raised.
    virtual arena::Transform& PlateTransform() const = 0;
    virtual arena::ui::Label* LevelTextLabel() const = 0;
    virtual arena::ui::Label* NameTextLabel() const = 0;
    virtual void UpdateXpBar(int currentXp, int expReqToLvUp) = 0;
};

}  // namespace GameAssets::Scripts::Car
