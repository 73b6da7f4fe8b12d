// UI toolkit: the per-frame cost of laying out a match's screen and filling its draw list (with
// its nameplates, and with off-screen indicators), and of its frame step (layout and hit testing of
// two fingers); the text service's work in a steady frame (none: no run is drawn again) and in a
// frame where ten numbers change.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "platform/input/input.h"
#include "platform/ui/ui.h"

namespace {

using namespace arena;
using namespace arena::ui;

GameObject& Element(Engine& e, GameObject& parent, const RectDef& rect) {
    GameObject& o = e.CreateObject("E", &parent.GetTransform());
    o.AddComponent<RectTransform>(rect);
    return o;
}

// A match's screen: leaderboard (five lines), dash button with its ring, joystick, minimap,
// and `plates` nameplates over cars spread in front of the camera, each with a level, a
// name, a flag and an experience bar.
std::vector<Label*> BuildMatchScreen(Engine& e, int plates) {
    std::vector<Label*> numbers;
    GameObject& hud = e.CreateObject("Hud");
    hud.AddComponent<Canvas>();
    GameObject& board = Element(e, hud, RectDef::At({0, 0}, {420, 360}, {30, 40}));
    board.AddComponent<Image>(ImageDef{.color = Color::Hex(0x0d1420, 0.6f), .cornerRadius = 24});
    for (int i = 0; i < 5; ++i) {
        Element(e, board, RectDef::Insets(24, 20 + 66.0f * i, 24, 290 - 66.0f * i))
            .AddComponent<Label>(LabelDef{
                .text = "Player " + std::to_string(i + 1), .fontSize = 40, .align = HAlign::Left});
    }
    GameObject& dash = Element(e, hud, RectDef::At({1, 1}, {230, 230}, {-70, -90}));
    dash.AddComponent<Image>(ImageDef{.cornerRadius = kFullyRound, .shadowColor = Color::Black()});
    dash.AddComponent<Button>();
    Element(e, dash, RectDef::Stretch(-16))
        .AddComponent<Image>(ImageDef{.cornerRadius = kFullyRound,
                                      .outlineWidth = 10,
                                      .fill = FillMethod::Radial,
                                      .fillAmount = 0.6f});
    Element(e, dash, RectDef::Stretch())
        .AddComponent<Label>(LabelDef{.text = "DASH", .fontSize = 50, .style = FontStyle::Bold});
    Element(e, hud, RectDef{{0, 0.45f}, {1, 1}, {0.5f, 0.5f}, {}, {}}).AddComponent<Joystick>();
    Element(e, hud, RectDef::At({1, 0}, {250, 250}, {-30, 40})).AddComponent<Minimap>();

    for (int i = 0; i < plates; ++i) {
        GameObject& car = e.CreateObject("Car");
        car.GetTransform().SetPosition(
            {static_cast<float>(i % 5) * 6 - 12, 0, 10 + static_cast<float>(i / 5) * 6});
        car.AddComponent<MinimapMarker>();
        GameObject& plate = e.CreateObject("Nameplate", &car.GetTransform());
        plate.GetTransform().SetLocalPosition({0, 2.4f, 0});
        plate.AddComponent<Canvas>(CanvasDef{.space = CanvasSpace::World, .worldSize = {380, 124}});
        Element(e, plate, RectDef::Stretch())
            .AddComponent<Image>(ImageDef{.color = Color::Hex(0x0d1420, 0.6f), .cornerRadius = 26});
        Element(e, plate, RectDef::At({0, 0}, {78, 52}, {18, 14}))
            .AddComponent<Image>(ImageDef{.cornerRadius = 8});
        Element(e, plate, RectDef::Insets(110, 8, 200, 50))
            .AddComponent<Label>(LabelDef{.text = "Racer " + std::to_string(i), .fontSize = 40});
        numbers.push_back(
            &Element(e, plate, RectDef::Insets(180, 8, 18, 50))
                 .AddComponent<Label>(LabelDef{
                     .text = "<size=24>LVL </size>7", .fontSize = 40, .style = FontStyle::Bold}));
        GameObject& track = Element(e, plate, RectDef::Insets(18, 84, 18, 16));
        track.AddComponent<Image>(ImageDef{.cornerRadius = kFullyRound});
        Element(e, track, RectDef::Stretch())
            .AddComponent<Image>(ImageDef{
                .cornerRadius = kFullyRound, .fill = FillMethod::Horizontal, .fillAmount = 0.4f});
    }
    numbers.push_back(&Element(e, hud, RectDef::At({0.5f, 0}, {300, 110}, {0, 40}))
                           .AddComponent<Label>(LabelDef{.text = "1:00",
                                                         .fontSize = 64,
                                                         .style = FontStyle::Bold,
                                                         .outlineColor = Color::Black(),
                                                         .outlineWidth = 4}));
    return numbers;
}

Mat4 Camera() {
    return Mat4::Perspective(50, 1080.0f / 1920.0f, 0.3f, 400) *
           Mat4::View({0, 18, -14}, Quat::LookRotation(Vec3{0, -18, 30}));
}

// Layout and draw-list fill of the screen with 20 nameplates, as Draw does every frame.
void BM_FillMatchScreen(benchmark::State& state) {
    Engine engine;
    engine.RequireSystem<input::Input>().SetScreen({1080, 1920}, 3);
    UiSystem& ui = engine.RequireSystem<UiSystem>();
    ui.SetViewProjection(Camera());
    BuildMatchScreen(engine, static_cast<int>(state.range(0)));
    size_t vertices = 0;
    for (auto _ : state) {
        vertices = ui.BuildDrawList().vertices.size();
        benchmark::DoNotOptimize(vertices);
    }
    state.counters["vertices"] = static_cast<double>(vertices);
}
BENCHMARK(BM_FillMatchScreen)->Arg(20)->Unit(benchmark::kMicrosecond);

// The draw list of `state.range(0)` off-screen indicators (cars on a ring around and above the
// camera, all out of its view) over the same screen, as a match with that many computer cars
// draws them.
void BM_FillIndicators(benchmark::State& state) {
    Engine engine;
    engine.RequireSystem<input::Input>().SetScreen({1080, 1920}, 3);
    UiSystem& ui = engine.RequireSystem<UiSystem>();
    ui.SetViewProjection(Camera());
    BuildMatchScreen(engine, 0);
    const auto count = static_cast<int>(state.range(0));
    for (int i = 0; i < count; ++i) {
        GameObject& car = engine.CreateObject("Car");
        const float angle = 6.2831853f * static_cast<float>(i) / static_cast<float>(count);
        car.GetTransform().SetPosition({120 * Cos(angle), 60, 120 * Sin(angle) - 14});
        car.AddComponent<OffscreenIndicator>(OffscreenIndicatorDef{
            .color = Color::Hex(0x2050ff + 0x0a0000u * static_cast<uint32_t>(i % 20))});
    }
    engine.Step(1.0 / 60);
    size_t vertices = 0;
    for (auto _ : state) {
        vertices = ui.BuildDrawList().vertices.size();
        benchmark::DoNotOptimize(vertices);
    }
    state.counters["vertices"] = static_cast<double>(vertices);
}
BENCHMARK(BM_FillIndicators)->Arg(50)->Arg(500)->Unit(benchmark::kMicrosecond);

// One engine frame of the same screen with two fingers down (the stick and the button):
// the frame step's layout, hit testing and dispatch.
void BM_FrameWithTwoFingers(benchmark::State& state) {
    Engine engine;
    auto& input = engine.RequireSystem<input::Input>();
    input.SetScreen({1080, 1920}, 3);
    UiSystem& ui = engine.RequireSystem<UiSystem>();
    ui.SetViewProjection(Camera());
    BuildMatchScreen(engine, 20);
    input.FeedTouchBegan(1, {300, 1500});
    input.FeedTouchBegan(2, {900, 1750});
    engine.Step(1.0 / 60);
    float x = 300;
    for (auto _ : state) {
        x = x > 400 ? 300 : x + 1;
        input.FeedTouchMoved(1, {x, 1500});
        engine.Step(1.0 / 60);
    }
}
BENCHMARK(BM_FrameWithTwoFingers)->Unit(benchmark::kMicrosecond);

// A steady frame of 50 nameplates, the leaderboard and a timer: layout and draw list, with
// every run found in the text cache. `rasterizations` counts runs drawn per frame (0).
void BM_TextSteadyFrame(benchmark::State& state) {
    Engine engine;
    engine.RequireSystem<input::Input>().SetScreen({1080, 1920}, 3);
    UiSystem& ui = engine.RequireSystem<UiSystem>();
    ui.SetViewProjection(Camera());
    BuildMatchScreen(engine, 50);
    engine.Step(1.0 / 60);
    ui.BuildDrawList();
    const uint64_t before = ui.Text().Stats().rasterizations;
    for (auto _ : state) {
        benchmark::DoNotOptimize(ui.BuildDrawList().vertices.size());
    }
    state.counters["rasterizations"] =
        benchmark::Counter(static_cast<double>(ui.Text().Stats().rasterizations - before),
                           benchmark::Counter::kAvgIterations);
    state.counters["images"] = static_cast<double>(ui.Text().Stats().entries);
}
BENCHMARK(BM_TextSteadyFrame)->Unit(benchmark::kMicrosecond);

// The same screen where ten numbers (nine levels and the outlined timer) change to ones never
// shown before: their layout on top of the frame (numbers are drawn from cached images of
// their characters, so `rasterizations` stays near 0).
void BM_TextTenNumbersChange(benchmark::State& state) {
    Engine engine;
    engine.RequireSystem<input::Input>().SetScreen({1080, 1920}, 3);
    UiSystem& ui = engine.RequireSystem<UiSystem>();
    ui.SetViewProjection(Camera());
    std::vector<Label*> numbers = BuildMatchScreen(engine, 50);
    engine.Step(1.0 / 60);
    ui.BuildDrawList();
    const uint64_t before = ui.Text().Stats().rasterizations;
    int value = 100;
    for (auto _ : state) {
        for (size_t i = 0; i < 9; ++i) {
            numbers[i * 5]->SetText("<size=24>LVL </size>" + std::to_string(value++));
        }
        numbers.back()->SetText(std::to_string(value / 60) + ":" + std::to_string(value % 60));
        benchmark::DoNotOptimize(ui.BuildDrawList().vertices.size());
    }
    state.counters["rasterizations"] =
        benchmark::Counter(static_cast<double>(ui.Text().Stats().rasterizations - before),
                           benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_TextTenNumbersChange)->Unit(benchmark::kMicrosecond);

}  // namespace
