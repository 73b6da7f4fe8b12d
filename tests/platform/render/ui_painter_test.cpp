/*
 * Checks UI drawing on a headless renderer: textures get handles and sizes without a GPU, overlays
 * run in the order they were added on each step, and bad calls throw. An overlay receives the
 * painter and the surface size and may draw a DrawList, whose commands are counted in Stats.
 */
#include <gtest/gtest.h>

#include "platform/render/ui_painter.h"
#include "render_test_support.h"

namespace arena::render {
namespace {

class PainterTest : public testing::RenderFixture {};

TEST_F(PainterTest, HeadlessTexturesGetHandlesFromOneAndKeepTheirSize) {
    ui::Painter& painter = renderer.Painter();
    const uint8_t rgba[2 * 3 * 4] = {};
    const uint8_t alpha[5 * 1] = {};
    ui::TextureHandle a = painter.CreateTexture(2, 3, ui::TextureFormat::Rgba8, rgba);
    ui::TextureHandle b = painter.CreateTexture(5, 1, ui::TextureFormat::Alpha8, alpha);
    EXPECT_EQ(a, 1u);
    EXPECT_EQ(b, 2u);
    // The size getters are reached through the concrete type. A static_cast is not checked at run
    // time, so this relies on the renderer's painter being a UiPainter.
    auto& impl = static_cast<UiPainter&>(painter);
    EXPECT_EQ(impl.TextureWidth(a), 2);
    EXPECT_EQ(impl.TextureHeight(b), 1);
    // An update may change both size and format under the same handle. The temporary vector lives
    // until the call returns, and its 16 bytes are 4 x 4 at one byte per pixel.
    painter.UpdateTexture(a, 4, 4, ui::TextureFormat::Alpha8, std::vector<uint8_t>(16).data());
    EXPECT_EQ(impl.TextureWidth(a), 4);
}

TEST_F(PainterTest, OverlaysRunEveryFrameInOrderAfterTheScene) {
    std::vector<int> calls;
    ui::DrawList list;
    list.vertices.resize(3);
    list.indices = {0, 1, 2};
    // Handles start at 1, so texture 0 was never created; Draw accepts it all the same. Both
    // commands draw the same three indices and count separately.
    list.commands = {{0, 0, 3}, {0, 0, 3}};
    int first = renderer.AddOverlay([&](ui::Painter& p, int w, int h) {
        calls.push_back(1);
        EXPECT_EQ(w, 200);
        EXPECT_EQ(h, 100);
        p.Draw(list, w, h);
    });
    renderer.AddOverlay([&](ui::Painter&, int, int) { calls.push_back(2); });
    engine.Step(1.0 / 60);
    EXPECT_EQ(calls, (std::vector<int>{1, 2}));
    EXPECT_EQ(renderer.Stats().overlayCommands, 2);
    renderer.RemoveOverlay(first);
    engine.Step(1.0 / 60);
    EXPECT_EQ(calls, (std::vector<int>{1, 2, 2}));
    // The remaining overlay runs but draws nothing, so the count falls to 0.
    EXPECT_EQ(renderer.Stats().overlayCommands, 0);
}

TEST_F(PainterTest, MisuseFailsFast) {
    testing::AssertThrows guard;
    ui::Painter& painter = renderer.Painter();
    const uint8_t px[4] = {};
    EXPECT_THROW(painter.CreateTexture(0, 1, ui::TextureFormat::Rgba8, px), std::logic_error);
    EXPECT_THROW(painter.UpdateTexture(7, 1, 1, ui::TextureFormat::Rgba8, px), std::logic_error);
    ui::DrawList list;
    list.indices = {0, 0, 0};
    list.vertices.resize(1);
    list.commands = {{9, 0, 3}};
    EXPECT_THROW(painter.Draw(list, 10, 10), std::logic_error) << "unknown texture";
    // Texture 0 is accepted, so only the range can fail here: the command wants 6 indices and the
    // list has 3.
    list.commands = {{0, 0, 6}};
    EXPECT_THROW(painter.Draw(list, 10, 10), std::logic_error) << "past the index list";
}

TEST_F(PainterTest, ReadPixelsNeedsAGpu) {
    std::vector<uint8_t> px;
    int w = 0, h = 0;
    EXPECT_TRUE(renderer.Headless());
    EXPECT_FALSE(renderer.ReadPixels(px, w, h));
}

}  // namespace
}  // namespace arena::render
