#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/input/input.h"
#include "platform/render/camera.h"
#include "platform/render/particle_system.h"
#include "platform/rx/rx.h"
#include "platform/ui/ui.h"
#include "render_test_support.h"

namespace arena::render {
namespace {

constexpr double kFrame = 1.0 / 60.0;

// The ribbon of one trail as the renderer lays it out, written plainly from the trail's public
// state: point by point, each side from the neighbours, a quad per gap.
std::vector<float> ExpectedRibbon(const TrailRenderer& trail, Vec3 eye, double now) {
    std::vector<float> out;
    const TrailDef& td = trail.Def();
    const size_t laid = trail.PointCount();
    const bool head = td.emitting && trail.IsActiveAndEnabled();
    const size_t n = laid + (head ? 1 : 0);
    if (n < 2 || td.time <= 0) {
        return out;
    }
    auto pointAt = [&](size_t i, float& age) {
        if (i < laid) {
            age = static_cast<float>(now - trail.Point(i).time);
            return trail.Point(i).position;
        }
        age = 0;
        return trail.GetTransform().Position();
    };
    const float lift = td.alignment == TrailAlignment::Flat ? 0.02f : 0.0f;
    Vec3 prevLeft{}, prevRight{};
    uint32_t prevColor = 0;
    for (size_t i = 0; i < n; ++i) {
        float age, unused;
        Vec3 p = pointAt(i, age);
        Vec3 dir = i + 1 < n ? pointAt(i + 1, unused) - p : p - pointAt(i - 1, unused);
        Vec3 side =
            td.alignment == TrailAlignment::Flat ? Vec3{dir.z, 0, -dir.x} : Cross(dir, eye - p);
        side = side.Normalized();
        float t = Clamp01(age / td.time);
        float halfWidth = 0.5f * LerpF(td.startWidth, td.endWidth, t);
        uint32_t color = PackRgba8(LerpColor(td.startColor, td.endColor, t));
        Vec3 left = p - side * halfWidth + Vec3{0, lift, 0};
        Vec3 right = p + side * halfWidth + Vec3{0, lift, 0};
        if (i > 0) {
            const Vec3 quad[6] = {prevLeft, prevRight, right, prevLeft, right, left};
            const uint32_t colors[6] = {prevColor, prevColor, color, prevColor, color, color};
            for (int k = 0; k < 6; ++k) {
                float packed;
                std::memcpy(&packed, &colors[k], sizeof packed);
                out.insert(out.end(), {quad[k].x, quad[k].y, quad[k].z, packed});
            }
        }
        prevLeft = left;
        prevRight = right;
        prevColor = color;
    }
    return out;
}

// Bit for bit: the same floats, in the same order.
void ExpectSameFloats(const std::vector<float>& got, const std::vector<float>& want) {
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < got.size(); ++i) {
        uint32_t a, b;
        std::memcpy(&a, &got[i], sizeof a);
        std::memcpy(&b, &want[i], sizeof b);
        ASSERT_EQ(a, b) << "float " << i << ": " << got[i] << " vs " << want[i];
    }
}

class TrailGeometryTest : public testing::RenderFixture {
protected:
    TrailRenderer& Make(const TrailDef& def) {
        GameObject& o = engine.CreateObject("Wheel");
        return o.AddComponent<TrailRenderer>(def);
    }
    // Drives the trail's object along a wavy path, one frame a point.
    void Drive(TrailRenderer& t, int frames, Vec3 from, float stride) {
        for (int i = 0; i < frames; ++i) {
            const float s = static_cast<float>(i);
            t.GetTransform().SetPosition(from + Vec3{s * stride, 0.1f * s, std::sin(s) * stride});
            engine.Step(kFrame);
        }
    }
};

TEST_F(TrailGeometryTest, RibbonsAreLaidAsBeforeBitForBit) {
    struct Case {
        std::string name;
        TrailDef def;
        int frames;
        bool emittingAtEnd;
        bool standStill;  // the head on its last laid point: a zero-length last gap
    };
    const Color warm = Color::Hex(0xff8040, 0.9f);
    const Color cold = Color::Hex(0x2040ff, 0.1f);
    const std::vector<Case> cases = {
        {"view", {.time = 10, .startWidth = 0.4f, .endWidth = 0.1f}, 12, true, false},
        {"flat",
         {.time = 10, .startColor = warm, .endColor = cold, .alignment = TrailAlignment::Flat},
         12,
         true,
         false},
        // More points than the ring holds: the ring has wrapped past its end.
        {"wrapped ring", {.time = 10, .maxPoints = 5}, 13, true, false},
        // Points old enough that the ribbon narrows and fades along its length.
        {"ageing", {.time = 0.15f, .startWidth = 0.5f, .endWidth = 0.0f}, 20, true, false},
        {"not emitting: no head", {.time = 10}, 8, false, false},
        {"head on the last point", {.time = 10, .minVertexDistance = 0.0f}, 6, true, true},
    };
    MakeCamera({0, 30, -20}, Vec3{0, -1, 1}.Normalized());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TrailRenderer& t = Make(c.def);
        Drive(t, c.frames, {-3, 0, 0}, 0.6f);
        t.SetEmitting(c.emittingAtEnd);
        if (!c.standStill) {
            t.GetTransform().SetPosition(t.GetTransform().Position() + Vec3{0.25f, 0, 0.1f});
        }
        engine.Step(kFrame);
        const Camera* camera = renderer.MainCamera();
        ASSERT_NE(camera, nullptr);
        const std::vector<float> want =
            ExpectedRibbon(t, camera->GetTransform().Position(), engine.Time().time);
        ASSERT_FALSE(want.empty());
        ExpectSameFloats(renderer.TrailVertices(), want);
        EXPECT_EQ(renderer.Stats().trailSegments, static_cast<int>(want.size() / 24));
        engine.Destroy(t.GetGameObject());
        engine.Step(kFrame);
    }
}

