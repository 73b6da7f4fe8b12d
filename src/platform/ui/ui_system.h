#pragma once

// The UI system: lays out every active canvas, routes pointers to elements and fills the
// draw list. Each frame, in the engine's frame step (as an every-frame stream, so after the
// components' frame callbacks), it lays out, hit-tests the touches of the frame (topmost
// element first; each finger is captured by the element it went down on until it lifts) and
// runs text editing: clicks, pointer-downs and end-of-edit events arrive there. After the 3D scene
// the app calls Draw(painter), which lays out again with the camera of that frame and draws.
//
//   auto& ui = engine.RequireSystem<ui::UiSystem>();
//   // each frame, after engine.Step(dt) and the 3D scene:
//   ui.SetViewProjection(camera.ViewProjection());
//   ui.Draw(painter);

#include <memory>
#include <unordered_map>
#include <vector>

#include "platform/core/engine.h"
#include "platform/input/input.h"
#include "platform/rx/observable.h"
#include "platform/ui/canvas.h"
#include "platform/ui/element.h"
#include "platform/ui/font.h"
#include "platform/ui/mesh_builder.h"
#include "platform/ui/painter.h"
#include "platform/ui/text.h"
#include "platform/ui/text_input.h"

namespace arena::ui {

class InputField;
class OffscreenIndicator;
class MinimapMarker;

class UiSystem : public System, private TextEditSink {
public:
    explicit UiSystem(Engine& engine);
    ~UiSystem() override;

    // The text service labels draw with.
    TextService& Text() { return text_; }

    // The camera's view-projection for world canvases, popups and indicators; set it each
    // frame before Draw. Until it is set they are not shown.
    void SetViewProjection(const Mat4& viewProjection);
    const Mat4& ViewProjection() const { return viewProjection_; }
    bool HasCamera() const { return hasCamera_; }

    // Scale of what is drawn outside canvases (off-screen indicators), as a canvas def.
    void SetOverlayScale(const CanvasDef& def) { overlay_ = def; }
    float OverlayScaleFactor() const;

    // The text entry backend (not owned; nullptr: the built-in keyboard one). Must outlive
    // this system or be replaced before it goes.
    void SetTextInputBackend(TextInputBackend* backend);
    // What backends report to.
    TextEditSink& TextEdits() { return *this; }

    Vec2 ScreenSize() const { return input_.ScreenSize(); }
    input::Input& GetInput() const { return input_; }

    // Lays out and fills the draw list, uploads the textures it needs, and draws it.
    void Draw(Painter& painter);
    // Lays out and fills the draw list without a painter (textures get stand-in handles).
    const DrawList& BuildDrawList();
    const DrawList& GetDrawList() const { return drawList_; }

    // Lays out every canvas now (drawing does it every frame; see FrameStep for the frame
    // step's own layout).
    void Layout() { Layout(false); }
    // The topmost element that pointers hit at a screen point, as of the latest layout.
    GameObject* HitTest(Vec2 screen) const;

    // Makes the first draw of a hidden element of a screen canvas ahead, over the frames
    // drawn while it stays hidden (a screen that opens soon): its labels are laid out, at
    // most kAheadLayoutsPerFrame a frame, for the rectangles they will have, and their images
    // drawn within the text service's frame budget. Everything under it is made, hidden
    // children too. The request waits while the element's parent is not on a screen canvas,
    // and ends once all of it is made, or when the element is shown or destroyed. Ask again
    // after changing its texts.
    void PrepareAhead(GameObject& element);
    static constexpr int kAheadLayoutsPerFrame = 1;
    // Elements whose first draw is still being made ahead.
    size_t PreparingAhead() const { return ahead_.size(); }

