#pragma once

// The building blocks every UI element shares: the anchor layout of a rectangle within its
// parent's, pointer events, and the base of everything that draws.
//
// Units: a canvas lays its elements out in canvas units (reference pixels, see Canvas); the
// UI system turns them into screen pixels. Both have their origin top-left with y down, so an
// anchor of (0, 0) is the parent's top-left corner and (1, 1) its bottom-right corner.

#include <string>

#include "platform/core/engine.h"
#include "platform/rx/observable.h"
#include "platform/rx/subject.h"
#include "platform/ui/types.h"

namespace arena::ui {

class UiSystem;
class MeshBuilder;
class TextService;

// Where a rectangle sits in its parent's rectangle. The anchors mark a box as fractions of the
// parent (min = max: a point); `size` is added to that box's size and `position` moves the
// pivot away from the pivot's point in the anchor box, in canvas units.
struct RectDef {
    Vec2 anchorMin{0.5f, 0.5f};
    Vec2 anchorMax{0.5f, 0.5f};
    Vec2 pivot{0.5f, 0.5f};
    Vec2 position{};
    Vec2 size{100, 100};

    // Fills the parent, `margin` units in from each side.
    static RectDef Stretch(float margin = 0) {
        return {{0, 0}, {1, 1}, {0.5f, 0.5f}, {}, {-2 * margin, -2 * margin}};
    }
    // A fixed-size rectangle whose pivot and anchor are the same point of the parent: (0, 0)
    // top-left, (0.5, 0.5) centre, (1, 1) bottom-right; `offset` moves it from there.
    static RectDef At(Vec2 point, Vec2 size, Vec2 offset = {}) {
        return {point, point, point, offset, size};
    }
    // Insets from the parent's edges: left, top, right, bottom.
    static RectDef Insets(float left, float top, float right, float bottom) {
        return {{0, 0}, {1, 1}, {0, 0}, {left, top}, {-(left + right), -(top + bottom)}};
    }
};

// The rectangle of `def` inside `parent`; a negative size is drawn as empty.
Rect LayoutRect(const Rect& parent, const RectDef& def);

// A pointer (finger or mouse) event in screen pixels.
struct PointerEvent {
    int pointerId = 0;
    Vec2 position;
    Vec2 delta;          // movement since the last event of this pointer
    Vec2 pressPosition;  // where it went down
    double time = 0;     // game time of the frame
};

// A component that takes pointers: the first one found on the element under a pointer or its
// ancestors receives that pointer's down, drags and up for as long as the pointer stays down,
// wherever it moves (the pointer is captured).
class PointerHandler {
public:
    virtual ~PointerHandler() = default;
    // False to let the pointer go on to the ancestors.
    virtual bool AcceptsPointer() const { return true; }
    virtual void OnPointerDown(const PointerEvent& /*e*/) {}
    virtual void OnPointerDrag(const PointerEvent& /*e*/) {}
    // `inside`: released over this element (false when cancelled).
    virtual void OnPointerUp(const PointerEvent& /*e*/, bool /*inside*/) {}
};

// The layout of a UI element, and its part in hit testing. Objects under a canvas without a
// RectTransform take their parent's rectangle.
class RectTransform : public Component {
public:
    explicit RectTransform(const RectDef& def = {}) : def_(def) {}

    const RectDef& Def() const { return def_; }
    void SetDef(const RectDef& def) { def_ = def; }
    void SetAnchors(Vec2 min, Vec2 max) {
        def_.anchorMin = min;
        def_.anchorMax = max;
    }
    void SetPivot(Vec2 pivot) { def_.pivot = pivot; }
    void SetPosition(Vec2 position) { def_.position = position; }
    Vec2 Position() const { return def_.position; }
    void SetSize(Vec2 size) { def_.size = size; }
    Vec2 Size() const { return def_.size; }
    // Distances of the rectangle's top-left and bottom-right corners from the anchor box's.
    void SetOffsets(Vec2 min, Vec2 max);

    // Hit by pointers (the topmost hit element gets the pointer) even without a graphic that
    // blocks pointers or a pointer handler on it: an invisible touch area.
    bool IsRaycastTarget() const { return raycastTarget_; }
    void SetRaycastTarget(bool on) { raycastTarget_ = on; }

    // Multiplies the alpha of this element and everything below it.
    float Alpha() const { return alpha_; }
    void SetAlpha(float alpha) { alpha_ = Clamp01(alpha); }

    // The rectangle in screen pixels and the pixels per canvas unit, as of the UI system's
    // latest layout (this frame's once the UI system ran its frame step). Empty before.
    Rect ScreenRect() const { return screenRect_; }
    float PixelsPerUnit() const { return pixelsPerUnit_; }
    // Converts a screen point to canvas units from this rectangle's top-left corner, and back.
    Vec2 ScreenToLocal(Vec2 screen) const;
    Vec2 LocalToScreen(Vec2 local) const;

    // A pointer went down on this element or on a child that does not take pointers itself.
    rx::Observable<PointerEvent> ObservePointerDown() const { return pointerDown_.AsObservable(); }

protected:
    void OnDestroy() override { pointerDown_.OnCompleted(); }

private:
    friend class UiSystem;
    RectDef def_;
    bool raycastTarget_ = false;
    float alpha_ = 1;
    Rect screenRect_{};
    float pixelsPerUnit_ = 1;
    rx::Subject<PointerEvent> pointerDown_;
};

// Gives the painter's texture of a sprite, uploading its pixels on first use.
class TextureSource {
public:
    virtual ~TextureSource() = default;
    virtual TextureHandle Resolve(const Sprite& sprite) = 0;
};

// What a graphic draws with.
struct DrawContext {
    MeshBuilder& mesh;
    TextService& text;
    TextureSource& textures;
    float pixelsPerUnit = 1;  // of the element being drawn
    double time = 0;          // unscaled seconds, for animation that ignores pauses
};

// What the UI system lends a hidden graphic to make its first draw ahead (UiSystem::PrepareAhead).
struct PrepareContext {
    TextService& text;
    float pixelsPerUnit = 1;  // of the element being prepared
    int layoutsLeft = 1;      // texts this frame may still lay out ahead
};

// Base of components that draw on their element's rectangle.
class Graphic : public Component {
public:
    Color GetColor() const { return color_; }
    void SetColor(Color color) { color_ = color; }

    // True when pointers should hit this graphic's element.
    virtual bool BlocksPointer() const { return false; }

protected:
    explicit Graphic(Color color = Color::White()) : color_(color) {}
    friend class UiSystem;
    // Adds the triangles of this graphic for its element's rectangle in screen pixels.
    virtual void Fill(DrawContext& ctx, const Rect& screenRect) = 0;
    // Makes ahead what a first Fill of this rectangle would make (text laid out and drawn),
    // while the element is hidden, within what `ahead` has left. True when nothing is left to
    // make; the default has nothing to make.
    virtual bool Prepare(PrepareContext& /*ahead*/, const Rect& /*screenRect*/) { return true; }

private:
    Color color_;
};

}  // namespace arena::ui
