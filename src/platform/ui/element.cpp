/*
 * Turns a rectangle definition into an actual rectangle inside its parent, and converts points
 * between screen pixels and an element's canvas units.
 */
#include "platform/ui/element.h"

#include <algorithm>

namespace arena::ui {

Rect LayoutRect(const Rect& parent, const RectDef& def) {
    Vec2 a0 = parent.PointAt(def.anchorMin);
    Vec2 a1 = parent.PointAt(def.anchorMax);
    Vec2 box = a1 - a0;
    Vec2 size{std::max(0.0f, box.x + def.size.x), std::max(0.0f, box.y + def.size.y)};
    // Stretch(10) in a parent 200 wide gives size 180 and pivot 100, so the left edge is 100 - 90
    // = 10.
    Vec2 pivot{a0.x + box.x * def.pivot.x + def.position.x,
               a0.y + box.y * def.pivot.y + def.position.y};
    return {pivot.x - size.x * def.pivot.x, pivot.y - size.y * def.pivot.y, size.x, size.y};
}

void RectTransform::SetOffsets(Vec2 min, Vec2 max) {
    // Stored first, because the position below reads it.
    def_.size = max - min;
    def_.position = {min.x + def_.size.x * def_.pivot.x, min.y + def_.size.y * def_.pivot.y};
}

Vec2 RectTransform::ScreenToLocal(Vec2 screen) const {
    float k = pixelsPerUnit_ > 0 ? pixelsPerUnit_ : 1.0f;
    return (screen - screenRect_.Min()) / k;
}

Vec2 RectTransform::LocalToScreen(Vec2 local) const {
    float k = pixelsPerUnit_ > 0 ? pixelsPerUnit_ : 1.0f;
    return screenRect_.Min() + local * k;
}

}  // namespace arena::ui
