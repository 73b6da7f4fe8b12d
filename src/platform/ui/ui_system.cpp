/*
 * Lays canvases out into a flat list of entries, sends touches through that list, steers text
 * entry and turns a fresh list into triangles for the painter. The frame step lays out for input,
 * dispatches touches, updates the text backend and reports where the fields are. Drawing lays out
 * again, so what the handlers changed shows at once, then fills the mesh. Both passes overwrite
 * the same entries, which stand in drawing order: world canvases, then screen canvases, parents
 * before children. Hit testing therefore walks them backwards. One field is edited at a time, and
 * reports from the backend count only while they name that field.
 */
#include "platform/ui/ui_system.h"

#include <algorithm>
#include <cmath>

#include "platform/rx/rx.h"
#include "platform/ui/button.h"
#include "platform/ui/image.h"
#include "platform/ui/indicator.h"
#include "platform/ui/input_field.h"
#include "platform/ui/mesh_builder.h"
#include "platform/ui/minimap.h"

namespace arena::ui {

namespace {

// Takes the first component, in component order, that is enabled and accepts the pointer now. One
// that refuses is passed over, and null lets DispatchBegan try the parent instead.
PointerHandler* FindHandler(GameObject& o) {
    for (const auto& c : o.Components()) {
        if (auto* h = dynamic_cast<PointerHandler*>(c.get())) {
            if (c->IsActiveAndEnabled() && h->AcceptsPointer()) {
                return h;
            }
        }
    }
    return nullptr;
}

// Null for an object without a parent, which ends the upward walk in DispatchBegan.
GameObject* ParentOf(GameObject& o) {
    Transform* p = o.GetTransform().Parent();
    return p != nullptr ? &p->GetGameObject() : nullptr;
}

// Keeps codes such as 0x08 or 0x0d out of the text should they arrive as characters; editing keys
// are handled by key instead.
bool IsControlCharacter(char32_t c) {
    return c < 0x20 || c == 0x7f;
}

}  // namespace

// Text entry from the keyboard through the input module: characters append, backspace
// removes the last character, enter or escape finish.
class UiSystem::KeyboardBackend final : public TextInputBackend {
public:
    explicit KeyboardBackend(input::Input& input) : input_(input) {}

    void BeginEdit(const TextEditRequest& request, TextEditSink& /*sink*/) override {
        // The id 0 stands for no field here, so Update does nothing until an edit with a non-zero
        // id begins.
        field_ = request.fieldId;
        text_ = request.text;
        limit_ = request.characterLimit;
    }
    void EndEdit(uint32_t fieldId) override {
        // An end that names another field leaves the current edit running.
        if (fieldId == field_) {
            field_ = 0;
        }
    }
    void Update(TextEditSink& sink) override {
        if (field_ == 0) {
            return;
        }
        // Compared after the loop, so a frame's typing reaches the sink as one change, and typing
        // "a" then backspace in the same frame reports nothing.
        std::string before = text_;
        bool finish = false;
        for (const input::TypedInput& t : input_.Typed()) {
            if (t.character != 0) {
                // The limit counts code points, not bytes: "é" takes two bytes but uses up one.
                // Characters over the limit are dropped while backspace and enter still work.
                if (!IsControlCharacter(t.character) &&
                    (limit_ <= 0 || CodePointCount(text_) < static_cast<size_t>(limit_))) {
                    input::AppendUtf8(text_, t.character);
                }
            } else if (t.key == input::Key::Backspace && !text_.empty()) {
                // Steps back over UTF-8 continuation bytes (10xxxxxx) to the lead byte, so a whole
                // character goes. For "aé", bytes 61 C3 A9, cut starts at 2, moves to 1 and leaves
                // "a".
                size_t cut = text_.size() - 1;
                while (cut > 0 && (static_cast<unsigned char>(text_[cut]) & 0xc0) == 0x80) {
                    --cut;
                }
                text_.erase(cut);
            } else if (t.key == input::Key::Enter || t.key == input::Key::Escape) {
                finish = true;
                // Whatever was typed after the finishing key in this frame is dropped.
                break;
            }
        }
        // Copied because the sink's calls can lead back into EndEdit, which clears field_. The
        // text goes out before the finish, since the sink ignores a field whose edit is over.
        uint32_t field = field_;
        if (text_ != before) {
            sink.SetEditText(field, text_);
        }
        if (finish) {
            sink.FinishEdit(field);
        }
    }

private:
    input::Input& input_;
    uint32_t field_ = 0;
    std::string text_;
    int limit_ = 0;
};

// The painter's textures of sprite images, made on first use, and given their pixels again
// when the painter's textures lost theirs. Without a painter it hands out stand-in handles (for
// building a draw list in tests).
class UiSystem::Textures final : public TextureSource {
public:
    explicit Textures(Painter* painter)
        : painter_(painter), generation_(painter != nullptr ? painter->ContentsGeneration() : 0) {}

    // Once a frame, before its sprites are resolved: the images get their pixels again when the
    // painter's textures lost theirs.
    void BeginFrame() {
        // The generation is first read at construction, so pixels are uploaded again only after it
        // has moved since then.
        if (painter_ != nullptr && painter_->ContentsGeneration() != generation_) {
            generation_ = painter_->ContentsGeneration();
            UploadAgain();
        }
    }

