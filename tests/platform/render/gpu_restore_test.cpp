// A lost GPU context given back: the textures keep their handles, their owners upload their
// pixels again once (each label's run drawn again, each image given its pixels), and the frames
// go on meanwhile. The renderer is headless here, so only the owners' side runs; the GL objects
// themselves are made again by the same calls that made them at InitGpu.
#include <gtest/gtest.h>

#include <memory>

#include "platform/input/input.h"
#include "platform/render/ui_painter.h"
#include "platform/ui/ui.h"
#include "render_test_support.h"

namespace arena::render {
namespace {

class GpuRestoreTest : public testing::RenderFixture {
protected:
    GpuRestoreTest() : RenderFixture(1080, 1920) {
        engine.RequireSystem<input::Input>().SetScreen({1080, 1920});
        renderer.AddOverlay([this](ui::Painter& p, int, int) { ui.Draw(p); });
        canvas.AddComponent<ui::Canvas>(ui::CanvasDef{});
    }

    ui::Label& AddLabel(const std::string& text, float y) {
        GameObject& o = engine.CreateObject("Label", &canvas.GetTransform());
        o.AddComponent<ui::RectTransform>(ui::RectDef::At({0, 0}, {600, 80}, {20, y}));
        return o.AddComponent<ui::Label>(ui::LabelDef{.text = text});
    }

    void AddImage(std::shared_ptr<const ui::SpriteImage> image, float y) {
        GameObject& o = engine.CreateObject("Image", &canvas.GetTransform());
        o.AddComponent<ui::RectTransform>(ui::RectDef::At({0, 0}, {64, 64}, {700, y}));
        o.AddComponent<ui::Image>(ui::ImageDef{.sprite = ui::Sprite::FromImage(std::move(image))});
    }

    static std::shared_ptr<const ui::SpriteImage> Checker() {
        auto image = std::make_shared<ui::SpriteImage>();
        image->width = image->height = 2;
        image->rgba = {255, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 0, 0, 255};
        return image;
    }

    void Step(int frames = 1) {
        for (int i = 0; i < frames; ++i) {
            engine.Step(1.0 / 60);
        }
    }

    uint64_t Rasterizations() const { return ui.Text().Stats().rasterizations; }
    UiPainter& Painter() { return static_cast<UiPainter&>(renderer.Painter()); }

    ui::UiSystem& ui = engine.RequireSystem<ui::UiSystem>();
    GameObject& canvas = engine.CreateObject("Canvas");
};

TEST_F(GpuRestoreTest, EachLabelAndImageIsUploadedOnceMoreIntoTheTexturesItHad) {
    for (int i = 0; i < 4; ++i) {
        AddLabel("Label " + std::to_string(i), 20 + 100.0f * static_cast<float>(i));
    }
    AddImage(Checker(), 20);
    AddImage(Checker(), 120);
    Step();
    const uint64_t runs = Rasterizations();
    ASSERT_EQ(runs, 4u);
    const size_t textures = Painter().TextureCount();
    ASSERT_EQ(textures, 6u) << "four runs and two images";
    Step(3);
    ASSERT_EQ(Rasterizations(), runs) << "steady frames draw nothing";
    const uint64_t uploads = Painter().Uploads();

    renderer.LoseGpu();
    EXPECT_TRUE(renderer.GpuLost());
    const double lostAt = engine.Time().time;
    Step(10);
    EXPECT_GT(engine.Time().time, lostAt) << "the game goes on while the context is lost";
    EXPECT_EQ(Rasterizations(), runs) << "nothing of the cache is lost before the restore";

    renderer.RestoreGpu();
    EXPECT_FALSE(renderer.GpuLost());
    EXPECT_EQ(renderer.GpuRestores(), 1);
    Step();
    EXPECT_EQ(Rasterizations(), 2 * runs) << "each label's run drawn once more";
    EXPECT_EQ(Painter().Uploads(), uploads + 6) << "every texture given its pixels once";
    EXPECT_EQ(Painter().TextureCount(), textures) << "into the same handles";
    Step(5);
    EXPECT_EQ(Rasterizations(), 2 * runs) << "then nothing";
    EXPECT_EQ(Painter().Uploads(), uploads + 6);
}

TEST_F(GpuRestoreTest, TextsThatChangeWhileLostAreDrawnOnceTheirNewWayAfterTheRestore) {
    ui::Label& score = AddLabel("1", 20);
    AddLabel("Steady", 120);
    Step();
    const uint64_t runs = Rasterizations();
    renderer.LoseGpu();
    renderer.LoseGpu();  // a second report of the same loss changes nothing
    score.SetText("2");
    Step();
    EXPECT_EQ(Rasterizations(), runs + 1) << "the new text is drawn, kept for the GPU";
    renderer.RestoreGpu();
    Step(3);
    EXPECT_EQ(Rasterizations(), runs + 3) << "both runs drawn again after the restore, once";
    EXPECT_EQ(renderer.GpuRestores(), 1);
}

TEST_F(GpuRestoreTest, ARunNoLongerShownIsNotDrawnAgain) {
    ui::Label& gone = AddLabel("Gone soon", 20);
    AddLabel("Stays", 120);
    Step();
    const uint64_t runs = Rasterizations();
    gone.GetGameObject().SetActive(false);
    Step();
    renderer.LoseGpu();
    renderer.RestoreGpu();
    Step(3);
    EXPECT_EQ(Rasterizations(), runs + 1) << "only the run in use";
    // Shown again, it is drawn afresh: the restore left nothing stale of it.
    gone.GetGameObject().SetActive(true);
    Step();
    EXPECT_EQ(Rasterizations(), runs + 2);
}

}  // namespace
}  // namespace arena::render
