/*
 * Tests a camera rig of three components on one object: FollowCamera places and aims it from a
 * target, CameraOffset shifts it along its own axes, and Camera projects the result. Most tests
 * build the rig with Make, change the target, offset or surface, and then step the engine, which
 * is what updates the pose and field of view. Damping and aspect fitting are switched off where
 * exact positions are compared.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "platform/render/camera.h"
#include "platform/render/follow_camera.h"
#include "render_test_support.h"

namespace arena::render {
namespace {

class FollowCameraTest : public testing::RenderFixture {
protected:
    // A square surface gives an aspect of 1 and puts the screen centre at pixel 500, 500.
    FollowCameraTest() : RenderFixture(1000, 1000) {}

    // Builds a new target and rig on each call and overwrites the pointers, so a test that calls
    // it again must destroy the earlier objects first. The target stands off the origin, so a pose
    // that ignored its position would fail the checks.
    void Make(const FollowCameraDef& def) {
        GameObject& car = engine.CreateObject("Car");
        car.GetTransform().SetPosition({5, 0, 7});
        target = &car.GetTransform();
        GameObject& cam = engine.CreateObject("Camera");
        camera = &cam.AddComponent<Camera>();
        offset = &cam.AddComponent<CameraOffset>();
        rig = &cam.AddComponent<FollowCamera>(def);
        rig->SetFollow(target);
        rig->SetLookAt(target);
    }

    // The engine owns what these point to. They are null until Make runs and must not be used once
    // their objects have been destroyed.
    Transform* target = nullptr;
    Camera* camera = nullptr;
    CameraOffset* offset = nullptr;
    FollowCamera* rig = nullptr;
};

struct OffsetCase {
    const char* what;
    Vec3 followOffset;  // rig placement in world axes
    Vec3 extension;     // in the camera's axes
};

TEST_F(FollowCameraTest, OffsetExtensionMovesAlongTheCamerasOwnAxes) {
    const OffsetCase cases[] = {
        {"x is the camera's right", {0, 13, -9}, {2, 0, 0}},
        {"y is the camera's up", {0, 13, -9}, {0, 1.5f, 0}},
        {"z is the view direction; below 0 pulls back", {0, 13, -9}, {0, 0, -3}},
        {"all three, from a rig looking along x", {-10, 6, 0}, {1, -2, 4}},
    };
    for (const OffsetCase& c : cases) {
        // With no damping one step reaches the goal, so the difference between two steps is the
        // extension alone.
        Make({.followOffset = c.followOffset, .positionDamping = 0, .fitToAspect = false});
        engine.Step(1.0 / 60);
        const Transform& t = camera->GetTransform();
        // The position and axes are copied before the extension is set, because t refers to the
        // live transform that the next step changes.
        Vec3 base = t.Position();
        Vec3 right = t.Right(), up = t.Up(), forward = t.Forward();

        offset->SetOffset(c.extension);
        engine.Step(1.0 / 60);
        Vec3 moved = t.Position() - base;
        // The rig is tilted, so one camera axis mixes several world axes. Projecting the move on
        // each axis separates them: {2, 0, 0} must give 2 along right and 0 along up and forward.
        EXPECT_NEAR(Dot(moved, right), c.extension.x, 1e-4f) << c.what;
        EXPECT_NEAR(Dot(moved, up), c.extension.y, 1e-4f) << c.what;
        EXPECT_NEAR(Dot(moved, forward), c.extension.z, 1e-4f) << c.what;
        // The camera translates; it keeps looking the same way.
        EXPECT_TRUE(ApproxEqual(t.Forward(), forward, 1e-5f)) << c.what;
        engine.Destroy(camera->GetGameObject());
        engine.Destroy(target->GetGameObject());
        // The step lets the destruction take effect before the next case builds its own objects.
        engine.Step(1.0 / 60);
    }
}

TEST_F(FollowCameraTest, PullingBackAlongTheViewKeepsTheTargetCentred) {
    Make({.positionDamping = 0, .fitToAspect = false});
    offset->SetOffset({0, 0, -6});
    engine.Step(1.0 / 60);
    // The rig aims at the target plus lookOffset. Moving back along that line keeps this point on
    // the view axis, so it stays at the centre.
    Vec3 screen = camera->WorldToScreenPoint(target->Position() + rig->Def().lookOffset);
    EXPECT_NEAR(screen.x, 500.0f, 0.01f);
    EXPECT_NEAR(screen.y, 500.0f, 0.01f);
    Vec3 expected = target->Position() + rig->Def().followOffset;
    EXPECT_NEAR(Distance(camera->GetTransform().Position(), expected), 6.0f, 1e-3f);
}

TEST_F(FollowCameraTest, DampingClosesOnAMovingTargetWithoutOvershoot) {
    Make({.positionDamping = 0.2f, .fitToAspect = false});
    engine.Step(1.0 / 60);  // starts at the goal
    target->SetPosition(target->Position() + Vec3{10, 0, 0});
    Vec3 goal;
    Quat rotation;
    // Goal gives the undamped pose for the target's new position without a step. The camera has
    // not moved yet, so it is the full 10 units away.
    rig->Goal(goal, rotation);
    float previous = Distance(camera->GetTransform().Position(), goal);
    EXPECT_NEAR(previous, 10.0f, 1e-3f);
    for (int i = 0; i < 60; ++i) {
        engine.Step(1.0 / 60);
        float d = Distance(camera->GetTransform().Position(), goal);
        EXPECT_LE(d, previous + 1e-4f) << "frame " << i;
        // The distance check alone would miss an overshoot: going from 1 unit short to 0.5 past
        // still brings the camera closer.
        EXPECT_LE(camera->GetTransform().Position().x, goal.x + 1e-3f) << "overshoot at " << i;
        previous = d;
    }
    EXPECT_LT(previous, 0.05f);
}

TEST_F(FollowCameraTest, FramingShowsEnoughWidthInPortraitAndLandscape) {
    FollowCameraDef def;
    const float aspects[] = {9.0f / 19.5f, 9.0f / 16.0f, 1.0f, 16.0f / 9.0f, 19.5f / 9.0f};
    // Gives half the width visible at the target, in units of the unscaled distance. A field of
    // view of 90 degrees, an aspect of 0.5 and a distance scale of 2 give 1 * 0.5 * 2 = 1, as wide
    // as a 90 degree horizontal view at scale 1.
    auto halfWidth = [](const FollowFraming& f, float aspect) {
        return std::tan(f.fieldOfView * 0.5f * kDegToRad) * aspect * f.distanceScale;
    };
    const float needed = std::tan(def.minHorizontalFieldOfView * 0.5f * kDegToRad);
    for (float aspect : aspects) {
        FollowFraming f = FitFraming(def, aspect);
        EXPECT_GE(halfWidth(f, aspect), needed - 1e-4f) << "aspect " << aspect;
        EXPECT_GE(f.fieldOfView, def.baseFieldOfView - 1e-4f);
        EXPECT_LE(f.fieldOfView, def.maxFieldOfView + 1e-4f);
    }
    // Landscape keeps the base view; a tall phone widens it, and past the cap backs away.
    EXPECT_FLOAT_EQ(FitFraming(def, 16.0f / 9.0f).fieldOfView, def.baseFieldOfView);
    EXPECT_FLOAT_EQ(FitFraming(def, 16.0f / 9.0f).distanceScale, 1.0f);
    FollowFraming tall = FitFraming(def, 9.0f / 19.5f);
    EXPECT_FLOAT_EQ(tall.fieldOfView, def.maxFieldOfView);
    EXPECT_GT(tall.distanceScale, 1.0f);
}

TEST_F(FollowCameraTest, CameraTakesTheFramingOfItsSurface) {
    Make({.positionDamping = 0});
    renderer.SetSurface({1080, 1920, 360, 640});
    engine.Step(1.0 / 60);
    FollowFraming portrait = FitFraming(rig->Def(), 1080.0f / 1920.0f);
    EXPECT_FLOAT_EQ(camera->FieldOfView(), portrait.fieldOfView);
    // The CameraOffset was left alone, so only the framing's distance scale stretches the follow
    // offset.
    EXPECT_NEAR(Distance(camera->GetTransform().Position(), target->Position()),
                rig->Def().followOffset.Length() * portrait.distanceScale, 1e-3f);
    renderer.SetSurface({1920, 1080, 640, 360});
    engine.Step(1.0 / 60);
    // Returning to the base value shows that each fit starts from the def and does not build on
    // the portrait result.
    EXPECT_FLOAT_EQ(camera->FieldOfView(), rig->Def().baseFieldOfView);
}

TEST_F(FollowCameraTest, WithoutTargetsTheCameraStaysPut) {
    Make({.positionDamping = 0});
    rig->SetFollow(nullptr);
    rig->SetLookAt(nullptr);
    camera->GetTransform().SetPosition({1, 2, 3});
    engine.Step(1.0 / 60);
    // With both targets null the rig leaves a pose set by hand as it is.
    EXPECT_TRUE(ApproxEqual(camera->GetTransform().Position(), {1, 2, 3}));
}

}  // namespace
}  // namespace arena::render
