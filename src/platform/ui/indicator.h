#pragma once

// Off-screen target indicators: a coloured marker at the screen's edge that points towards a
// scene object outside the view. Put the component on the target's object (or below it).

#include <span>
#include <vector>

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

// The same inside `bounds` (pixels: the screen less its safe-area insets; the direction is
// still taken from the screen's centre), then slid along the edge it sits on until a disc of
// `radius` around it keeps off every rectangle of `avoid` (the HUD's cards and buttons).
IndicatorPlacement PlaceOffscreenIndicator(const Mat4& viewProjection, Vec3 target, Vec2 screen,
                                           Rect bounds, float margin, float radius,
                                           std::span<const Rect> avoid);

// The marker for a world point that is on screen but inside one of `cover`'s rectangles: just
// outside the nearest edge of that rectangle that leaves the disc of `radius` inside `bounds`,
// its direction pointing at the point; not visible when the point is under none of them.
IndicatorPlacement PlaceCoveredIndicator(const Mat4& viewProjection, Vec3 target, Vec2 screen,
                                         Rect bounds, float radius, std::span<const Rect> cover);

// Where the engine's markers may go: the safe area's insets and the elements they keep off.
// The content sets it up; without it markers use the whole screen.
class IndicatorArea : public System {
public:
    explicit IndicatorArea(Engine& /*engine*/) {}
    float insetLeft = 0, insetTop = 0, insetRight = 0, insetBottom = 0;  // pixels
    // Elements kept clear while shown (their screen rectangles of the last layout).
    std::vector<Ref<RectTransform>> avoid;
    // Targets on screen but under one of those elements get a marker too, beside the element
    // and pointing in at the target (a car under a card stays in sight).
    bool markCovered = false;

    // The screen less the insets.
    Rect Bounds(Vec2 screen) const;
    // The screen rectangles of the shown elements of `avoid`; the list is reused.
    std::span<const Rect> AvoidRects();

private:
    std::vector<Rect> rects_;
};

// What a frame's markers are placed in, read once for all of them: `engine`'s IndicatorArea
// (its bounds on `screen` and the rectangles of its shown elements), or the whole screen when
// there is none. The rectangles are the area's own list: good until it is read again.
struct IndicatorFrame {
    bool hasArea = false;
    Rect bounds;
    std::span<const Rect> avoid;
    bool markCovered = false;
};
IndicatorFrame ReadIndicatorFrame(Engine& engine, Vec2 screen);

// The placement of a marker as the UI system draws it, in the frame's area. Without
// `withAngle` the placement's angle is left 0 (its direction is there all the same).
IndicatorPlacement PlaceOffscreenIndicator(const IndicatorFrame& frame, const Mat4& viewProjection,
                                           Vec3 target, Vec2 screen, float margin, float radius,
                                           bool withAngle = true);
// The same for one marker: in `engine`'s IndicatorArea, if any.
IndicatorPlacement PlaceOffscreenIndicator(Engine& engine, const Mat4& viewProjection, Vec3 target,
                                           Vec2 screen, float margin, float radius);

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
