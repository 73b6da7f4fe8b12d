#pragma once

// A follow-camera rig: keeps a camera at a world offset from a follow target, aimed at a
// look-at target, with critically damped smoothing. It does not turn with the target, so
// screen up stays world +z (forward) for the joystick. An optional CameraOffset extension on
// the same object shifts the camera in its own axes. Runs in the late step.

#include "platform/core/engine.h"

namespace arena::render {

class Camera;

struct FollowCameraDef {
    // Camera position relative to the follow target, in world axes: above and behind.
    Vec3 followOffset{0, 13.0f, -9.0f};
    // Point aimed at, relative to the look-at target, in world axes.
    Vec3 lookOffset{0, 0, 1.2f};
    float positionDamping = 0.08f;  // seconds to close most of the gap; 0 snaps
    // Framing for phones: the vertical field of view is `baseFieldOfView`, widened so the
    // horizontal field is at least `minHorizontalFieldOfView`, up to `maxFieldOfView`; past
    // that the camera backs away along its view so the same width stays visible.
    float baseFieldOfView = 50.0f;
    float minHorizontalFieldOfView = 40.0f;
    float maxFieldOfView = 65.0f;
    bool fitToAspect = true;
};

// The framing for an aspect ratio: vertical field of view and a multiplier on the distance.
struct FollowFraming {
    float fieldOfView = 0;
    float distanceScale = 1;
};
FollowFraming FitFraming(const FollowCameraDef& def, float aspect);

// Offset extension: a vector in the camera's own axes (x right, y up, z along the view)
// added to the rig's placement. z below 0 pulls the camera back.
class CameraOffset : public Component {
public:
    explicit CameraOffset(Vec3 offset = {}) : offset_(offset) {}
    Vec3 Offset() const { return offset_; }
    void SetOffset(Vec3 offset) { offset_ = offset; }

private:
    Vec3 offset_;
};

class FollowCamera : public Component {
public:
    explicit FollowCamera(const FollowCameraDef& def = {}) : def_(def) {}

    void SetFollow(Transform* target) { follow_ = target; }
    void SetLookAt(Transform* target) { lookAt_ = target; }
    Transform* Follow() const { return follow_.Get(); }
    Transform* LookAt() const { return lookAt_.Get(); }
    FollowCameraDef& Def() { return def_; }
    const FollowCameraDef& Def() const { return def_; }

    // Jumps to the goal placement at once (after a teleport or at scene start).
    void Snap();
    // Where the rig wants the camera now, and its rotation, before smoothing.
    void Goal(Vec3& position, Quat& rotation) const;

protected:
    void OnStart() override;
    void OnLateFrame() override;

private:
    void ApplyFraming();

    FollowCameraDef def_;
    Ref<Transform> follow_;
    Ref<Transform> lookAt_;
    Vec3 velocity_{};
    bool snapped_ = false;
};

}  // namespace arena::render
