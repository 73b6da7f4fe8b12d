// A steady frame of the UI allocates nothing: this file replaces the global operator new of the
// test binary with one that counts while a section is being measured.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/base/counting_allocator.h"
#include "ui_fixture.h"

namespace arena::ui {
namespace {

// A painter that hands out texture handles and counts what it is asked to do.
class CountingPainter final : public Painter {
public:
    TextureHandle CreateTexture(int, int, TextureFormat, const uint8_t*) override {
        ++uploads;
        return ++lastTexture;
    }
    void UpdateTexture(TextureHandle, int, int, TextureFormat, const uint8_t*) override {
        ++uploads;
    }
    void Draw(const DrawList& list, int, int) override { commands += list.commands.size(); }

    TextureHandle lastTexture = 0;
    int uploads = 0;
    size_t commands = 0;
};

class NoAllocationTest : public testing::UiTest {
protected:
    // A match's screen: a leaderboard of long names, a wrapped hint, a name cut with an
    // ellipsis, an outlined timer, a button, a stick, a minimap, a text field, and `plates`
    // world-canvas nameplates over cars in front of the camera (level in markup, a name longer
    // than a short string holds, a flag picture, an experience bar), some of them with
    // off-screen indicators.
    void BuildMatchScreen(int plates) {
        GameObject& hud = MakeCanvas();
        GameObject& board = MakeElement(hud, RectDef::At({0, 0}, {420, 360}, {30, 40}));
        board.AddComponent<Image>(
            ImageDef{.color = Color::Hex(0x0d1420, 0.6f), .cornerRadius = 24});
        for (int i = 0; i < 5; ++i) {
            MakeElement(board, RectDef::Insets(24, 20 + 66.0f * i, 24, 290 - 66.0f * i))
                .AddComponent<Label>(LabelDef{.text = "<size=30>" + std::to_string(i + 1) +
                                                      ".</size> Player with a long name",
                                              .fontSize = 40,
                                              .align = HAlign::Left});
        }
        MakeElement(hud, RectDef::At({0.5f, 0.5f}, {500, 200}))
            .AddComponent<Label>(
                LabelDef{.text = "Collect gears to level up and dash into the cars around you",
                         .fontSize = 36,
                         .wrap = true,
                         .shadowColor = Color::Hex(0x000000, 0.5f)});
        MakeElement(hud, RectDef::At({0.5f, 0}, {300, 110}, {0, 40}))
            .AddComponent<Label>(LabelDef{.text = "1:00",
                                          .fontSize = 64,
                                          .style = FontStyle::Bold,
                                          .outlineColor = Color::Black(),
                                          .outlineWidth = 4});
        GameObject& dash = MakeElement(hud, RectDef::At({1, 1}, {230, 230}, {-70, -90}));
        dash.AddComponent<Image>(
            ImageDef{.cornerRadius = kFullyRound, .shadowColor = Color::Black()});
        dash.AddComponent<Button>();
        MakeElement(dash, RectDef::Stretch(-16))
            .AddComponent<Image>(ImageDef{.cornerRadius = kFullyRound,
                                          .outlineWidth = 10,
                                          .fill = FillMethod::Radial,
                                          .fillAmount = 0.6f});
        MakeElement(dash, RectDef::Stretch())
            .AddComponent<Label>(
                LabelDef{.text = "DASH", .fontSize = 50, .style = FontStyle::Bold});
        MakeElement(hud, RectDef{{0, 0.45f}, {1, 1}, {0.5f, 0.5f}, {}, {}})
            .AddComponent<Joystick>();
        MakeElement(hud, RectDef::At({1, 0}, {250, 250}, {-30, 40})).AddComponent<Minimap>();
        MakeElement(hud, RectDef::At({0, 1}, {600, 100}, {30, -400}))
            .AddComponent<InputField>(
                InputFieldDef{.text = "A name typed by the player, longer than the field"});

        auto flag = std::make_shared<SpriteImage>();
        flag->width = 4;
        flag->height = 3;
        flag->rgba.assign(4 * 3 * 4, 200);
        for (int i = 0; i < plates; ++i) {
            GameObject& car = engine.CreateObject("Car");
            car.GetTransform().SetPosition(
                {static_cast<float>(i % 5) * 6 - 12, 0, 10 + static_cast<float>(i / 5) * 6});
            car.AddComponent<MinimapMarker>();
            if (i % 4 == 0) {
                car.AddComponent<OffscreenIndicator>();
            }
            GameObject& plate = engine.CreateObject("Nameplate", &car.GetTransform());
            plate.GetTransform().SetLocalPosition({0, 2.4f, 0});
            plate.AddComponent<Canvas>(
                CanvasDef{.space = CanvasSpace::World, .worldSize = {380, 124}});
            MakeElement(plate, RectDef::Stretch())
                .AddComponent<Image>(
                    ImageDef{.color = Color::Hex(0x0d1420, 0.6f), .cornerRadius = 26});
            MakeElement(plate, RectDef::At({0, 0}, {78, 52}, {18, 14}))
                .AddComponent<Image>(
                    ImageDef{.sprite = Sprite::FromImage(flag), .cornerRadius = 8});
            Label& name = MakeElement(plate, RectDef::Insets(110, 8, 120, 50))
                              .AddComponent<Label>(LabelDef{});
            name.SetPlainText("Computer racer number " + std::to_string(i));
            names.push_back(&name);
            MakeElement(plate, RectDef::Insets(260, 8, 18, 50))
                .AddComponent<Label>(
                    LabelDef{.text = "<size=24>LVL </size>" + std::to_string(i % 9 + 1),
                             .fontSize = 40,
                             .style = FontStyle::Bold,
                             .outlineColor = Color::Black(),
                             .outlineWidth = 2});
            GameObject& track = MakeElement(plate, RectDef::Insets(18, 84, 18, 16));
            track.AddComponent<Image>(ImageDef{.cornerRadius = kFullyRound});
            MakeElement(track, RectDef::Stretch())
                .AddComponent<Image>(ImageDef{.cornerRadius = kFullyRound,
                                              .fill = FillMethod::Horizontal,
                                              .fillAmount = 0.4f});
        }
    }

