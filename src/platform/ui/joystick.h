#pragma once

// The on-screen joystick of a phone game. It sits on a touch zone (its element's rectangle):
// where a thumb lands in the zone, the stick's background appears centred under it (moved in
// just enough to stay inside the zone) and the handle follows the thumb. The direction is the
// handle's offset from the centre over the stick's radius: y up, each component in -1..1, the
// length at most 1, zero inside the dead zone and whenever no thumb holds the stick. The
// background object is active only while held.

#include "platform/ui/element.h"

namespace arena::ui {

struct JoystickDef {
    float radius = 150;       // how far the handle travels, canvas units
    float handleRadius = 66;  // canvas units
    float deadZone = 0.08f;   // fraction of the radius that reads as zero
    float ringWidth = 8;      // canvas units
    Color backgroundColor = Color::Hex(0x0d1420, 0.32f);
    Color ringColor = Color::Hex(0xffffff, 0.75f);
    Color handleColor = Color::Hex(0xffffff, 0.92f);
};

// The direction for a thumb at `thumb` on a stick centred at `center` (screen pixels, y down).
Vec2 JoystickDirection(Vec2 center, Vec2 thumb, float radiusPixels, float deadZone);
// Where the stick's centre goes when a thumb lands at `touch` inside `zone` (pixels).
Vec2 JoystickCenter(const Rect& zone, Vec2 touch, float radiusPixels);

class Joystick : public Component, public PointerHandler {
public:
    explicit Joystick(const JoystickDef& def = {}) : def_(def) {}

    Vec2 Direction() const { return direction_; }
    bool IsHeld() const { return pointer_ != kNone; }
    // The background's scene object, shown only while held (the handle is its child).
    GameObject& Background() const;
    bool IsBackgroundActive() const { return Background().ActiveSelf(); }
    // Screen position of the stick's centre while held, in the pixels of the current layout.
    Vec2 CenterOnScreen() const;
    const JoystickDef& Def() const { return def_; }

    void OnPointerDown(const PointerEvent& e) override;
    void OnPointerDrag(const PointerEvent& e) override;
    void OnPointerUp(const PointerEvent& e, bool inside) override;

protected:
    void OnCreate() override;
    void OnDisable() override;

private:
    static constexpr int kNone = -1000000;
    float RadiusPixels() const;
    void Release();
    void PlaceHandle(Vec2 thumbPixels);

    JoystickDef def_;
    int pointer_ = kNone;
    Vec2 center_;  // canvas units from the zone's top-left corner
    Vec2 direction_;
    Ref<GameObject> background_;
    Ref<RectTransform> backgroundRect_;
    Ref<RectTransform> handleRect_;
};

}  // namespace arena::ui
