#include "platform/ui/indicator.h"

#include <cmath>
#include <limits>

#include "platform/ui/ui_system.h"

namespace arena::ui {

IndicatorPlacement PlaceOffscreenIndicator(const Mat4& viewProjection, Vec3 target, Vec2 screen,
                                           float margin) {
    Vec4 clip = viewProjection.Multiply({target.x, target.y, target.z, 1});
    IndicatorPlacement out;
    if (clip.w > 1e-6f && std::abs(clip.x) <= clip.w && std::abs(clip.y) <= clip.w) {
        return out;  // on screen
    }
    // Dividing by |w| keeps the side a point behind the camera lies on.
    float w = std::abs(clip.w) > 1e-6f ? std::abs(clip.w) : 1.0f;
    Vec2 half = screen * 0.5f;
    Vec2 v{clip.x / w * half.x, -clip.y / w * half.y};
    if (v.SqrLength() < 1e-12f) {
        v = {0, 1};  // straight behind: point down
    }
    float hx = std::max(half.x - margin, 0.0f);
    float hy = std::max(half.y - margin, 0.0f);
    constexpr float kInf = std::numeric_limits<float>::infinity();
    float t = std::min(v.x != 0 ? hx / std::abs(v.x) : kInf, v.y != 0 ? hy / std::abs(v.y) : kInf);
    out.visible = true;
    out.position = half + v * t;
    out.direction = v.Normalized();
    out.angle = Atan2(out.direction.y, out.direction.x);
    return out;
}

void OffscreenIndicator::OnEnable() {
    GetEngine().RequireSystem<UiSystem>().RegisterIndicator(*this);
}

void OffscreenIndicator::OnDisable() {
    if (UiSystem* ui = GetEngine().GetSystem<UiSystem>()) {
        ui->UnregisterIndicator(*this);
    }
}

}  // namespace arena::ui
