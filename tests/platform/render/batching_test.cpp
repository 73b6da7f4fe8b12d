/*
 * Checks how renderers are grouped into instanced batches by mesh, and which instances get counted
 * as drawn or culled. The tests build scenes through a shared fixture, advance the engine with
 * Step, then compare two sources: the batch list, which already reflects disabling and mesh swaps
 * before the next frame, and the per-frame Stats, which are read only after a Step. Spin, layer
 * masks, sprites and rejected mesh data are covered on the same fixture.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/render/camera.h"
#include "platform/render/mesh_renderer.h"
#include "render_test_support.h"

namespace arena::render {
namespace {

// Every call allocates a new Mesh, so two results hold equal data yet count as different meshes,
// because batches are matched by pointer.
MeshRef Triangle() {
    std::vector<Vertex> v = {
        {{0, 0, 0}, {0, 0, -1}}, {{0, 1, 0}, {0, 0, -1}}, {{1, 0, 0}, {0, 0, -1}}};
    return std::make_shared<Mesh>(std::move(v), std::vector<uint32_t>{0, 1, 2});
}

class BatchingTest : public testing::RenderFixture {
protected:
    // Objects at z = 0 sit 20 units in front of this camera; the positions and culling counts in
    // the tests depend on that.
    BatchingTest() { MakeCamera({0, 0, -20}, Vec3::Forward()); }

    MeshRenderer& Add(const MeshRef& mesh, Vec3 at = {}) {
        GameObject& o = engine.CreateObject("Thing");
        o.GetTransform().SetPosition(at);
        return o.AddComponent<MeshRenderer>(mesh);
    }

    // Gives 0 both for a mesh with no batch and for a batch left empty, so a test that must tell
    // them apart also checks the size of the batch list.
    size_t RenderersOf(const MeshRef& mesh) const {
        for (const MeshBatchInfo& b : renderer.MeshBatches()) {
            if (b.mesh == mesh.get()) {
                return b.renderers;
            }
        }
        return 0;
    }

    MeshRef gear = Triangle();
    MeshRef car = Triangle();
};

TEST_F(BatchingTest, RenderersSharingAMeshAreDrawnInOneInstancedBatch) {
    for (int i = 0; i < 1000; ++i) {
        // x and y both run from -5 to 4, so i = 237 lands at (2, -3). Ten renderers share each
        // spot, and all stay in view, which the count of 1002 instances needs.
        Add(gear, {static_cast<float>(i % 10) - 5, static_cast<float>(i / 100) - 5, 0});
    }
    Add(car);
    Add(car);
    engine.Step(1.0 / 60);
    EXPECT_EQ(renderer.MeshBatches().size(), 2u);
    EXPECT_EQ(RenderersOf(gear), 1000u);
    EXPECT_EQ(RenderersOf(car), 2u);
    EXPECT_EQ(renderer.Stats().meshBatches, 2);
    EXPECT_EQ(renderer.Stats().meshInstances, 1002);
}

TEST_F(BatchingTest, DisablingDestroyingAndSwappingMeshesKeepBatchesExact) {
    MeshRenderer& a = Add(gear);
    MeshRenderer& b = Add(gear);
    MeshRenderer& c = Add(gear);
    Add(car);
    b.GetGameObject().SetActive(false);
    EXPECT_EQ(RenderersOf(gear), 2u);
    // No Step comes before the next checks: the swap itself must move the renderer, leaving only c
    // under gear and two under car.
    a.SetMesh(car);
    EXPECT_EQ(RenderersOf(gear), 1u);
    EXPECT_EQ(RenderersOf(car), 2u);
    engine.Destroy(c.GetGameObject());
    engine.Step(1.0 / 60);
    EXPECT_EQ(RenderersOf(gear), 0u);
    EXPECT_EQ(renderer.MeshBatches().size(), 1u) << "an emptied batch is dropped";
    b.GetGameObject().SetActive(true);
    engine.Step(1.0 / 60);
    EXPECT_EQ(RenderersOf(gear), 1u);
    // One gear instance from b, plus two of car: a after its swap and the one added with car.
    EXPECT_EQ(renderer.Stats().meshInstances, 3);
}

TEST_F(BatchingTest, ASpinningMeshTurnsWithGameTimeWhileItsTransformStaysStill) {
    MeshRenderer& seen = Add(gear, {0, 0, 0});
    seen.SetSpin(Vec3::Forward(), 90.0f);
    // Lies 30 units ahead of the camera but far to the side, so it supplies the single culled
    // instance below.
    MeshRenderer& unseen = Add(gear, {500, 0, 10});
    unseen.SetSpin(Vec3::Forward(), 90.0f);
    // Turning about an axis its bounds' centre is off: still drawn whole.
    MeshRenderer& swinging = Add(gear, {0, 0, 0});
    swinging.SetSpin(Vec3::Up(), 45.0f);
    EXPECT_EQ(seen.SpinAngle(), 0.0f);
    for (int i = 0; i < 60; ++i) {
        engine.Step(1.0 / 60);
    }
    EXPECT_NEAR(seen.SpinAngle(), 90.0f, 1e-3f) << "one second of game time";
    EXPECT_NEAR(swinging.SpinAngle(), 45.0f, 1e-3f);
    const Quat still = seen.GetTransform().Rotation();
    // The spin is kept apart from the transform, whose rotation must still be the identity after a
    // second of turning.
    EXPECT_EQ((Vec4{still.x, still.y, still.z, still.w}), (Vec4{0, 0, 0, 1}));
    EXPECT_EQ(renderer.Stats().meshInstances, 2);
    EXPECT_EQ(renderer.Stats().culledInstances, 1);
    for (int i = 0; i < 180; ++i) {
        engine.Step(1.0 / 60);
    }
    const float turned = seen.SpinAngle();
    // Rounding may leave the angle just under 360 or just over 0, so the distance to the nearer
    // whole turn is measured: 359.995 gives 0.005.
    EXPECT_LT(std::min(turned, 360.0f - turned), 1e-2f) << "a whole turn after four seconds";
    seen.GetGameObject().SetActive(false);
    seen.GetGameObject().SetActive(true);
    EXPECT_EQ(seen.SpinAngle(), 0.0f) << "enabled again: the turn starts over";
}

TEST_F(BatchingTest, InstancesOutsideTheViewAreCulled) {
    Add(gear, {0, 0, 0});
    Add(gear, {0, 0, -40});   // behind the camera
    Add(gear, {500, 0, 10});  // far to the right
    Add(gear, {0, 0, 1000});  // past the far plane
    MeshRenderer& scaled = Add(gear, {14, 0, 0});
    engine.Step(1.0 / 60);
    EXPECT_EQ(renderer.Stats().meshInstances, 2);
    EXPECT_EQ(renderer.Stats().culledInstances, 3);
    // Growing an object past the view's edge brings it back into view.
    scaled.GetTransform().SetPosition({40, 0, 0});
    engine.Step(1.0 / 60);
    EXPECT_EQ(renderer.Stats().meshInstances, 1);
    // The triangle now spans x = 40 to 100 while its corner at the position stays put; the count
    // rises because the bounds used for culling grow with the scale.
    scaled.GetTransform().SetLocalScale(Vec3(60));
    engine.Step(1.0 / 60);
    EXPECT_EQ(renderer.Stats().meshInstances, 2);
}

TEST_F(BatchingTest, LayersOutsideTheCullingMaskAreSkipped) {
    Add(gear).SetLayers(1u << 3);
    Add(gear);
    Camera& overhead =
        MakeCamera({0, 0, -30}, Vec3::Forward(), {.depth = 1, .cullingMask = 1u << 3});
    engine.Step(1.0 / 60);
    EXPECT_EQ(renderer.Stats().cameras, 2);
    // Instances are summed over cameras, so the object on layer 3 counts twice.
    EXPECT_EQ(renderer.Stats().meshInstances, 3) << "main camera sees 2, overhead sees 1";
    overhead.GetGameObject().SetActive(false);
    engine.Step(1.0 / 60);
    EXPECT_EQ(renderer.Stats().meshInstances, 2);
}

TEST_F(BatchingTest, SpritesAreDrawnPerCameraAndTheirColourIsSettable) {
    GameObject& o = engine.CreateObject("Marker");
    auto& sprite = o.AddComponent<SpriteRenderer>(SpriteDef{.color = Color::Hex(0xff0000)});
    sprite.SetColor(Color::Hex(0x00ff00));
    EXPECT_EQ(sprite.GetColor(), Color::Hex(0x00ff00));
    engine.Step(1.0 / 60);
    EXPECT_EQ(renderer.Stats().sprites, 1);
    o.SetActive(false);
    // The sprite count belongs to the last frame, so hiding the object shows up only after another
    // Step.
    engine.Step(1.0 / 60);
    EXPECT_EQ(renderer.Stats().sprites, 0);
}

TEST_F(BatchingTest, BadMeshesAreRefused) {
    testing::AssertThrows guard;
    std::vector<Vertex> v(2);
    // Two indices do not make a whole triangle.
    EXPECT_THROW(Mesh(v, {0, 1}), std::logic_error);
    // The index count is right here, but index 2 is past the last of the two vertices.
    EXPECT_THROW(Mesh(v, {0, 1, 2}), std::logic_error);
}

}  // namespace
}  // namespace arena::render
