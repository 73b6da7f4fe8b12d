/*
 * Turns one finger's presses and moves on a touch zone into a direction, and moves the stick's
 * images to match. A press claims the finger and fixes the centre, moves of that finger are
 * measured from it, and lifting it or disabling the component returns the stick to rest. The two
 * free functions hold the geometry and keep no state.
 */
#include "platform/ui/joystick.h"

#include <algorithm>

#include "platform/ui/image.h"

namespace arena::ui {

Vec2 JoystickDirection(Vec2 center, Vec2 thumb, float radiusPixels, float deadZone) {
    if (radiusPixels <= 0) {
        return {};
    }
    // Dividing cancels the unit, so centre, thumb and radius need only share one; PlaceHandle
    // passes zone units. An offset of (90, -120) over 150 gives (0.6, -0.8), then (0.6, 0.8) after
    // the flip.
    Vec2 v = (thumb - center) / radiusPixels;
    v.y = -v.y;  // screen y grows downwards; the stick's y is up
    float length = v.Length();
    // The rest of the range is not rescaled: with a dead zone of 0.08, a length of 0.07 reads as
    // zero and 0.10 stays 0.10.
    if (length < deadZone || length <= 0) {
        return {};
    }
    if (length > 1) {
        v = v / length;
    }
    return {Clamp(v.x, -1, 1), Clamp(v.y, -1, 1)};
}

Vec2 JoystickCenter(const Rect& zone, Vec2 touch, float radiusPixels) {
    auto axis = [&](float t, float lo, float size) {
        // In a zone narrower than the stick the clamp's lower bound would pass its upper one, so
        // the stick is centred instead: size 200 with radius 150 gives lo + 100.
        if (size < 2 * radiusPixels) {
            return lo + size * 0.5f;
        }
        return Clamp(t, lo + radiusPixels, lo + size - radiusPixels);
    };
    return {axis(touch.x, zone.x, zone.width), axis(touch.y, zone.y, zone.height)};
}

void Joystick::OnCreate() {
    float d = def_.radius * 2;
    GameObject& bg = GetEngine().CreateObject("JoystickBackground", &GetTransform());
    // Anchored at the zone's corner with its pivot in the middle, so that SetPosition(center_)
    // puts its middle on the centre.
    auto& bgRect =
        bg.AddComponent<RectTransform>(RectDef{{0, 0}, {0, 0}, {0.5f, 0.5f}, {}, {d, d}});
    bg.AddComponent<Image>(ImageDef{
        .color = def_.backgroundColor, .cornerRadius = kFullyRound, .raycastTarget = false});
    GameObject& ring = GetEngine().CreateObject("JoystickRing", &bg.GetTransform());
    ring.AddComponent<RectTransform>(RectDef::Stretch());
    ring.AddComponent<Image>(ImageDef{.color = def_.ringColor,
                                      .cornerRadius = kFullyRound,
                                      .outlineWidth = def_.ringWidth,
                                      .raycastTarget = false});
    float h = def_.handleRadius * 2;
    GameObject& handle = GetEngine().CreateObject("JoystickHandle", &bg.GetTransform());
    auto& handleRect = handle.AddComponent<RectTransform>(RectDef::At({0.5f, 0.5f}, {h, h}));
    handleRect.SetPivot({0.5f, 0.5f});
    handle.AddComponent<Image>(ImageDef{.color = def_.handleColor,
                                        .cornerRadius = kFullyRound,
                                        .raycastTarget = false,
                                        .shadowColor = Color::Hex(0x000000, 0.30f),
                                        .shadowOffset = {0, 6},
                                        .shadowBlur = 18});
    background_ = bg;
    backgroundRect_ = bgRect;
    handleRect_ = handleRect;
    bg.SetActive(false);
}

GameObject& Joystick::Background() const {
    GameObject* bg = background_.Get();
    ARENA_ASSERT(bg != nullptr, "the joystick's background is gone (created yet? destroyed?)");
    return *bg;
}

float Joystick::RadiusPixels() const {
    const RectTransform* rt = GetComponent<RectTransform>();
    return def_.radius * (rt != nullptr ? rt->PixelsPerUnit() : 1.0f);
}

void Joystick::OnPointerDown(const PointerEvent& e) {
    if (IsHeld() || !IsActiveAndEnabled()) {
        return;  // one thumb at a time; other fingers on the zone are ignored
    }
    RectTransform* rt = GetComponent<RectTransform>();
    ARENA_ASSERT(rt != nullptr, "a joystick needs a RectTransform on its object (its zone)");
    pointer_ = e.pointerId;
    // Kept in the zone's own units: the screen's pixels may change size while the thumb is
    // down (a lower drawing resolution), the zone's units do not.
    center_ = rt->ScreenToLocal(JoystickCenter(rt->ScreenRect(), e.position, RadiusPixels()));
    if (RectTransform* bg = backgroundRect_.Get()) {
        bg->SetPosition(center_);
    }
    Background().SetActive(true);
    // Must follow the setting of center_. The direction can be nonzero at once: a touch 40 units
    // from the left edge with radius 150 gets its centre at 150, so x starts near -0.73.
    PlaceHandle(e.position);
}

void Joystick::OnPointerDrag(const PointerEvent& e) {
    if (e.pointerId == pointer_) {
        PlaceHandle(e.position);
    }
}

void Joystick::OnPointerUp(const PointerEvent& e, bool /*inside*/) {
    if (e.pointerId == pointer_) {
        Release();
    }
}

// Without this a stick disabled under a thumb could stay held, and OnPointerDown would refuse the
// next one.
void Joystick::OnDisable() {
    Release();
}

Vec2 Joystick::CenterOnScreen() const {
    const RectTransform* rt = GetComponent<RectTransform>();
    if (rt == nullptr) {
        return center_;
    }
    return rt->LocalToScreen(center_);
}

void Joystick::PlaceHandle(Vec2 thumbPixels) {
    const RectTransform* rt = GetComponent<RectTransform>();
    const Vec2 thumb = rt != nullptr ? rt->ScreenToLocal(thumbPixels) : thumbPixels;
    const float r = def_.radius;
    direction_ = JoystickDirection(center_, thumb, r, def_.deadZone);
    if (RectTransform* handle = handleRect_.Get()) {
        // Unlike the direction, this offset keeps y down and ignores the dead zone, so the handle
        // shows even small moves.
        Vec2 v = r > 0 ? (thumb - center_) / r : Vec2{};
        if (v.SqrLength() > 1) {
            v = v.Normalized();
        }
        handle->SetPosition(v * def_.radius);
    }
}

void Joystick::Release() {
    pointer_ = kNone;
    direction_ = {};
    if (RectTransform* handle = handleRect_.Get()) {
        handle->SetPosition({});
    }
    // Read through the reference rather than Background(), which asserts when the object is gone.
    if (GameObject* bg = background_.Get()) {
        bg->SetActive(false);
    }
}

}  // namespace arena::ui