    TextureHandle Resolve(const Sprite& sprite) override {
        if (!sprite.image) {
            return sprite.texture;
        }
        const SpriteImage& img = *sprite.image;
        // A 2 by 3 image must hold exactly 24 bytes; the painter is handed a bare pointer and the
        // size, so a shorter buffer would be read past its end.
        ARENA_ASSERT(img.width > 0 && img.height > 0 &&
                         img.rgba.size() == static_cast<size_t>(img.width) * img.height * 4,
                     "a sprite image needs width * height * 4 bytes of pixels");
        auto it = images_.find(&img);
        // The address alone is not enough: a new image may be allocated where a freed one was.
        // Locking the weak pointer tells the two apart, and without it the old picture would be
        // shown.
        if (it != images_.end() && it->second.image.lock() == sprite.image) {
            return it->second.handle;
        }
        TextureHandle handle = 0;
        if (it != images_.end()) {
            // The old image at this address is gone: its texture takes the new pixels.
            handle = it->second.handle;
            if (painter_ != nullptr) {
                painter_->UpdateTexture(handle, img.width, img.height, TextureFormat::Rgba8,
                                        img.rgba.data());
            }
        } else if (painter_ != nullptr) {
            handle = painter_->CreateTexture(img.width, img.height, TextureFormat::Rgba8,
                                             img.rgba.data());
        } else {
            // Each image gets a number of its own, so draw lists built without a painter still
            // tell pictures apart.
            handle = nextStandIn_++;
        }
        // Also renews the weak pointer when a texture was taken over, so the next Resolve of this
        // image finds it.
        images_[&img] = {sprite.image, handle};
        return handle;
    }

    Painter* GetPainter() const { return painter_; }

private:
    // Every image still alive into its texture; a texture whose image is gone waits, as
    // before, for a new image at that address.
    void UploadAgain() {
        // Needs a painter; BeginFrame checks for one before calling. The handles stay the same, so
        // entries in the map need no change.
        for (auto& [address, texture] : images_) {
            if (const auto image = texture.image.lock()) {
                painter_->UpdateTexture(texture.handle, image->width, image->height,
                                        TextureFormat::Rgba8, image->rgba.data());
            }
        }
    }

