#pragma once

// Off-screen target indicators: a coloured marker at the screen's edge that points towards a
// scene object outside the view. Put the component on the target's object (or below it).

#include "platform/ui/element.h"

namespace arena::ui {

struct IndicatorPlacement {
    bool visible = false;  // false while the target is on screen
    Vec2 position;         // centre of the marker, pixels
    Vec2 direction;        // unit vector from the screen centre towards the target, y down
    float angle = 0;       // of `direction`, radians (0 points right, positive turns clockwise)
};

// Where the marker for a world point goes: on the screen's edge inset by `margin` pixels,
// along the line from the screen's centre towards the point. A point behind the camera is
// shown on the side it lies on, never mirrored.
IndicatorPlacement PlaceOffscreenIndicator(const Mat4& viewProjection, Vec3 target, Vec2 screen,
                                           float margin);

struct OffscreenIndicatorDef {
    Color color = Color::Hex(0xff4d4d);
    float size = 58;     // marker diameter, canvas units of the UI system's overlay scale
    float margin = 56;   // from the screen's edge, the same units
    Vec3 worldOffset{};  // added to the object's position
};

class OffscreenIndicator : public Component {
public:
    explicit OffscreenIndicator(const OffscreenIndicatorDef& def = {}) : def_(def) {}

    Color GetColor() const { return def_.color; }
    void SetColor(Color color) { def_.color = color; }
    const OffscreenIndicatorDef& Def() const { return def_; }

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    OffscreenIndicatorDef def_;
};

}  // namespace arena::ui
