/*
 * Draws a panel with a border, then a dot for each registered marker whose position falls inside
 * the mapped world rectangle. Markers enter the UiSystem's list when enabled and leave it when
 * disabled. Fill reads that list whenever it runs and places the dots through MapPoint.
 */
#include "platform/ui/minimap.h"

#include "platform/ui/mesh_builder.h"
#include "platform/ui/ui_system.h"

namespace arena::ui {

Vec2 Minimap::MapPoint(Vec3 world) const {
    Vec2 h = def_.worldHalfSize;
    // With centre 0 and half size 50, x = 25 gives 25 / 100 + 0.5 = 0.75, while z = 25 gives 0.25
    // because screen y grows downwards. A zero half size yields the middle, not a division by
    // zero.
    return {h.x > 0 ? (world.x - def_.worldCenter.x) / (2 * h.x) + 0.5f : 0.5f,
            h.y > 0 ? 0.5f - (world.z - def_.worldCenter.y) / (2 * h.y) : 0.5f};
}

void Minimap::Fill(DrawContext& ctx, const Rect& r) {
    float k = ctx.pixelsPerUnit;
    float radius = def_.cornerRadius * k;
    MeshBuilder& mesh = ctx.mesh;
    mesh.FillRoundedRect(r, radius, Paint{.color = GetColor()});
    mesh.StrokeRoundedRect(r, radius, 3 * k, Paint{.color = def_.border});
    UiSystem* ui = GetEngine().GetSystem<UiSystem>();
    if (ui == nullptr) {
        return;
    }
    float inset = radius * 0.3f;
    // Ordinary markers go first and onTop ones second, so the latter cover the former.
    for (int pass = 0; pass < 2; ++pass) {
        for (const MinimapMarker* m : ui->Markers()) {
            if (m->Def().onTop != (pass == 1)) {
                continue;
            }
            Vec2 f = MapPoint(m->GetTransform().Position());
            if (f.x < 0 || f.x > 1 || f.y < 0 || f.y > 1) {
                continue;
            }
            Vec2 p{r.x + inset + f.x * (r.width - 2 * inset),
                   r.y + inset + f.y * (r.height - 2 * inset)};
            float d = def_.markerSize * m->Def().scale * k;
            Rect dot{p.x - d * 0.5f, p.y - d * 0.5f, d, d};
            mesh.FillRoundedRect({dot.x - k, dot.y - k, dot.width + 2 * k, dot.height + 2 * k},
                                 1e6f, Paint{.color = Color::Hex(0x000000, 0.5f)});
            mesh.FillRoundedRect(dot, 1e6f, Paint{.color = m->GetColor()});
        }
    }
}

void MinimapMarker::OnEnable() {
    GetEngine().RequireSystem<UiSystem>().RegisterMarker(*this);
}

void MinimapMarker::OnDisable() {
    if (UiSystem* ui = GetEngine().GetSystem<UiSystem>()) {
        ui->UnregisterMarker(*this);
    }
}

}  // namespace arena::ui
