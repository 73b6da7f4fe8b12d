#pragma once

// Images: a sprite (or plain colour) on the element's rectangle, optionally with rounded
// corners, an outline instead of a fill, a soft drop shadow, and a fill amount that shows
// only part of it (a bar or a radial gauge).

#include <cmath>

#include "platform/ui/element.h"

namespace arena::ui {

// A corner radius that makes the shorter side fully round (a pill, or a circle on a square).
inline constexpr float kFullyRound = 1e6f;

enum class FillMethod : uint8_t { None, Horizontal, Vertical, Radial };
// Horizontal: Start = from the left; Vertical: Start = from the bottom; Radial: Start = from
// the top, clockwise. End reverses each.
enum class FillOrigin : uint8_t { Start, End };

struct ImageDef {
    Sprite sprite;  // empty: plain colour
    Color color = Color::White();
    float cornerRadius = 0;  // canvas units
    float outlineWidth = 0;  // > 0: only a band this wide inside the edge, canvas units
    FillMethod fill = FillMethod::None;
    FillOrigin fillOrigin = FillOrigin::Start;
    float fillAmount = 1;         // clamped to 0..1
    bool preserveAspect = false;  // fit the sprite's aspect inside the rectangle
    bool raycastTarget = true;
    Color shadowColor = Color::Clear();  // a soft shadow under the image when not clear
    Vec2 shadowOffset{0, 6};             // canvas units
    float shadowBlur = 14;               // canvas units
};

class Image : public Graphic {
public:
    explicit Image(const ImageDef& def = {});

    const Sprite& GetSprite() const { return def_.sprite; }
    void SetSprite(const Sprite& sprite) { def_.sprite = sprite; }
    float FillAmount() const { return def_.fillAmount; }
    // Clamped to 0..1 (NaN reads as 0).
    void SetFillAmount(float amount) { def_.fillAmount = ClampFill(amount); }
    FillMethod GetFillMethod() const { return def_.fill; }
    void SetFill(FillMethod method, FillOrigin origin = FillOrigin::Start) {
        def_.fill = method;
        def_.fillOrigin = origin;
    }
    float CornerRadius() const { return def_.cornerRadius; }
    void SetCornerRadius(float radius) { def_.cornerRadius = radius; }
    void SetOutline(float width) { def_.outlineWidth = width; }
    void SetShadow(Color color, Vec2 offset = {0, 6}, float blur = 14) {
        def_.shadowColor = color;
        def_.shadowOffset = offset;
        def_.shadowBlur = blur;
    }

    static float ClampFill(float amount) { return std::isnan(amount) ? 0.0f : Clamp01(amount); }
    bool BlocksPointer() const override { return def_.raycastTarget; }
    void SetRaycastTarget(bool on) { def_.raycastTarget = on; }

protected:
    void Fill(DrawContext& ctx, const Rect& screenRect) override;

private:
    ImageDef def_;
};

}  // namespace arena::ui
