/*
 * Works out where a marker goes for a world point that is outside the view or hidden under a HUD
 * rectangle. Edge placement finds the direction first; bounded placement then casts that direction
 * again inside the allowed area and slides the marker off the rectangles to avoid. Points already
 * on screen take a separate path that puts the marker beside the rectangle covering them. The
 * frame overload chooses between these from an IndicatorFrame, whose rectangle span points into
 * the IndicatorArea's reused list, so a frame must be used before that list is read again.
 */
#include "platform/ui/indicator.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/ui/canvas.h"
#include "platform/ui/ui_system.h"

namespace arena::ui {

namespace {

// The placements below, with or without the angle of their direction (the UI system draws
// from the direction alone).
IndicatorPlacement PlaceOnEdge(const Mat4& viewProjection, Vec3 target, Vec2 screen, float margin,
                               bool withAngle) {
    Vec4 clip = viewProjection.Multiply({target.x, target.y, target.z, 1});
    IndicatorPlacement out;
    // A point behind the camera has a negative w and fails the first test, so it counts as off
    // screen even when it is straight behind.
    if (clip.w > 1e-6f && std::abs(clip.x) <= clip.w && std::abs(clip.y) <= clip.w) {
        return out;  // on screen
    }
    // Dividing by |w| keeps the side a point behind the camera lies on.
    float w = std::abs(clip.w) > 1e-6f ? std::abs(clip.w) : 1.0f;
    Vec2 half = screen * 0.5f;
    // Clip space has y up and the screen has y down, hence the minus sign.
    Vec2 v{clip.x / w * half.x, -clip.y / w * half.y};
    if (v.SqrLength() < 1e-12f) {
        v = {0, 1};  // straight behind: point down
    }
    // Stopping at 0 keeps t from going negative, so a margin wider than half the screen cannot
    // push the marker across the centre to the opposite side.
    float hx = std::max(half.x - margin, 0.0f);
    float hy = std::max(half.y - margin, 0.0f);
    constexpr float kInf = std::numeric_limits<float>::infinity();
    // The smaller factor is the edge met first. On an 800x600 screen with margin 50, v = (800,
    // 300) gives min(350/800, 250/300) = 0.4375 and the position (750, 431.25). A zero component
    // yields infinity and drops out; the fallback above ensures that both are not zero.
    float t = std::min(v.x != 0 ? hx / std::abs(v.x) : kInf, v.y != 0 ? hy / std::abs(v.y) : kInf);
    out.visible = true;
    out.position = half + v * t;
    out.direction = v.Normalized();
    out.angle = withAngle ? Atan2(out.direction.y, out.direction.x) : 0.0f;
    return out;
}

IndicatorPlacement PlaceInBounds(const Mat4& viewProjection, Vec3 target, Vec2 screen, Rect bounds,
                                 float margin, float radius, std::span<const Rect> avoid,
                                 bool withAngle) {
    // Only the visibility, direction and angle of this result are kept, so the margin is 0 here;
    // the position is replaced below.
    IndicatorPlacement out = PlaceOnEdge(viewProjection, target, screen, 0, withAngle);
    if (!out.visible) {
        return out;
    }
    // The inner edge: the bounds inset by the margin (a point, at worst, at their centre).
    const Vec2 lo{std::min(bounds.x + margin, bounds.Center().x),
                  std::min(bounds.y + margin, bounds.Center().y)};
    const Vec2 hi{std::max(bounds.x + bounds.width - margin, bounds.Center().x),
                  std::max(bounds.y + bounds.height - margin, bounds.Center().y)};
    // The ray starts at the screen centre, pulled into the inner box if the insets exclude it.
    // Starting inside the box keeps both distances below from being negative. The clamp needs lo
    // <= hi, which holds because both were limited by the bounds' centre: a width of 80 with
    // margin 50 gives 40 for both.
    const Vec2 c{std::clamp(screen.x * 0.5f, lo.x, hi.x), std::clamp(screen.y * 0.5f, lo.y, hi.y)};
    const Vec2 d = out.direction;
    constexpr float kInf = std::numeric_limits<float>::infinity();
    const float tx = d.x > 0 ? (hi.x - c.x) / d.x : d.x < 0 ? (lo.x - c.x) / d.x : kInf;
    const float ty = d.y > 0 ? (hi.y - c.y) / d.y : d.y < 0 ? (lo.y - c.y) / d.y : kInf;
    const bool onSide = tx <= ty;  // on the left or right edge, else the top or bottom one
    Vec2 p = c + d * std::min(tx, ty);
    // Slid along its edge, out of each rectangle it overlaps, to the nearer end; twice over,
    // for rectangles next to each other.
    for (int pass = 0; pass < 2; ++pass) {
        for (const Rect& r : avoid) {
            // Growing the rectangle by the radius lets the disc be tested as a point. Lying
            // exactly on the grown border counts as clear, so a marker just moved there is not
            // moved again by the same rectangle.
            const Vec2 rlo{r.x - radius, r.y - radius};
            const Vec2 rhi{r.x + r.width + radius, r.y + r.height + radius};
            if (p.x <= rlo.x || p.x >= rhi.x || p.y <= rlo.y || p.y >= rhi.y) {
                continue;
            }
            if (onSide) {
                const float up = rlo.y, down = rhi.y;
                const bool upFits = up >= lo.y, downFits = down <= hi.y;
                // With a grown rectangle from 180 to 320 and p.y = 230, up is 50 away and down is
                // 90, so the marker goes to 180 if that is within the inner edge. Ties go up, and
                // if neither end fits the marker stays where it is.
                p.y = upFits && (!downFits || p.y - up <= down - p.y) ? up : downFits ? down : p.y;
            } else {
                const float left = rlo.x, right = rhi.x;
                const bool leftFits = left >= lo.x, rightFits = right <= hi.x;
                p.x = leftFits && (!rightFits || p.x - left <= right - p.x) ? left
                      : rightFits                                           ? right
                                                                            : p.x;
            }
        }
    }
    out.position = p;
    return out;
}

// Handles points in front of the camera that lie inside a cover rectangle. The first rectangle
// containing the point decides the result; later ones are not consulted, even when no side of the
// first has room.
IndicatorPlacement PlaceBesideCover(const Mat4& viewProjection, Vec3 target, Vec2 screen,
                                    Rect bounds, float radius, std::span<const Rect> cover,
                                    bool withAngle) {
    IndicatorPlacement out;
    const ScreenPoint at = ProjectToScreen(viewProjection, target, screen);
    if (!at.inFront) {
        return out;
    }
    const Vec2 p = at.position;
    for (const Rect& r : cover) {
        if (!r.Contains(p)) {
            continue;
        }
        // The nearest edge of the rectangle that has room for the marker outside it.
        const float lo[2] = {bounds.x + radius, bounds.y + radius};
        const float hi[2] = {bounds.x + bounds.width - radius, bounds.y + bounds.height - radius};
        // For a rectangle at (100, 100) sized 200x100, radius 20 and p = (150, 170), the distances
        // are 70 left, 170 right, 90 top and 50 bottom, so the marker goes to (150, 220). If the
        // bounds ended at y = 230, that spot would not fit and the left one, (80, 170), would win.
        // On a tie the earlier candidate stays.
        const Vec2 candidates[4] = {{r.x - radius, p.y},
                                    {r.x + r.width + radius, p.y},
                                    {p.x, r.y - radius},
                                    {p.x, r.y + r.height + radius}};
        float best = std::numeric_limits<float>::infinity();
        for (Vec2 c : candidates) {
            const bool fits = c.x >= lo[0] && c.x <= hi[0] && c.y >= lo[1] && c.y <= hi[1];
            const float d = (c - p).SqrLength();
            if (fits && d < best) {
                best = d;
                out.position = c;
            }
        }
        if (best == std::numeric_limits<float>::infinity()) {
            return out;
        }
        out.visible = true;
        // Points from the marker back in at the target.
        out.direction = (p - out.position).Normalized();
        out.angle = withAngle ? Atan2(out.direction.y, out.direction.x) : 0.0f;
        return out;
    }
    return out;
}

}  // namespace

IndicatorPlacement PlaceOffscreenIndicator(const Mat4& viewProjection, Vec3 target, Vec2 screen,
                                           float margin) {
    return PlaceOnEdge(viewProjection, target, screen, margin, true);
}

IndicatorPlacement PlaceOffscreenIndicator(const Mat4& viewProjection, Vec3 target, Vec2 screen,
                                           Rect bounds, float margin, float radius,
                                           std::span<const Rect> avoid) {
    return PlaceInBounds(viewProjection, target, screen, bounds, margin, radius, avoid, true);
}

// Insets larger than the screen give a zero size, not a negative one.
Rect IndicatorArea::Bounds(Vec2 screen) const {
    return {insetLeft, insetTop, std::max(0.0f, screen.x - insetLeft - insetRight),
            std::max(0.0f, screen.y - insetTop - insetBottom)};
}

std::span<const Rect> IndicatorArea::AvoidRects() {
    // Clearing keeps the vector's capacity, so repeated reads can reuse its storage, but it also
    // invalidates spans returned by earlier calls.
    rects_.clear();
    for (const Ref<RectTransform>& ref : avoid) {
        if (const RectTransform* rt = ref.Get(); rt != nullptr && rt->IsActiveAndEnabled()) {
            rects_.push_back(rt->ScreenRect());
        }
    }
    return rects_;
}

IndicatorPlacement PlaceCoveredIndicator(const Mat4& viewProjection, Vec3 target, Vec2 screen,
                                         Rect bounds, float radius, std::span<const Rect> cover) {
    return PlaceBesideCover(viewProjection, target, screen, bounds, radius, cover, true);
}

IndicatorFrame ReadIndicatorFrame(Engine& engine, Vec2 screen) {
    IndicatorArea* area = engine.GetSystem<IndicatorArea>();
    if (area == nullptr) {
        return {};
    }
    return {.hasArea = true,
            .bounds = area->Bounds(screen),
            .avoid = area->AvoidRects(),
            .markCovered = area->markCovered};
}

// The cover test runs only when edge placement found the point on screen, so an off-screen target
// keeps its edge marker. Both steps use the same rectangles. Without an area, the radius has no
// effect.
IndicatorPlacement PlaceOffscreenIndicator(const IndicatorFrame& frame, const Mat4& viewProjection,
                                           Vec3 target, Vec2 screen, float margin, float radius,
                                           bool withAngle) {
    if (!frame.hasArea) {
        return PlaceOnEdge(viewProjection, target, screen, margin, withAngle);
    }
    IndicatorPlacement out = PlaceInBounds(viewProjection, target, screen, frame.bounds, margin,
                                           radius, frame.avoid, withAngle);
    if (!out.visible && frame.markCovered) {
        out = PlaceBesideCover(viewProjection, target, screen, frame.bounds, radius, frame.avoid,
                               withAngle);
    }
    return out;
}

// Reads the area again on each call, which rebuilds its rectangle list and ends the use of a frame
// read earlier. To place several markers, read one frame and pass it to the overload above.
IndicatorPlacement PlaceOffscreenIndicator(Engine& engine, const Mat4& viewProjection, Vec3 target,
                                           Vec2 screen, float margin, float radius) {
    return PlaceOffscreenIndicator(ReadIndicatorFrame(engine, screen), viewProjection, target,
                                   screen, margin, radius);
}

void OffscreenIndicator::OnEnable() {
    GetEngine().RequireSystem<UiSystem>().RegisterIndicator(*this);
}

void OffscreenIndicator::OnDisable() {
    // Unlike OnEnable, this accepts that there may be no UiSystem, in which case there is nothing
    // to unregister from.
    if (UiSystem* ui = GetEngine().GetSystem<UiSystem>()) {
        ui->UnregisterIndicator(*this);
    }
}

}  // namespace arena::ui