    // ---- used by the toolkit's components ----
    void RegisterCanvas(Canvas& canvas);
    void UnregisterCanvas(Canvas& canvas);
    void RegisterIndicator(OffscreenIndicator& indicator);
    void UnregisterIndicator(OffscreenIndicator& indicator);
    void RegisterMarker(MinimapMarker& marker);
    void UnregisterMarker(MinimapMarker& marker);
    const std::vector<MinimapMarker*>& Markers() const { return markers_; }
    uint32_t NextFieldId() { return ++lastFieldId_; }
    void BeginEditing(InputField& field);
    void EndEditing(InputField& field);

private:
    struct Entry {
        // Valid until the end of the frame of the layout; `id` tells whether it still is.
        GameObject* object;
        ObjectId id;
        RectTransform* rect;  // may be null
        Rect screen;
        float pixelsPerUnit;
        Color tint;
        bool target;  // hit by pointers
        // The element's graphics, in graphics_, and its first text field, as the object's
        // first `componentCount` components hold them.
        uint32_t graphicsBegin, graphicsEnd;
        InputField* field;
        size_t componentCount;
    };
    // Where a layout is in a canvas's records.
    struct CanvasWalk {
        Canvas& canvas;
        size_t next = 0;
    };
    // A canvas in the order of drawing.
    struct CanvasItem {
        Canvas* canvas;
        ScreenPoint at;  // where a world canvas's object projects, with its depth from the camera
    };
    struct Capture {
        Ref<GameObject> target;
        Vec2 last;
    };
    // Where an element sits: its rectangle in canvas units and the screen transform of its
    // children's units.
    struct Placement {
        Rect units;
        Vec2 offset, scale;  // of its children: screen = offset + scale * units
        Rect screen;
        float pixelsPerUnit;
    };
    class KeyboardBackend;
    class Textures;

    // Layout, pointer dispatch and text editing of one frame. Its layout is for input: it
    // passes by the world canvases that the latest full layout found nothing to hit in (the
    // nameplates), which keep that layout's rectangles until the next draw lays them out.
    void FrameStep();
    void Layout(bool forInput);
    void LayoutCanvas(const CanvasItem& item);
    void LayoutNode(CanvasWalk& walk, GameObject& object, const Rect& parentUnits, Vec2 offset,
                    Vec2 scale, Color tint, bool world, bool isRoot);
    // The record of the walk's next element, `object`: the canvas's own while it still holds,
    // else read from the object's components (and every later record of the canvas is dropped:
    // the canvas's tree changed from here on).
    static detail::ElementRecord Record(CanvasWalk& walk, GameObject& object);
    static Placement Place(GameObject& object, const RectTransform* rt, const Rect& parentUnits,
                           Vec2 offset, Vec2 scale, bool isRoot);
    // Works on the elements asked to be made ahead, after a frame's fill.
    void FillAhead(DrawContext& ctx);
    // True when everything under `object` is made.
    bool PrepareNode(PrepareContext& ahead, GameObject& object, const Rect& parentUnits,
                     Vec2 offset, Vec2 scale);
    float ScaleFactorOf(Canvas& canvas) const;
    void Dispatch();
    void DispatchBegan(const input::Touch& t);
    void Fill(TextureSource& textures);
    void FillIndicators(MeshBuilder& mesh);
    void PlaceFields();
    // The entry's object, or nullptr once it is gone (calls from outside the frame step).
    static GameObject* Live(const Entry& e) {
        return ResolveObject(e.id) != nullptr ? e.object : nullptr;
    }
    TextInputBackend& Backend();
    InputField* Editing() const;

    // TextEditSink
    void SetEditText(uint32_t fieldId, std::string_view utf8) override;
    void FinishEdit(uint32_t fieldId) override;
    void BeginEditFromPlatform(uint32_t fieldId) override;

    Engine& engine_;
    input::Input& input_;
    TextService text_;
    Mat4 viewProjection_{};
    bool hasCamera_ = false;
    CanvasDef overlay_{};

    Vec2 dispatchedScreen_{};  // the screen size of the last pointer dispatch
    std::vector<Canvas*> canvases_;
    uint64_t canvasCounter_ = 0;
    std::vector<OffscreenIndicator*> indicators_;
    std::vector<MinimapMarker*> markers_;
    std::vector<Entry> entries_;
    std::vector<Graphic*> graphics_;  // of the entries, in their order
    size_t screenEntriesBegin_ = 0;
    // Scratch lists of every layout and frame, kept so that a steady frame allocates nothing.
    std::vector<CanvasItem> worldCanvases_, screenCanvases_;
    bool forInput_ = false;  // the layout under way is the frame step's
    std::vector<TextFieldPlacement> fields_;
    std::unordered_map<int, Capture> captures_;
    std::vector<Ref<GameObject>> ahead_;

    std::unique_ptr<KeyboardBackend> keyboard_;
    TextInputBackend* backend_ = nullptr;
    Ref<InputField> editing_;
    uint32_t lastFieldId_ = 0;
    uint64_t editBeganFrame_ = 0;

    std::unique_ptr<Textures> textures_;
    DrawList drawList_;
    std::unique_ptr<MeshBuilder> mesh_;  // keeps its scratch buffers from frame to frame
    rx::Subscription frameStep_;
};

}  // namespace arena::ui