    // The camera of frame `frame`: it sways a little (the nameplates zoom within the range
    // their layouts are kept for), as a chasing camera does.
    static Mat4 CameraAt(int frame) {
        const float sway = 0.3f * static_cast<float>(frame % 20 - 10) / 10.0f;
        return Mat4::Perspective(50, 1080.0f / 1920.0f, 0.3f, 400) *
               Mat4::View({sway, 18, -14 + sway}, Quat::LookRotation(Vec3{0, -18, 30}));
    }

    // One frame as the app runs it: the engine's step (layout, pointers), then the draw.
    void Frame(int frame) {
        Step();
        ui.SetViewProjection(CameraAt(frame));
        ui.Draw(painter);
    }

    CountingPainter painter;
    std::vector<Label*> names;  // of the nameplates
};

TEST(NoAllocationCounter, SeesAllocations) {
    EXPECT_GE(AllocationsDuring([] { std::vector<int> v(100); }), 1u);
}

TEST_F(NoAllocationTest, SteadyFramesOfAMatchScreenWithManyLabels) {
    BuildMatchScreen(50);
    // A finger holds the stick pushed to one side (the input module queues the events of a
    // moving finger in a list of its own, which is not measured here).
    input.FeedTouchBegan(1, {300, 1500});
    Step();
    input.FeedTouchMoved(1, {360, 1460});
    for (int i = 0; i < 30; ++i) {
        Frame(i);
    }
    const TextStats warm = ui.Text().Stats();
    const int uploads = painter.uploads;
    painter.commands = 0;
    EXPECT_EQ(AllocationsDuring([&] {
                  for (int i = 30; i < 90; ++i) {
                      Frame(i);
                  }
              }),
              0u);
    // The frames drew the whole screen, and from the text cache alone.
    EXPECT_GT(painter.commands, 60u * 5);
    EXPECT_GT(warm.entries, 20u);
    EXPECT_EQ(ui.Text().Stats().rasterizations, warm.rasterizations);
    EXPECT_EQ(ui.Text().Stats().layouts, warm.layouts);
    EXPECT_EQ(painter.uploads, uploads);
    int cut = 0;
    for (const Label* name : names) {
        cut += name->LastLayout().cut ? 1 : 0;
    }
    EXPECT_GT(cut, 0) << "long names end in an ellipsis";
}

}  // namespace
}  // namespace arena::ui
