// A steady frame of the headless renderer allocates nothing: this file replaces the global
// operator new of the test binary with one that counts while a section is being measured.

#include <gtest/gtest.h>

#include <vector>

#include "platform/base/counting_allocator.h"
#include "platform/render/camera.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/particle_system.h"
#include "render_test_support.h"

namespace arena::render {
namespace {

constexpr double kFrame = 1.0 / 60;

MeshRef Triangle() {
    std::vector<Vertex> v = {
        {{0, 0, 0}, {0, 0, -1}}, {{0, 1, 0}, {0, 0, -1}}, {{1, 0, 0}, {0, 0, -1}}};
    return std::make_shared<Mesh>(std::move(v), std::vector<uint32_t>{0, 1, 2});
}

class RenderNoAllocationTest : public testing::RenderFixture {
protected:
    RenderNoAllocationTest() : RenderFixture(540, 960) {}
};

TEST(RenderNoAllocationCounter, SeesAllocations) {
    EXPECT_GE(AllocationsDuring([] { std::vector<int> v(100); }), 1u);
}

// Two cameras over a scene of batched meshes (some culled), sprites, emitting particle systems
// of both blends and trails behind moving objects, with a UI overlay.
TEST_F(RenderNoAllocationTest, SteadyFramesOfABusySceneAllocateNothing) {
    MakeCamera({0, 20, -20}, Vec3{0, -1, 1});
    MakeCamera({0, 5, -10}, Vec3::Forward(), CameraDef{.depth = 1});
    engine.CreateObject("Sun").AddComponent<DirectionalLight>();
    const MeshRef gear = Triangle();
    const MeshRef car = Triangle();
    for (int i = 0; i < 400; ++i) {
        GameObject& o = engine.CreateObject("Gear");
        o.GetTransform().SetPosition(
            {static_cast<float>(i % 20) * 3 - 30, 0, static_cast<float>(i / 20) * 3 - 30});
        o.AddComponent<MeshRenderer>(i % 10 == 0 ? car : gear);
        if (i % 8 == 0) {
            o.AddComponent<SpriteRenderer>(SpriteDef{.shape = SpriteShape::Circle});
        }
    }
    std::vector<Transform*> movers;
    for (int i = 0; i < 12; ++i) {
        GameObject& o = engine.CreateObject("Mover");
        o.AddComponent<TrailRenderer>(TrailDef{.time = 0.5f, .minVertexDistance = 0.1f});
        o.AddComponent<ParticleSystem>(ParticleSystemDef{
            .startLifetime = {0.4f},
            .emission = {.rateOverTime = 60},
            .maxParticles = 64,
            .blend = i % 2 == 0 ? ParticleBlend::Alpha : ParticleBlend::Additive});
        movers.push_back(&o.GetTransform());
    }
    ui::DrawList list;
    list.vertices = {{0, 0, 0, 0, 0xffffffff},
                     {100, 0, 1, 0, 0xffffffff},
                     {100, 100, 1, 1, 0xffffffff},
                     {0, 100, 0, 1, 0xffffffff}};
    list.indices = {0, 1, 2, 0, 2, 3};
    const uint8_t white[4] = {255, 255, 255, 255};
    const ui::TextureHandle texture =
        renderer.Painter().CreateTexture(1, 1, ui::TextureFormat::Rgba8, white);
    list.commands = {{texture, 0, 6}};
    renderer.AddOverlay([&list](ui::Painter& p, int w, int h) { p.Draw(list, w, h); });

    int frame = 0;
    auto step = [&] {
        // Each mover circles: its trail lays points and drops old ones, its particles live
        // and die.
        for (size_t i = 0; i < movers.size(); ++i) {
            const float a = static_cast<float>(frame) * 0.05f + static_cast<float>(i);
            movers[i]->SetPosition({Cos(a) * 8, 1, Sin(a) * 8});
        }
        ++frame;
        engine.Step(kFrame);
    };
    for (int i = 0; i < 120; ++i) {
        step();
    }
    EXPECT_EQ(AllocationsDuring([&] {
                  for (int i = 0; i < 120; ++i) {
                      step();
                  }
              }),
              0u);
    const RenderStats& stats = renderer.Stats();
    EXPECT_EQ(stats.cameras, 2);
    EXPECT_GT(stats.meshInstances, 0);
    EXPECT_GT(stats.culledInstances, 0);
    EXPECT_GT(stats.sprites, 0);
    EXPECT_GT(stats.particles, 0);
    EXPECT_GT(stats.trailSegments, 0);
    EXPECT_EQ(stats.overlayCommands, 1);
}

}  // namespace
}  // namespace arena::render
