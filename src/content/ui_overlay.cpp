/*
 * Requires the UI system and the renderer, then registers a callback that looks both up again on
 * each draw.
 */
#include "content/ui_overlay.h"

#include "platform/render/renderer.h"
#include "platform/ui/ui_system.h"

namespace arena::content {

UiOverlay::UiOverlay(Engine& engine) {
    engine.RequireSystem<ui::UiSystem>();
    engine.RequireSystem<render::Renderer>().AddOverlay(
        [&engine](ui::Painter& painter, int /*width*/, int /*height*/) {
            auto* ui = engine.GetSystem<ui::UiSystem>();
            auto* renderer = engine.GetSystem<render::Renderer>();
            if (ui == nullptr || renderer == nullptr) {
                return;
            }
            // Set before Draw so the UI is drawn with the current view; without a main camera it
            // is still drawn.
            if (render::Camera* camera = renderer->MainCamera()) {
                ui->SetViewProjection(camera->ViewProjection());
            }
            ui->Draw(painter);
        });
}

}  // namespace arena::content