    struct ImageTexture {
        // Weak, so the cache does not keep pixels alive after the last sprite lets go of them.
        std::weak_ptr<const SpriteImage> image;
        TextureHandle handle = 0;
    };
    // Not owned. The handles in images_ belong to this painter, which is why Draw makes a new
    // Textures for a different one.
    Painter* painter_;
    uint64_t generation_;
    std::unordered_map<const SpriteImage*, ImageTexture> images_;
    TextureHandle nextStandIn_ = 2;
};

UiSystem::UiSystem(Engine& engine)
    : engine_(engine),
      input_(engine.RequireSystem<input::Input>()),
      keyboard_(std::make_unique<KeyboardBackend>(input_)),
      mesh_(std::make_unique<MeshBuilder>(drawList_)) {
    // The scope stays open while the subscription below is made, so that it is made with the
    // engine's scheduler as the current one. The callback holds `this`, so the subscription must
    // not outlive the system.
    rx::Scheduler::CurrentScope scope(engine.GetScheduler());
    frameStep_ = rx::EveryFrame() | rx::Subscribe([this](uint64_t) { FrameStep(); });
}

// Defined here and not in the header because KeyboardBackend and Textures are complete types only
// in this file, and destroying their unique_ptrs needs that.
UiSystem::~UiSystem() = default;

void UiSystem::SetViewProjection(const Mat4& viewProjection) {
    // Until the first call, world canvases are not laid out and indicators are not drawn. The
    // matrix is kept, so a moving camera has to set it again.
    viewProjection_ = viewProjection;
    hasCamera_ = true;
}

float UiSystem::OverlayScaleFactor() const {
    return CanvasScaleFactor(overlay_, ScreenSize(), input_.PixelDensity());
}

void UiSystem::SetTextInputBackend(TextInputBackend* backend) {
    // The running edit is ended before the pointer changes, so that its end reaches the backend
    // that began it. Null brings the keyboard back. The backend is not owned and must stay alive
    // while it is installed.
    if (InputField* f = Editing()) {
        f->EndEdit();
    }
    backend_ = backend;
}

TextInputBackend& UiSystem::Backend() {
    return backend_ != nullptr ? *backend_ : static_cast<TextInputBackend&>(*keyboard_);
}

InputField* UiSystem::Editing() const {
    return editing_.Get();
}

// ---- registration ----

void UiSystem::RegisterCanvas(Canvas& canvas) {
    // Registering a canvas twice changes nothing. One that was unregistered and comes back gets a
    // higher order, and so draws above its equals in sort order.
    if (std::find(canvases_.begin(), canvases_.end(), &canvas) == canvases_.end()) {
        canvas.order_ = ++canvasCounter_;
        canvases_.push_back(&canvas);
    }
}
void UiSystem::UnregisterCanvas(Canvas& canvas) {
    std::erase(canvases_, &canvas);
}
void UiSystem::RegisterIndicator(OffscreenIndicator& indicator) {
    indicators_.push_back(&indicator);
}
void UiSystem::UnregisterIndicator(OffscreenIndicator& indicator) {
    std::erase(indicators_, &indicator);
}
void UiSystem::RegisterMarker(MinimapMarker& marker) {
    markers_.push_back(&marker);
}
void UiSystem::UnregisterMarker(MinimapMarker& marker) {
    std::erase(markers_, &marker);
}

// ---- layout ----

void UiSystem::Layout(bool forInput) {
    forInput_ = forInput;
    entries_.clear();
    graphics_.clear();
    using Item = CanvasItem;
    std::vector<Item>& world = worldCanvases_;
    std::vector<Item>& screen = screenCanvases_;
    world.clear();
    screen.clear();
    for (Canvas* c : canvases_) {
        if (c->def_.space == CanvasSpace::World) {
            // The last drawing layout found nothing here that takes the pointer, so HitTest would
            // pass over its entries anyway. An element that has become a target since is reached
            // after the next drawing layout.
            if (forInput && c->targetFree_) {
                continue;
            }
            // Without a camera the point is a placeholder: LayoutCanvas returns before it uses it.
            ScreenPoint at =
                hasCamera_
                    ? ProjectToScreen(viewProjection_, c->GetTransform().Position(), ScreenSize())
                    : ScreenPoint{};
            world.push_back({c, at});
        } else {
            screen.push_back({c, {}});
        }
    }
    // Sort order comes first, then depth, then registration. With equal sort orders, a canvas at
    // depth 10 comes before one at depth 4, which then covers it and is hit first. The
    // registration number is unique, so the result is the same each frame although std::sort is
    // not stable.
    std::sort(world.begin(), world.end(), [](const Item& a, const Item& b) {
        if (a.canvas->SortOrder() != b.canvas->SortOrder()) {
            return a.canvas->SortOrder() < b.canvas->SortOrder();
        }
        if (a.at.depth != b.at.depth) {
            return a.at.depth > b.at.depth;  // far ones first, so near ones draw on top
        }
        return a.canvas->order_ < b.canvas->order_;
    });
    std::sort(screen.begin(), screen.end(), [](const Item& a, const Item& b) {
        if (a.canvas->SortOrder() != b.canvas->SortOrder()) {
            return a.canvas->SortOrder() < b.canvas->SortOrder();
        }
        return a.canvas->order_ < b.canvas->order_;
    });
    for (const Item& item : world) {
        LayoutCanvas(item);
    }
    // Marks where screen canvases start. Fill draws the indicators at this point, above the world
    // and below the screen, and FillAhead searches from here.
    screenEntriesBegin_ = entries_.size();
    for (const Item& item : screen) {
        LayoutCanvas(item);
    }
}

void UiSystem::LayoutCanvas(const CanvasItem& item) {
    Canvas& canvas = *item.canvas;
    GameObject& root = canvas.GetGameObject();
    // Cleared up front, so a canvas that leaves early below (inactive, behind the camera, scaled
    // to nothing) reports an empty rectangle and not last frame's.
    canvas.screenRect_ = {};
    canvas.targetFree_ = false;  // until a full layout has walked it
    if (!root.ActiveInHierarchy()) {
        return;
    }
    const CanvasDef& def = canvas.def_;
    Vec2 screen = ScreenSize();
    float s = ScaleFactorOf(canvas);
    Rect units;
    Vec2 offset;
    if (def.space == CanvasSpace::Screen) {
        // A 1920 by 1080 screen at factor 2 is laid out as 960 by 540 units.
        units = {0, 0, screen.x / s, screen.y / s};
    } else {
        if (!hasCamera_) {
            return;
        }
        const ScreenPoint& p = item.at;  // projected for the sorting
        if (!p.inFront) {
            return;
        }
        // The x scale of the root serves both axes, so a world canvas keeps its proportions.
        s *= std::abs(root.GetTransform().LossyScale().x);
        // With a reference depth of 10, a canvas at depth 20 is drawn at half size. A reference
        // depth of 0 keeps the size the same at every distance.
        if (def.referenceDepth > 0) {
            s *= def.referenceDepth / p.depth;
        }
        if (s <= 0) {
            return;
        }
        units = {0, 0, def.worldSize.x, def.worldSize.y};
        Vec2 pivot{def.worldSize.x * def.worldPivot.x, def.worldSize.y * def.worldPivot.y};
        // Puts the pivot on the projected position. A 200 by 100 canvas with pivot (0.5, 1) at s =
        // 2 starts 200 pixels left of the point and 200 above it, so its bottom centre lies on the
        // point.
        offset = p.position - pivot * s;
    }
    canvas.scaleFactor_ = s;
    canvas.screenRect_ = {offset.x, offset.y, units.width * s, units.height * s};
    CanvasWalk walk{canvas};
    const size_t first = entries_.size();
    LayoutNode(walk, root, units, offset, {s, s}, Color::White(), def.space == CanvasSpace::World,
               true);
    // Only a drawing layout may set this. After an input layout it stays false, and the canvas
    // keeps being walked until the next drawing.
    canvas.targetFree_ =
        !forInput_ && std::none_of(entries_.begin() + static_cast<std::ptrdiff_t>(first),
                                   entries_.end(), [](const Entry& e) { return e.target; });
    // Records past the end of the walk are of elements no longer reached. Parts are appended in
    // record order, so the first stale record's partsBegin is where the stale parts begin.
    if (walk.next < canvas.records_.size()) {
        canvas.parts_.resize(canvas.records_[walk.next].partsBegin);
        canvas.records_.resize(walk.next);
    }
}

float UiSystem::ScaleFactorOf(Canvas& canvas) const {
    const CanvasDef& def = canvas.def_;
    const Vec2 screen = ScreenSize();
    const float density = input_.PixelDensity();
    Canvas::ScaleMemo& m = canvas.scaleMemo_;
    // The memo holds copies of what CanvasScaleFactor reads, so a changed def or screen is noticed
    // without being announced. A new input to that function has to be compared here too, or the
    // old factor would stay.
    if (!m.valid || m.scale != def.scale || m.referenceResolution != def.referenceResolution ||
        m.matchWidthOrHeight != def.matchWidthOrHeight || m.physicalScale != def.physicalScale ||
        m.screen != screen || m.pixelDensity != density) {
        m = {def.scale,
             def.referenceResolution,
             def.matchWidthOrHeight,
             def.physicalScale,
             screen,
             density,
             CanvasScaleFactor(def, screen, density),
             true};
    }
    return m.factor;
}

// Remembers what an element's components are, so later layouts skip the dynamic casts. Records
// follow walk order, and the first mismatch drops that record and those after it. If B goes
// inactive in A, B, C, D, then C meets B's record, the list is cut to A, and C and D are recorded
// again. Returned by value because the vector may grow while the children are walked.
detail::ElementRecord UiSystem::Record(CanvasWalk& walk, GameObject& object) {
    std::vector<detail::ElementRecord>& records = walk.canvas.records_;
    std::vector<detail::ElementPart>& parts = walk.canvas.parts_;
    const size_t index = walk.next++;
    const auto& components = object.Components();
    if (index < records.size()) {
        const detail::ElementRecord& r = records[index];
        // The id guards against a new object at a freed one's address, the count against added or
        // removed components.
        if (r.object == &object && r.id == object.Id() && r.componentCount == components.size()) {
            return r;
        }
        // Parts go first, since `r` refers into `records` and is gone after the second resize.
        parts.resize(r.partsBegin);
        records.resize(index);
    }
    detail::ElementRecord r{&object, object.Id(), components.size()};
    r.partsBegin = static_cast<uint32_t>(parts.size());
    for (const auto& owned : components) {
        Component* c = owned.get();
        // The first RectTransform and the first InputField of an object count; later ones are
        // ignored.
        if (r.rect == nullptr) {
            r.rect = dynamic_cast<RectTransform*>(c);
        }
        if (r.field == nullptr) {
            r.field = dynamic_cast<InputField*>(c);
        }
        r.canvas = r.canvas || dynamic_cast<Canvas*>(c) != nullptr;
        auto* button = dynamic_cast<Button*>(c);
        auto* graphic = dynamic_cast<Graphic*>(c);
        bool handler = dynamic_cast<PointerHandler*>(c) != nullptr;
        if (button != nullptr || graphic != nullptr || handler) {
            parts.push_back({c, button, graphic, handler});
        }
    }
    r.partsEnd = static_cast<uint32_t>(parts.size());
    records.push_back(r);
    return r;
}

void UiSystem::LayoutNode(CanvasWalk& walk, GameObject& object, const Rect& parentUnits,
                          Vec2 offset, Vec2 scale, Color tint, bool world, bool isRoot) {
    if (!object.ActiveInHierarchy()) {
        return;
    }
    // Recorded before the canvas check, so a nested canvas takes one place in its parent's records
    // while its children take none.
    const detail::ElementRecord record = Record(walk, object);
    if (!isRoot && record.canvas) {
        return;  // a canvas of its own lays itself out
    }
    RectTransform* rt = record.rect;
    Placement place = Place(object, rt, parentUnits, offset, scale, isRoot);
    if (world && !isRoot && object.GetTransform().LocalPosition() != Vec3::Zero()) {
        // In a world canvas, moving an element's scene object in the world moves it on
        // screen by as much as that movement projects to.
        GameObject* parent = ParentOf(object);
        ScreenPoint a =
            ProjectToScreen(viewProjection_, object.GetTransform().Position(), ScreenSize());
        ScreenPoint b =
            ProjectToScreen(viewProjection_, parent->GetTransform().Position(), ScreenSize());
        // The root is left out because its own projection already set the canvas offset. Changing
        // place.offset carries the children along. If either point is behind the camera its
        // projection is of no use, and the element keeps its flat place.
        if (a.inFront && b.inFront) {
            const Vec2 move = a.position - b.position;
            place.offset += move;
            place.screen.x += move.x;
            place.screen.y += move.y;
        }
    }
    const Rect& u = place.units;
    const Vec2 o = place.offset;
    const Vec2 s = place.scale;
    const Rect& screen = place.screen;
    const float ppu = place.pixelsPerUnit;

    Color t = tint;
    bool target = rt != nullptr && rt->raycastTarget_;
    const auto graphicsBegin = static_cast<uint32_t>(graphics_.size());
    for (uint32_t i = record.partsBegin; i < record.partsEnd; ++i) {
        const detail::ElementPart& part = walk.canvas.parts_[i];
        if (part.graphic != nullptr) {
            graphics_.push_back(part.graphic);  // whether enabled is asked when it is drawn
        }
        // A disabled component neither tints nor catches the pointer.
        if (!part.component->Enabled()) {
            continue;
        }
        if (part.button != nullptr) {
            // Multiplied into the tint handed to the children, so a pressed button colours its
            // label as well as its own graphics.
            t = t * part.button->StateTint();
        }
        if (part.graphic != nullptr && part.graphic->BlocksPointer()) {
            target = true;
        }
        if (part.handler) {
            target = true;
        }
    }
    if (rt != nullptr) {
        // Alpha multiplies down the tree: 0.5 inside 0.5 draws at 0.25. At 0 an element also stops
        // taking the pointer, see HitTest.
        t.a *= rt->alpha_;
        // Written in the input layout too, so handlers that ask for ScreenRect get this frame's
        // place.
        rt->screenRect_ = screen;
        rt->pixelsPerUnit_ = ppu;
    }
    // Added before the children, so these draw over their parent and are hit before it.
    entries_.push_back({&object, object.Id(), rt, screen, ppu, t, target, graphicsBegin,
                        static_cast<uint32_t>(graphics_.size()), record.field,
                        record.componentCount});
    Transform& tr = object.GetTransform();
    for (size_t i = 0; i < tr.ChildCount(); ++i) {
        LayoutNode(walk, tr.Child(i).GetGameObject(), u, o, s, t, world, false);
    }
}

// Maps units to pixels as offset + scale * units, with the local scale applied about the pivot.
// For units 100 to 200 with pivot 0.5, offset 0, scale 1 and local scale 2: the pivot is at 150,
// the new offset is 150 - 300 = -150, and the element spans 50 to 250, still centred on 150.
UiSystem::Placement UiSystem::Place(GameObject& object, const RectTransform* rt,
                                    const Rect& parentUnits, Vec2 offset, Vec2 scale, bool isRoot) {
    Placement p;
    p.units = (rt != nullptr && !isRoot) ? LayoutRect(parentUnits, rt->def_) : parentUnits;
    const Rect& u = p.units;
    Vec2 pivot = rt != nullptr ? rt->def_.pivot : Vec2{0.5f, 0.5f};
    Vec2 pu = u.PointAt(pivot);
    Vec2 pivotScreen{offset.x + scale.x * pu.x, offset.y + scale.y * pu.y};
    Vec2 s = scale;
    // The root keeps the scale it was given: LayoutCanvas has already put a world canvas's own
    // scale into it.
    if (!isRoot) {
        Vec3 ls = object.GetTransform().LocalScale();
        s = {scale.x * ls.x, scale.y * ls.y};
    }
    const Vec2 o{pivotScreen.x - s.x * pu.x, pivotScreen.y - s.y * pu.y};
    Vec2 p0{o.x + s.x * u.x, o.y + s.y * u.y};
    Vec2 p1{o.x + s.x * (u.x + u.width), o.y + s.y * (u.y + u.height)};
    p.offset = o;
    p.scale = s;
    // A negative local scale mirrors the element and swaps its corners; sorting them keeps width
    // and height from going negative, which Contains relies on.
    p.screen = Rect::FromMinMax({std::min(p0.x, p1.x), std::min(p0.y, p1.y)},
                                {std::max(p0.x, p1.x), std::max(p0.y, p1.y)});
    // One number for both axes: scales of 1 and 3 give 2.
    p.pixelsPerUnit = (std::abs(s.x) + std::abs(s.y)) * 0.5f;
    return p;
}

// ---- made ahead ----

void UiSystem::PrepareAhead(GameObject& element) {
    // An element asked for twice waits once.
    for (const Ref<GameObject>& r : ahead_) {
        if (r.Get() == &element) {
            return;
        }
    }
    ahead_.emplace_back(&element);
}

void UiSystem::FillAhead(DrawContext& ctx) {
    if (ahead_.empty()) {
        return;
    }
    // One context for the whole list, so the layouts allowed in a frame are shared among the
    // waiting elements.
    PrepareContext ahead{ctx.text, 1, kAheadLayoutsPerFrame};
    // True takes an element off the list, false keeps it for a later frame. PrepareNode's answer
    // decides for those that could be placed.
    std::erase_if(ahead_, [&](const Ref<GameObject>& ref) {
        GameObject* object = ref.Get();
        GameObject* parent = object != nullptr ? ParentOf(*object) : nullptr;
        if (parent == nullptr || object->ActiveInHierarchy()) {
            return true;  // gone, a canvas's root, or shown: its draw makes it
        }
        // The parent's place as this frame's layout found it, taken as a canvas of its own
        // whose units are its pixels' over its scale.
        const auto from = entries_.begin() + static_cast<std::ptrdiff_t>(screenEntriesBegin_);
        // Address and id must both match, so a new object at a reused address is not taken for the
        // parent.
        const auto at = std::find_if(from, entries_.end(), [&](const Entry& e) {
            return e.object == parent && e.id == parent->Id();
        });
        if (at == entries_.end() || at->pixelsPerUnit <= 0) {
            return false;  // not on a screen canvas this frame: it waits
        }
        const float k = at->pixelsPerUnit;
        // A parent 600 pixels wide at x = 300 with k = 2 becomes 300 units at 150; scale k and
        // offset 0 map it back to the same pixels.
        const Rect units{at->screen.x / k, at->screen.y / k, at->screen.width / k,
                         at->screen.height / k};
        return PrepareNode(ahead, *object, units, {0, 0}, {k, k});
    });
}

// Follows LayoutNode's placement without asking whether objects are active, because the element is
// still hidden. True means that everything below it is made.
bool UiSystem::PrepareNode(PrepareContext& ahead, GameObject& object, const Rect& parentUnits,
                           Vec2 offset, Vec2 scale) {
    auto* rt = object.GetComponent<RectTransform>();
    if (object.GetComponent<Canvas>() != nullptr) {
        return true;  // a canvas of its own is laid out by itself
    }
    const Placement place = Place(object, rt, parentUnits, offset, scale, false);
    bool made = true;
    // Shared by the whole walk, so it is set before this object's graphics; the children overwrite
    // it only after the loop.
    ahead.pixelsPerUnit = place.pixelsPerUnit;
    for (const auto& c : object.Components()) {
        if (auto* g = dynamic_cast<Graphic*>(c.get()); g != nullptr && g->Enabled()) {
            // Prepare stands left of the &&, so it runs even when an earlier graphic was not
            // finished. The children below are called the same way.
            made = g->Prepare(ahead, place.screen) && made;
        }
    }
    Transform& t = object.GetTransform();
    for (size_t i = 0; i < t.ChildCount(); ++i) {
        made = PrepareNode(ahead, t.Child(i).GetGameObject(), place.units, place.offset,
                           place.scale) &&
               made;
    }
    return made;
}

GameObject* UiSystem::HitTest(Vec2 screen) const {
    for (auto it = entries_.rbegin(); it != entries_.rend(); ++it) {
        // Last entry first, so the topmost element wins. A target without a handler is still
        // returned, and so blocks what lies under it.
        if (!it->target || it->tint.a <= 0 || !it->screen.Contains(screen)) {
            continue;
        }
        // A handler called earlier in the same dispatch may have destroyed or hidden the element
        // since the layout.
        if (GameObject* o = Live(*it); o != nullptr && o->ActiveInHierarchy()) {
            return o;
        }
    }
    return nullptr;
}

// ---- pointers ----

void UiSystem::FrameStep() {
    // Layout comes first, so touches meet elements where they are now. Fields are placed last, so
    // the backend sees edits that began or ended in this step.
    Layout(true);
    Dispatch();
    // What was typed in the frame editing began (with the tap) is not typed into the field.
    if (Editing() != nullptr && editBeganFrame_ != engine_.Time().frameCount) {
        Backend().Update(*this);
    }
    PlaceFields();
}

void UiSystem::Dispatch() {
    std::span<const input::Touch> touches = input_.Touches();
    double now = engine_.Time().time;
    // The input rescales the fingers that are down when the screen changes size; so do the
    // captures, or the next drag's delta would mix the two sizes.
    const Vec2 screen = ScreenSize();
    // The first dispatch has no earlier size to scale from. Later, a width going from 800 to 1600
    // turns a last x of 100 into 200.
    if (screen != dispatchedScreen_ && dispatchedScreen_.x > 0 && dispatchedScreen_.y > 0) {
        const Vec2 k{screen.x / dispatchedScreen_.x, screen.y / dispatchedScreen_.y};
        for (auto& [id, capture] : captures_) {
            capture.last = {capture.last.x * k.x, capture.last.y * k.y};
        }
    }
    dispatchedScreen_ = screen;
    for (const input::Touch& t : touches) {
        if (t.phase == input::TouchPhase::Began) {
            DispatchBegan(t);
            continue;
        }
        auto it = captures_.find(t.id);
        // The touch began where nothing handled it, or its capture was dropped; it is ignored
        // until it ends.
        if (it == captures_.end()) {
            continue;
        }
        GameObject* target = it->second.target.Get();
        // A capture keeps the object and not the handler, so the handler is looked up anew for
        // each event and may have been disabled or removed.
        PointerHandler* handler =
            target != nullptr && target->ActiveInHierarchy() ? FindHandler(*target) : nullptr;
        // The drag is dropped without OnPointerUp, and the rest of this touch goes to nobody.
        if (handler == nullptr) {
            captures_.erase(it);
            continue;
        }
        PointerEvent e{t.id, t.position, t.position - it->second.last, t.startPosition, now};
        if (t.phase == input::TouchPhase::Moved) {
            // Stored before the call, so nothing of the capture is touched once the handler has
            // run.
            it->second.last = t.position;
            handler->OnPointerDrag(e);
        } else if (t.phase == input::TouchPhase::Ended || t.phase == input::TouchPhase::Cancelled) {
            // The capture goes before the handler is called, since the handler may change what is
            // on screen. A cancelled touch reports inside as false, even over the target.
            captures_.erase(it);
            bool inside = false;
            if (t.phase == input::TouchPhase::Ended) {
                auto* rt = target->GetComponent<RectTransform>();
                // The target's own rectangle decides, even where a child covers it. Without a
                // rectangle, the target itself must be the topmost hit.
                inside = rt != nullptr ? rt->ScreenRect().Contains(t.position)
                                       : HitTest(t.position) == target;
            }
            handler->OnPointerUp(e, inside);
        }
    }
    // Fingers that are gone without an end (no frame was run for them) let go.
    std::erase_if(captures_, [&](const auto& kv) { return input_.FindTouch(kv.first) == nullptr; });
}

void UiSystem::DispatchBegan(const input::Touch& t) {
    GameObject* hit = HitTest(t.position);
    // Comes before the new handler runs, so the old edit is closed by the time another field can
    // begin one. A tap on empty space ends it too.
    if (InputField* field = Editing(); field != nullptr && hit != &field->GetGameObject()) {
        field->EndEdit();
    }
    if (hit == nullptr) {
        return;
    }
    PointerEvent e{t.id, t.position, {}, t.startPosition, engine_.Time().time};
    // Held as Refs because OnPointerDown runs before the events below and may destroy elements on
    // the path.
    std::vector<Ref<RectTransform>> path;
    GameObject* target = nullptr;
    PointerHandler* handler = nullptr;
    // Climbs to the first object with a handler, or to the canvas. For a label on a button in a
    // panel, the button handles the press, and the label's and button's rectangles announce it,
    // but not the panel's.
    for (GameObject* o = hit; o != nullptr; o = ParentOf(*o)) {
        if (auto* rt = o->GetComponent<RectTransform>()) {
            path.emplace_back(rt);
        }
        if ((handler = FindHandler(*o)) != nullptr) {
            target = o;
            break;
        }
        if (o->GetComponent<Canvas>() != nullptr) {
            break;
        }
    }
    if (handler != nullptr) {
        // Stored before the handler runs, so the press is already captured if the handler looks at
        // or changes the interface.
        captures_[t.id] = Capture{Ref<GameObject>(target), t.position};
        handler->OnPointerDown(e);
    }
    for (const Ref<RectTransform>& r : path) {
        if (RectTransform* rt = r.Get(); rt != nullptr && rt->IsActiveAndEnabled()) {
            rt->pointerDown_.OnNext(e);
        }
    }
}

// ---- text editing ----

void UiSystem::BeginEditing(InputField& field) {
    // The previous field is closed first, so the backend gets its EndEdit before the next
    // BeginEdit.
    if (InputField* current = Editing(); current != nullptr && current != &field) {
        EndEditing(*current);
    }
    editing_ = Ref<InputField>(field);
    field.editing_ = true;
    editBeganFrame_ = engine_.Time().frameCount;
    RectTransform* rt = field.GetComponent<RectTransform>();
    // The font size goes from units to pixels: 18 at 2 pixels a unit is 36. A field without a
    // rectangle counts as 1 pixel a unit.
    TextEditRequest request{field.fieldId_, field.text_, field.def_.characterLimit,
                            rt != nullptr ? rt->ScreenRect() : Rect{},
                            field.def_.fontSize * (rt != nullptr ? rt->PixelsPerUnit() : 1.0f)};
    // Called last, when editing_ is set, so a backend that reports through the sink at once is not
    // ignored.
    Backend().BeginEdit(request, *this);
}

void UiSystem::EndEditing(InputField& field) {
    if (Editing() != &field) {
        return;
    }
    // Cleared before the backend is told, so a FinishEdit coming back from inside EndEdit finds no
    // field and does not end it twice.
    editing_ = {};
    Backend().EndEdit(field.fieldId_);
    field.FinishEditing();
}

void UiSystem::SetEditText(uint32_t fieldId, std::string_view utf8) {
    // A late report for a field edited earlier fails the id check and is dropped.
    if (InputField* f = Editing(); f != nullptr && f->fieldId_ == fieldId) {
        f->EditText(utf8);
    }
}

void UiSystem::FinishEdit(uint32_t fieldId) {
    if (InputField* f = Editing(); f != nullptr && f->fieldId_ == fieldId) {
        EndEditing(*f);
    }
}

void UiSystem::BeginEditFromPlatform(uint32_t fieldId) {
    for (const Entry& e : entries_) {
        GameObject* o = Live(e);  // the platform calls between frames
        if (auto* f = o != nullptr ? o->GetComponent<InputField>() : nullptr;
            f != nullptr && f->fieldId_ == fieldId) {
            f->BeginEdit();
            return;
        }
    }
}

void UiSystem::PlaceFields() {
    fields_.clear();
    for (const Entry& e : entries_) {
        // Components added since the layout (by a pointer handler) are looked through again.
        InputField* f = e.object->Components().size() == e.componentCount
                            ? e.field
                            : e.object->GetComponent<InputField>();
        // Asked now and not at layout, since a pointer handler may have hidden or disabled the
        // field.
        if (f != nullptr && f->IsActiveAndEnabled()) {
            fields_.push_back({f->fieldId_, e.screen, f->editing_});
        }
    }
    // Sent even when the list is empty, so a backend learns that the last field has gone.
    Backend().PlaceFields(fields_);
}

// ---- drawing ----

void UiSystem::Fill(TextureSource& textures) {
    // Text laid out by the graphics and by FillAhead has to fall between BeginFrame and EndFrame.
    text_.BeginFrame();
    drawList_.Clear();
    MeshBuilder& mesh = *mesh_;
    mesh.SetTint(Color::White());
    DrawContext ctx{mesh, text_, textures, 1, engine_.Time().unscaledTime};
    // Runs one step past the last entry, so indicators are drawn even without screen entries: with
    // three world entries and no others, i = 3 draws them and then leaves.
    for (size_t i = 0; i <= entries_.size(); ++i) {
        if (i == screenEntriesBegin_) {
            FillIndicators(mesh);
        }
        if (i == entries_.size()) {
            break;
        }
        const Entry& e = entries_[i];
        mesh.SetTint(e.tint);
        ctx.pixelsPerUnit = e.pixelsPerUnit;
        for (uint32_t k = e.graphicsBegin; k < e.graphicsEnd; ++k) {
            if (Graphic* g = graphics_[k]; g->Enabled()) {
                g->Fill(ctx, e.screen);
            }
        }
    }
    FillAhead(ctx);
    text_.EndFrame();
}

void UiSystem::FillIndicators(MeshBuilder& mesh) {
    if (!hasCamera_ || indicators_.empty()) {
        return;
    }
    // The last world entry's tint is still set at this point.
    mesh.SetTint(Color::White());
    float k = OverlayScaleFactor();
    Vec2 screen = ScreenSize();
    // The area's bounds and the rectangles to keep off, once for every marker.
    const IndicatorFrame frame = ReadIndicatorFrame(engine_, screen);
    for (const OffscreenIndicator* ind : indicators_) {
        const OffscreenIndicatorDef& def = ind->Def();
        // Sizes are in overlay units and k turns them into pixels: size 40 at k = 2 gives a radius
        // of 40.
        float r = def.size * 0.5f * k;
        IndicatorPlacement p = PlaceOffscreenIndicator(
            frame, viewProjection_, ind->GetTransform().Position() + def.worldOffset, screen,
            def.margin * k, r * 1.6f, false);  // the disc and its arrow; drawn from the direction
        if (!p.visible) {
            continue;
        }
        Vec2 d = p.direction;
        // The direction turned by a quarter, used to spread the arrow's base.
        Vec2 n{-d.y, d.x};
        Vec2 c = p.position;
        Color color = ind->GetColor();
        Rect disc{c.x - r, c.y - r, 2 * r, 2 * r};
        // The shadow comes first and lies 3 units lower. Its alpha follows the marker's colour, so
        // both fade together.
        mesh.FillRoundedRect({disc.x, disc.y + 3 * k, disc.width, disc.height}, r,
                             Paint{.color = Color::Hex(0x000000, 0.30f * color.a)}, 8 * k);
        // The tip reaches 1.55 radii out, within the 1.6 asked for above. The base corners lie
        // about 0.83 radii from the centre, so the disc drawn next covers them and the arrow seems
        // to grow out of it.
        Vec2 arrow[3] = {c + d * (r * 1.55f), c + d * (r * 0.55f) + n * (r * 0.62f),
                         c + d * (r * 0.55f) - n * (r * 0.62f)};
        mesh.FillConvex(arrow, Paint{.color = color});
        mesh.FillRoundedRect(disc, r, Paint{.color = color});
        mesh.StrokeRoundedRect(disc, r, 3.5f * k,
                               Paint{.color = Color::Hex(0xffffff, 0.9f * color.a)});
        float dot = r * 0.32f;
        mesh.FillRoundedRect({c.x - dot, c.y - dot, 2 * dot, 2 * dot}, dot,
                             Paint{.color = Color::Hex(0xffffff, 0.9f * color.a)});
    }
}

void UiSystem::Draw(Painter& painter) {
    // Texture handles mean something only to the painter that made them, so another painter starts
    // with an empty cache.
    if (!textures_ || textures_->GetPainter() != &painter) {
        textures_ = std::make_unique<Textures>(&painter);
    }
    text_.SetPainter(&painter);
    // Must precede Fill, whose Resolve calls hand out cached handles without looking at their
    // contents.
    textures_->BeginFrame();
    Layout();
    Fill(*textures_);
    Vec2 screen = ScreenSize();
    painter.Draw(drawList_, static_cast<int>(std::lround(screen.x)),
                 static_cast<int>(std::lround(screen.y)));
}

const DrawList& UiSystem::BuildDrawList() {
    Textures standIn(nullptr);
    text_.SetPainter(nullptr);
    Layout();
    Fill(standIn);
    // Refers to the system's own list, which the next Draw or BuildDrawList overwrites.
    return drawList_;
}

}  // namespace arena::ui