TEST_F(TrailGeometryTest, OnlyRibbonsWhollyOutOfViewAreLeftOut) {
    // Looking down the z axis from the origin: z < 0 is behind the camera.
    MakeCamera({0, 1, 0}, Vec3::Forward());
    TrailRenderer& behind = Make({.time = 10});
    Drive(behind, 6, {0, 1, -30}, 0.5f);
    engine.Step(kFrame);
    EXPECT_TRUE(renderer.TrailVertices().empty());
    EXPECT_EQ(renderer.Stats().trailSegments, 0);
    EXPECT_GE(behind.PointCount(), 6u) << "a trail out of view still lays its points";

    // Mostly behind the camera, its end in view: drawn whole.
    TrailRenderer& across = Make({.time = 10, .minVertexDistance = 0.5f});
    for (int i = 0; i < 12; ++i) {
        across.GetTransform().SetPosition({0.2f, 1, -30.0f + 3.0f * static_cast<float>(i)});
        engine.Step(kFrame);
    }
    const std::vector<float> want = ExpectedRibbon(
        across, renderer.MainCamera()->GetTransform().Position(), engine.Time().time);
    ExpectSameFloats(renderer.TrailVertices(), want);
}

TEST_F(TrailGeometryTest, PreloadedMeshesAreHeldForTheGpuToCome) {
    // Headless, the renderer keeps the mesh for InitGpu or RestoreGpu to upload.
    std::weak_ptr<const Mesh> held;
    {
        auto mesh = std::make_shared<const Mesh>();
        held = mesh;
        renderer.Preload(mesh);
    }
    EXPECT_FALSE(held.expired());
    renderer.RestoreGpu();  // with no GPU ever asked for, nothing is made
    EXPECT_FALSE(held.expired());
}

// A phone-sized screen with the input and the UI beside the renderer.
class NothingDrawnTest : public testing::RenderFixture {
protected:
    NothingDrawnTest() : RenderFixture(1080, 1920) {
        input.SetScreen({1080, 1920});
        renderer.SetDrawMode(DrawMode::Nothing);
    }

    input::Input& input = engine.RequireSystem<input::Input>();
    ui::UiSystem& ui = engine.RequireSystem<ui::UiSystem>();
};

TEST_F(NothingDrawnTest, BuildsNoPictureYetTheUiStillTakesTaps) {
    MakeCamera({0, 10, -10}, Vec3{0, -1, 1}.Normalized());
    GameObject& car = engine.CreateObject("Car");
    TrailRenderer& trail = car.AddComponent<TrailRenderer>(TrailDef{.time = 10});
    int overlays = 0;
    renderer.AddOverlay([&overlays](ui::Painter&, int, int) { ++overlays; });

    GameObject& canvas = engine.CreateObject("Canvas");
    canvas.AddComponent<ui::Canvas>();
    GameObject& e = engine.CreateObject("Button", &canvas.GetTransform());
    // 300 x 120 at the screen's centre: x 390..690, y 900..1020.
    e.AddComponent<ui::RectTransform>(ui::RectDef::At({0.5f, 0.5f}, {300, 120}));
    e.AddComponent<ui::Image>();
    ui::Button& button = e.AddComponent<ui::Button>();
    int clicks = 0;
    (button.ObserveClick() | rx::Subscribe([&clicks](rx::Unit) { ++clicks; })).AddTo(e);

    for (int i = 0; i < 5; ++i) {
        car.GetTransform().SetPosition({static_cast<float>(i), 0, 0});
        engine.Step(kFrame);
    }
    EXPECT_EQ(renderer.Stats().cameras, 0);
    EXPECT_EQ(renderer.Stats().trailSegments, 0);
    EXPECT_EQ(overlays, 0);
    EXPECT_EQ(trail.PointCount(), 0u) << "no ribbon is kept for a picture nobody sees";

    // Laid out and hit-tested all the same: a tap on the button clicks it, one beside it not.
    const ui::Rect r = e.GetComponent<ui::RectTransform>()->ScreenRect();
    EXPECT_FLOAT_EQ(r.x, 390);
    EXPECT_FLOAT_EQ(r.width, 300);
    EXPECT_EQ(ui.HitTest({540, 960}), &e);
    for (Vec2 p : {Vec2{540, 960}, Vec2{100, 100}}) {
        input.FeedTouchBegan(1, p);
        engine.Step(kFrame);
        input.FeedTouchEnded(1, p);
        engine.Step(kFrame);
    }
    EXPECT_EQ(clicks, 1);

    // Drawing again: the overlays run, and the ribbon starts afresh from the head.
    renderer.SetDrawMode(DrawMode::Screen);
    for (int i = 0; i < 3; ++i) {
        car.GetTransform().SetPosition({0.5f * static_cast<float>(i), 0, 0});
        engine.Step(kFrame);
    }
    EXPECT_EQ(overlays, 3);
    EXPECT_EQ(renderer.Stats().cameras, 1);
    ASSERT_EQ(trail.PointCount(), 3u);
    EXPECT_FLOAT_EQ(trail.Point(0).position.x, 0.0f);
    EXPECT_EQ(renderer.Stats().trailSegments, 3);  // the head stands on the last point
}

}  // namespace
}  // namespace arena::render
