/*
 * Computes canvas scale and world-to-screen projection, and keeps a canvas registered with the UI
 * system only while it is enabled.
 */
#include "platform/ui/canvas.h"

#include <cmath>

#include "platform/ui/ui_system.h"

namespace arena::ui {

float CanvasScaleFactor(const CanvasDef& def, Vec2 screen, float pixelDensity) {
    if (def.scale == CanvasScale::ConstantPhysicalSize) {
        return pixelDensity * def.physicalScale;
    }
    ARENA_ASSERT(def.referenceResolution.x > 0 && def.referenceResolution.y > 0,
                 "a canvas needs a positive reference resolution");
    // Blending logarithms makes doubling and halving cancel out: a 2160 x 960 screen against 1080
    // x 1920 gives 1 and -1, so a match of 0.5 yields scale 1.
    float logW = Log2(screen.x / def.referenceResolution.x);
    float logH = Log2(screen.y / def.referenceResolution.y);
    return Exp2(LerpF(logW, logH, Clamp01(def.matchWidthOrHeight)));
}

ScreenPoint ProjectToScreen(const Mat4& viewProjection, Vec3 world, Vec2 screen) {
    Vec4 clip = viewProjection.Multiply({world.x, world.y, world.z, 1});
    ScreenPoint p;
    p.depth = clip.w;
    // Guards the divisions by w below; inFront stays false.
    if (clip.w <= 1e-6f) {
        return p;
    }
    p.inFront = true;
    p.position = {(clip.x / clip.w + 1) * 0.5f * screen.x, (1 - clip.y / clip.w) * 0.5f * screen.y};
    return p;
}

void Canvas::OnEnable() {
    GetEngine().RequireSystem<UiSystem>().RegisterCanvas(*this);
}

void Canvas::OnDisable() {
    // The null check lets a canvas be disabled when no UI system exists.
    if (UiSystem* ui = GetEngine().GetSystem<UiSystem>()) {
        ui->UnregisterCanvas(*this);
    }
}

}  // namespace arena::ui
