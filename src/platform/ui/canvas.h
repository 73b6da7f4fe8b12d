#pragma once

// The root of a tree of UI elements. A screen canvas covers the screen; a world canvas is a
// panel that follows its scene object (a nameplate above a car), placed each frame where the
// object's world position projects with the camera the app hands the UI system.

#include <vector>

#include "platform/ui/element.h"

namespace arena::ui {

class Button;
class InputField;

namespace detail {
// One component of an element that layout or drawing looks at every frame.
struct ElementPart {
    Component* component;
    Button* button;    // or null
    Graphic* graphic;  // or null
    bool handler;      // takes pointers
};
// What the UI system read from an element's components at a layout. An object's components
// are only ever added, so the record holds while the object has its identity and its count of
// components; it is read again from the object when either changed.
struct ElementRecord {
    const GameObject* object = nullptr;
    ObjectId id{};
    size_t componentCount = 0;
    RectTransform* rect = nullptr;          // the first one
    InputField* field = nullptr;            // the first one
    bool canvas = false;                    // a canvas of its own
    uint32_t partsBegin = 0, partsEnd = 0;  // in the canvas's parts_
};
}  // namespace detail

enum class CanvasSpace : uint8_t { Screen, World };

enum class CanvasScale : uint8_t {
    // Canvas units are reference pixels: the reference resolution is fitted to the screen,
    // matching its width, its height or (by default) a blend of both.
    WithScreenSize,
    // Canvas units are device-independent pixels times `physicalScale`: the same size in
    // centimetres on every screen.
    ConstantPhysicalSize,
};

struct CanvasDef {
    CanvasSpace space = CanvasSpace::Screen;
    CanvasScale scale = CanvasScale::WithScreenSize;
    Vec2 referenceResolution{1080, 1920};
    // 0 matches the screen's width to the reference width, 1 the heights, between them a
    // geometric blend; 0.5 reads well in portrait and in landscape.
    float matchWidthOrHeight = 0.5f;
    float physicalScale = 1;
    // Higher draws later (on top) and is hit first. World canvases are always under screen
    // canvases and sort among themselves by this, then by distance, nearest on top.
    int sortOrder = 0;

    // World canvases: the panel's size in canvas units and the point of the panel that sits on
    // the projected position ((0.5, 1): bottom centre).
    Vec2 worldSize{400, 160};
    Vec2 worldPivot{0.5f, 1.0f};
    // With a positive reference depth the panel shrinks with distance: full size at that
    // camera depth (world units along the view). 0 keeps a constant size on screen.
    float referenceDepth = 0;
};

// Pixels per canvas unit for a screen of `screen` pixels at `pixelDensity`.
float CanvasScaleFactor(const CanvasDef& def, Vec2 screen, float pixelDensity);

// Screen position of a world point: pixels (origin top-left, y down) and the depth along the
// view (clip w). Points at or behind the camera have depth <= 0 and no position.
struct ScreenPoint {
    Vec2 position;
    float depth = 0;
    bool inFront = false;
};
ScreenPoint ProjectToScreen(const Mat4& viewProjection, Vec3 world, Vec2 screen);

class Canvas : public Component {
public:
    explicit Canvas(const CanvasDef& def = {}) : def_(def) {}

    const CanvasDef& Def() const { return def_; }
    void SetDef(const CanvasDef& def) { def_ = def; }
    int SortOrder() const { return def_.sortOrder; }
    void SetSortOrder(int order) { def_.sortOrder = order; }
    // Pixels per canvas unit at the latest layout.
    float ScaleFactor() const { return scaleFactor_; }
    // The canvas rectangle in screen pixels at the latest layout; a world canvas that was not
    // in front of the camera has an empty one.
    Rect ScreenRect() const { return screenRect_; }

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    friend class UiSystem;
    CanvasDef def_;
    float scaleFactor_ = 1;
    Rect screenRect_{};
    uint64_t order_ = 0;  // registration order, for stable sorting
    // The latest full layout walked it and found nothing under it that pointers hit: the
    // frame step's layout for input may pass it by (world canvases only).
    bool targetFree_ = false;
    // The UI system's records of the elements under this canvas, in the order of its latest
    // layout (active ones only; a canvas below this one ends its branch).
    std::vector<detail::ElementRecord> records_;
    std::vector<detail::ElementPart> parts_;
    // The scale factor of the latest layout and what it was worked out from.
    struct ScaleMemo {
        CanvasScale scale = CanvasScale::WithScreenSize;
        Vec2 referenceResolution;
        float matchWidthOrHeight = 0;
        float physicalScale = 0;
        Vec2 screen;
        float pixelDensity = 0;
        float factor = 0;
        bool valid = false;
    } scaleMemo_;
};

}  // namespace arena::ui
