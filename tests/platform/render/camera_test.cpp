/*
 * Pins the camera's mapping between world points and framebuffer pixels in both directions, its
 * viewport, and the choice of main camera. The surface is 200 x 100 unless a test calls
 * SetSurface. Cameras answer from their current pose and surface, so these tests never step the
 * engine.
 */
#include <gtest/gtest.h>

#include "platform/render/camera.h"
#include "render_test_support.h"

namespace arena::render {
namespace {

using testing::RenderFixture;

class CameraTest : public RenderFixture {};

struct ScreenCase {
    const char* what;
    Vec3 world;
    Vec3 expected;  // pixel x, pixel y (top-left origin), depth
};

TEST_F(CameraTest, WorldToScreenPointMapsTheViewToPixelsFromTheTopLeft) {
    // 90 degrees vertical on a 200 x 100 surface: at depth 10 the view spans x -20..20, y -10..10.
    Camera& cam = MakeCamera({0, 0, 0}, Vec3::Forward(), {.fieldOfView = 90});
    // In the last case the view at depth 20 spans x -40..40, so x 20 is halfway from the centre to
    // the right edge: 100 + 0.5 * 100 = 150.
    const ScreenCase cases[] = {
        {"centre", {0, 0, 10}, {100, 50, 10}},
        {"right edge", {20, 0, 10}, {200, 50, 10}},
        {"left edge", {-20, 0, 10}, {0, 50, 10}},
        {"top edge is y 0", {0, 10, 10}, {100, 0, 10}},
        {"bottom edge", {0, -10, 10}, {100, 100, 10}},
        {"farther points move to the centre", {20, 0, 20}, {150, 50, 20}},
    };
    for (const ScreenCase& c : cases) {
        Vec3 got = cam.WorldToScreenPoint(c.world);
        EXPECT_TRUE(ApproxEqual(got, c.expected, 1e-3f))
            << c.what << ": got " << got.x << ", " << got.y << ", " << got.z;
    }
}

TEST_F(CameraTest, PointsBehindTheCameraHaveNegativeDepth) {
    Camera& cam = MakeCamera({0, 0, 0}, Vec3::Forward());
    EXPECT_LT(cam.WorldToScreenPoint({0, 0, -5}).z, 0.0f);
    // Depth is in world units along the view direction, so the sideways offset of 3 and 1 does not
    // change it.
    EXPECT_NEAR(cam.WorldToScreenPoint({3, 1, -5}).z, -5.0f, 1e-4f);
}

TEST_F(CameraTest, ScreenPointFollowsTheCameraPoseAndViewport) {
    // Looking down from above, screen up is world +z; the camera draws in the right half.
    Camera& cam = MakeCamera({0, 10, 0}, Vec3::Down(),
                             {.fieldOfView = 90, .viewport = {.x = 0.5f, .width = 0.5f}});
    // MakeCamera passes no up vector, which leaves the roll of a straight-down view open. Setting
    // +z as up here is what makes the later checks on x and y meaningful.
    cam.GetTransform().SetRotation(Quat::LookRotation(Vec3::Down(), Vec3::Forward()));
    // The right half is 100 x 100: at depth 10 it spans 10 units each way.
    Vec3 centre = cam.WorldToScreenPoint({0, 0, 0});
    // The viewport starts at pixel 100 and is 100 wide, so its centre is at 100 + 50 = 150 on the
    // surface.
    EXPECT_TRUE(ApproxEqual(centre, {150, 50, 10}, 1e-3f));
    Vec3 ahead = cam.WorldToScreenPoint({0, 0, 10});
    EXPECT_NEAR(ahead.y, 0.0f, 1e-3f);
    Vec3 right = cam.WorldToScreenPoint({10, 0, 0});
    EXPECT_NEAR(right.x, 200.0f, 1e-3f);
}

TEST_F(CameraTest, ScreenPointToRayInvertsWorldToScreenPoint) {
    Camera& cam = MakeCamera({3, 12, -9}, Vec3{0, -12, 9}, {.fieldOfView = 55});
    renderer.SetSurface({1080, 1920, 360, 640});
    const Vec2 pixels[] = {{540, 960}, {0, 0}, {1079, 1919}, {200, 1500}};
    for (Vec2 p : pixels) {
        // The view is pitched down by about 53 degrees with a half angle of 27.5, so even the top
        // edge stays below the horizon. Hence direction.y is not zero in the division below, and
        // each ray meets the ground in front of the camera.
        Ray ray = cam.ScreenPointToRay(p);
        EXPECT_NEAR(ray.direction.Length(), 1.0f, 1e-4f);
        // Where the ray meets the ground, the point projects back to the same pixel.
        float t = -ray.origin.y / ray.direction.y;
        Vec3 back = cam.WorldToScreenPoint(ray.GetPoint(t));
        EXPECT_NEAR(back.x, p.x, 0.05f);
        EXPECT_NEAR(back.y, p.y, 0.05f);
    }
}

TEST_F(CameraTest, AspectAndViewportFollowTheFramebufferNotTheWindow) {
    Camera& cam = MakeCamera({0, 0, 0}, Vec3::Forward(), {.viewport = {0, 0.5f, 1, 0.5f}});
    renderer.SetSurface({1080, 1920, 360, 640});
    EXPECT_FLOAT_EQ(renderer.PixelRatio(), 3.0f);
    int x, y, w, h;
    cam.ViewportPixels(x, y, w, h);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 960);
    EXPECT_EQ(w, 1080);
    EXPECT_EQ(h, 960);
    // The aspect is that of the viewport, 1080 / 960 = 1.125, not that of the whole surface.
    EXPECT_FLOAT_EQ(cam.Aspect(), 1080.0f / 960.0f);
}

TEST_F(CameraTest, OrthographicCameraKeepsSizeWithDepth) {
    Camera& cam =
        MakeCamera({0, 0, 0}, Vec3::Forward(), {.orthographic = true, .orthographicSize = 5});
    // The orthographic size is half the view's height: 5 units up is the top edge, and with an
    // aspect of 2 the right edge is at x 10 for any depth.
    EXPECT_NEAR(cam.WorldToScreenPoint({10, 0, 3}).x, 200.0f, 1e-3f);
    EXPECT_NEAR(cam.WorldToScreenPoint({10, 0, 50}).x, 200.0f, 1e-3f);
    EXPECT_NEAR(cam.WorldToScreenPoint({0, 5, 50}).y, 0.0f, 1e-3f);
}

TEST_F(CameraTest, MainCameraIsTheEnabledOneOfLowestDepth) {
    Camera& a = MakeCamera({}, Vec3::Forward(), {.depth = 2});
    Camera& b = MakeCamera({}, Vec3::Forward(), {.depth = -1});
    // The second camera wins, so depth decides and not creation order. Disabling its object hands
    // the role over without a step.
    EXPECT_EQ(renderer.MainCamera(), &b);
    b.GetGameObject().SetActive(false);
    EXPECT_EQ(renderer.MainCamera(), &a);
}

}  // namespace
}  // namespace arena::render
